// Both converters on small tables built here, compared byte for byte with the whole file.
#include "dbase/disk_file.h"
#include "dbase/work_area.h"
#include "extract/converters.h"
#include "extract/progress.h"
#include "platform/dos_files.h"
#include "run_outcome.h"
#include "tablegen/table_gen.h"

#include "conversion_fixture.h"
#include "damaged_tables.h"
#include "platform/little_endian.h"
#include "temp_dir.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace merk {
namespace {

namespace fs = std::filesystem;
using tablegen::TGenField;
using tablegen::TGenRecord;
using tablegen::TGenTable;

using test::ReadFile;

// Joins lines with CR LF after each, as the import text file has them.
std::string Lines(std::initializer_list<std::string_view> lines) {
    std::string out;
    for (std::string_view l : lines) {
        out += l;
        out += "\r\n";
    }
    return out;
}

using test::MemoFileIII;
using test::MerkatoLayout;

// One record as the text written into its fields, except Memo, which holds the memo's own text and
// is swapped for a block number by WriteMerkato. The defaults are chosen to stay quiet: a colour
// or transfer of -1, a storage or buying price of 0 and a blank ArticleNo or GifName give no line.
// An unchanged row thus converts to just type, item, price and the closing "@", and a test sets
// only what it is about.
struct TMerkatoRow {
    std::string Tax = "17.50";
    std::string Warranty = "-1";
    std::string ShopType = "MEMO";
    std::string MemoScreen = "";
    std::string Colours[4] = {"7", "-1", "1", "-1"};
    std::string RecType = "A";
    std::string Item = "Keyboard";
    std::string SellPrice = "12.50";
    std::string Memo = "";
    std::string Storage = "0";
    std::string Transfers[5] = {"-1", "-1", "-1", "-1", "-1"};
    std::string BuyPrices[3] = {"0", "0", "0"};
    std::string ArticleNo = "";
    std::string GifName = "";
    bool Deleted = false;
};

// Input goes to root_/shop while the base fixture makes root_/out current, so the converters'
// results never mix with the tables. The failure test counts the entries of "out" and depends on
// this. A test builds its table with WriteMerkato or directly, runs Convert, then compares Output.
class Converters : public test::TConversionTest {
  protected:
    Converters() : TConversionTest("merk_conv") {}
    void SetUp() override {
        TConversionTest::SetUp();
        std::filesystem::create_directories(root_ / "shop");
    }

    // Writes shop/NAME.DBF (+ .DBT) from rows; returns the table's path.
    std::string WriteMerkato(const std::vector<TMerkatoRow>& rows,
                             const std::string& name = "DBF001") {
        // Empty memos are passed on as well, so that blocks[i] still belongs to rows[i] below.
        std::vector<std::string> memos;
        for (const auto& r : rows)
            memos.push_back(r.Memo);
        std::vector<int> blocks;
        auto dbt = MemoFileIII(memos, blocks);
        std::vector<TGenRecord> records;
        std::vector<bool> deleted;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const TMerkatoRow& r = rows[i];
            // A row without a memo gets a blank memo field instead of a number, so it refers to no
            // block at all.
            std::string block = r.Memo.empty() ? "" : std::to_string(blocks[i]);
            // The values are matched to the fields by position alone: these 24 must keep the order
            // of MerkatoLayout. VALUTA, at index 2, is always "DM" here; the buying prices start
            // at index 19.
            records.push_back({r.Tax,          r.Warranty,     "DM",           r.ShopType,
                               r.MemoScreen,   r.Colours[0],   r.Colours[1],   r.Colours[2],
                               r.Colours[3],   r.RecType,      r.Item,         r.SellPrice,
                               block,          r.Storage,      r.Transfers[0], r.Transfers[1],
                               r.Transfers[2], r.Transfers[3], r.Transfers[4], r.BuyPrices[0],
                               r.BuyPrices[1], r.BuyPrices[2], r.ArticleNo,    r.GifName});
        }
        TGenTable layout = MerkatoLayout();
        auto dbf = tablegen::BuildDbf(layout, records);
        // The generator takes no deletion marks, so they are patched into the finished bytes. A
        // dBASE record starts with its flag byte, '*' when deleted, so the flag of record i lies i
        // whole records past the header: for i = 2, at header length + 2 * record length.
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].Deleted)
                dbf[tablegen::HeaderLength(layout) + i * tablegen::RecordLength(layout)] = '*';
        fs::path base = root_ / "shop" / name;
        tablegen::WriteFile(base.string() + ".DBF", dbf);
        tablegen::WriteFile(base.string() + ".DBT", dbt);
        return base.string() + ".DBF";
    }

    // Runs one converter through RunAsProgram, so that a conversion that ends the program comes
    // back as Ended, Code and Detail for the test to look at. The work area setup is handed over
    // with every run, as several tests convert more than once.
    test::TRunOutcome Convert(const std::string& path, bool orvalo = false) {
        return test::RunAsProgram([&] { orvalo ? ExtractOrvalo(path) : ExtractMerkato(path); },
                                  [] { InitWorkAreas(); });
    }

    // The result is named after the table but lands in the current directory, not beside the
    // table: shop/DBF001.DBF gives out/DBF001.CVT.
    std::string Output(const std::string& name = "DBF001.CVT") {
        return ReadFile(root_ / "out" / name);
    }
};

// Tax and warranty are equal in both records, so each is written once at the top, the warranty of
// -1 as @NO_WARRANTY. The buying price is equal too, yet is expected in both records: it belongs
// to the record whatever the others hold.
TEST_F(Converters, MerkatoUniformTaxAndWarrantyGoIntoTheHeader) {
    TMerkatoRow a;
    a.Memo = "Ergonomic keyboard\r\nwith German layout";
    a.Storage = "-5";
    a.BuyPrices[0] = "9.99";
    a.ArticleNo = "K-100";
    TMerkatoRow b = a;
    b.RecType = "B";
    b.Item = "Mouse";
    b.SellPrice = "7.00";
    b.Memo = "";
    b.Storage = "0";
    // Index 1 here is field number 2 in the output, and 3.5 is written with two decimals:
    // @TRANSFER2=3.50.
    b.Transfers[1] = "3.5";
    // Spaces alone count as blank, so the second record must have no @ARTICLENO line.
    b.ArticleNo = "   ";
    b.GifName = "MOUSE.GIF";
    std::string path = WriteMerkato({a, b});
    auto out = Convert(path);
    ASSERT_FALSE(out.Ended) << out.Code;
    // The padding is part of the format: the type fills 2 characters, the item 12, and the price
    // is right-aligned in 8. The currency keeps its trailing space, while the shop type is written
    // without any. The colours set at indexes 0 and 2 come out numbered 1 and 2, as the -1 between
    // them is passed over.
    EXPECT_EQ(Output(), Lines({"@TAX=17.50",
                               "@NO_WARRANTY",
                               "@VALUTA=DM ",
                               "@SHOPTYPE=MEMO",
                               "@FGDCOLOR1=7",
                               "@FGDCOLOR2=1",
                               "A ",
                               "Keyboard    ",
                               "   12.50",
                               "Ergonomic keyboard",
                               "with German layout",
                               "@STORAGE=-5",
                               "@BUY_PRICE1=9.99",
                               "@ARTICLENO=K-100",
                               "@",
                               "B ",
                               "Mouse       ",
                               "    7.00",
                               "@TRANSFER2=3.50",
                               "@BUY_PRICE1=9.99",
                               "@GIFNAME=MOUSE.GIF",
                               "@"}));
    EXPECT_EQ(MerkatoCreatedFile, (root_ / "out" / "DBF001.CVT").string());
}

// The third record is both the only one with another tax and a deleted one. Were deleted records
// left out of the scan, 17.50 would look uniform and move into the header.
TEST_F(Converters, MerkatoValuesThatDifferGoIntoEveryRecord) {
    TMerkatoRow a;
    a.Warranty = "2";
    TMerkatoRow b = a;
    TMerkatoRow c = a;
    c.Tax = "-1";     // differs only in the last record
    c.Deleted = true; // deleted records are converted too
    auto out = Convert(WriteMerkato({a, b, c}));
    ASSERT_FALSE(out.Ended) << out.Code;
    std::string record = "A \r\nKeyboard    \r\n   12.50\r\n@\r\n";
    // The last entry of this list is no longer header: it is the first record's own tax line. A
    // tax of -1 is written as a plain number, -1.00.
    EXPECT_EQ(Output(), Lines({"@WARRANTY=2", "@VALUTA=DM ", "@SHOPTYPE=MEMO", "@FGDCOLOR1=7",
                               "@FGDCOLOR2=1", "@TAX=17.50"}) +
                            record + "@TAX=17.50\r\n" + record + "@TAX=-1.00\r\n" + record);
}

// The uniform scans look at every record, also far past the first: one differing value in
// the middle or in the last record makes the field a per-record one; the other stays uniform.
TEST_F(Converters, MerkatoUniformScanSeesEveryRecord) {
    for (std::size_t differing : {std::size_t(1500), std::size_t(2999)}) {
        SCOPED_TRACE(differing);
        TMerkatoRow a;
        a.Warranty = "2";
        std::vector<TMerkatoRow> rows(3000, a);
        rows[differing].Tax = "5";
        auto out = Convert(WriteMerkato(rows));
        ASSERT_FALSE(out.Ended) << out.Code;
        const std::string text = Output();
        // rfind with position 0 only matches at the very start. Warranty must open the file
        // because a uniform tax would stand before it.
        EXPECT_EQ(text.rfind("@WARRANTY=2\r\n@VALUTA=DM \r\n", 0), 0u);
        std::size_t taxes = 0;
        for (std::size_t at = text.find("@TAX="); at != std::string::npos;
             at = text.find("@TAX=", at + 1))
            ++taxes;
        // One differing value gives all 3000 records a tax line, not just the one that differs.
        EXPECT_EQ(taxes, rows.size());
        EXPECT_NE(text.find("@TAX=5.00\r\n"), std::string::npos);
    }
}

// Lines break after a space, which stays at the end of the line. The same memo shows four widths
// by where its first line ends: 57 characters for MEMO, 67 for the default, 73 for MEMO3 and 77
// for PICKLIST, each counted with that space.
TEST_F(Converters, MerkatoMemoWidthFollowsShopType) {
    std::string memo = "Robust tower case for office computers: four drive bays, two fans, "
                       "front USB ports and a quiet power supply of 400 watts.";
    struct TCase {
        const char* ShopType;
        std::vector<std::string> Lines;
    };
    const TCase cases[] = {
        {"MEMO",
         {"Robust tower case for office computers: four drive bays, ",
          "two fans, front USB ports and a quiet power supply of ", "400 watts."}},
        {"memo", // capitals matter: the default width
         {"Robust tower case for office computers: four drive bays, two fans, ",
          "front USB ports and a quiet power supply of 400 watts."}},
        {"MEMO3",
         {"Robust tower case for office computers: four drive bays, two fans, front ",
          "USB ports and a quiet power supply of 400 watts."}},
        {"PICKLIST",
         {"Robust tower case for office computers: four drive bays, two fans, front USB ",
          "ports and a quiet power supply of 400 watts."}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.ShopType);
        TMerkatoRow r;
        r.ShopType = c.ShopType;
        r.Memo = memo;
        auto out = Convert(WriteMerkato({r}));
        ASSERT_FALSE(out.Ended) << out.Code;
        std::string text = Output();
        std::string expected;
        for (const std::string& l : c.Lines)
            expected += l + "\r\n";
        // The price line before and the "@" after are part of the search, so an extra or missing
        // memo line fails too.
        EXPECT_NE(text.find("   12.50\r\n" + expected + "@\r\n"), std::string::npos) << text;
        EXPECT_NE(text.find("@SHOPTYPE=" + std::string(c.ShopType) + "\r\n"), std::string::npos);
    }
}

// With no record to take values from, not even the header lines are written, but the file itself
// must still be created.
TEST_F(Converters, EmptyTableGivesAnEmptyFile) {
    auto out = Convert(WriteMerkato({}));
    ASSERT_FALSE(out.Ended) << out.Code;
    EXPECT_TRUE(fs::exists(root_ / "out" / "DBF001.CVT"));
    EXPECT_EQ(Output(), "");
}

// WriteMerkato only builds the standard layout, so this table is put together by hand with two
// wider fields, one for each kind of long line.
TEST_F(Converters, JoinedLinesAreCutAt255ButNumericTagLinesNeverAre) {
    TGenTable t = MerkatoLayout();
    t.Fields[2].Length = 254; // VALUTA
    t.Fields[19].Length = 20; // BUY_PRICE1
    TMerkatoRow r;
    std::vector<int> blocks;
    auto dbt = MemoFileIII({}, blocks);
    TGenRecord rec = {r.Tax,      r.Warranty, std::string(254, 'V'),
                      r.ShopType, "",         "-1",
                      "-1",       "-1",       "-1",
                      "A",        "X",        "1",
                      "",         "0",        "-1",
                      "-1",       "-1",       "-1",
                      "-1",       "1E250",    "0",
                      "0",        "",         ""};
    fs::path base = root_ / "shop" / "DBF001";
    tablegen::WriteFile(base.string() + ".DBF", tablegen::BuildDbf(t, {rec}));
    tablegen::WriteFile(base.string() + ".DBT", dbt);
    auto out = Convert(base.string() + ".DBF");
    ASSERT_FALSE(out.Ended) << out.Code;
    std::string text = Output();
    // "@VALUTA=" takes 8 characters, which leaves 247 of the 254 for a line of 255. The line ends
    // on both sides make the search fail on one V more or less.
    EXPECT_NE(text.find("\r\n@VALUTA=" + std::string(247, 'V') + "\r\n"), std::string::npos);
    std::size_t at = text.find("@BUY_PRICE1=1");
    ASSERT_NE(at, std::string::npos);
    std::size_t end = text.find("\r\n", at);
    // 1E250 has 251 digits, so the line comes to 12 + 251 + 3 = 266 characters, past the 255 at
    // which the currency line is cut.
    EXPECT_EQ(end - at, 12u + 251u + 3u); // the tag, 251 whole digits, ".00"
}

// The sale price is COST * (1 + MARKUP): 100 at 0.3 gives 130.00, 10 at 0.25 gives 12.50, and a
// cost of -4 without markup stays -4.00. The cost itself goes out unchanged as @BUY_PRICE1.
TEST_F(Converters, OrvaloComputesTheSalePrice) {
    TGenTable t;
    t.Version = 0x03;
    t.Fields = {{"CATEGORY", 'C', 8, 0},  {"MARKUP", 'N', 6, 2},    {"COST", 'N', 10, 2},
                {"NOMENCLA", 'C', 12, 0}, {"MANUFACTU", 'C', 8, 0}, {"VENDER", 'C', 8, 0},
                {"WEIGHT", 'N', 8, 3},    {"STOCKNO", 'C', 6, 0},   {"GIFNAME", 'C', 8, 0}};
    std::vector<TGenRecord> recs = {
        {"PRINTER", "0.3", "100", "Laser LX-10", "Acme", "Buro", "2.5", "S-1", "LX.GIF"},
        {"CABLE", "0.25", "10", "USB cable", "", "", "0", "", ""},
        {"CABLE", "0", "-4", "Refund", "", "", "0", "   ", "  "},
    };
    fs::path p = root_ / "shop" / "ORVALO.DBF";
    tablegen::WriteFile(p.string(), tablegen::BuildDbf(t, recs));
    auto out = Convert(p.string(), true);
    ASSERT_FALSE(out.Ended) << out.Code;
    // The first four lines come from no field of this table. A blank maker or vendor still gets
    // its padded line, whereas a blank stock number or picture name gets none.
    EXPECT_EQ(Output("ORVALO.CVT"), Lines({"@NO_TAX",
                                           "@NO_WARRANTY",
                                           "@VALUTA=$",
                                           "@SHOPTYPE=MEMO",
                                           "PRINTER ",
                                           "Category: PRINTER ",
                                           "130.00",
                                           "Laser LX-10 ",
                                           "Manufactury : Acme    ",
                                           "Vendor      : Buro    ",
                                           "Weight      : 2.500",
                                           "@BUY_PRICE1=100.00",
                                           "@ARTICLENO=S-1",
                                           "@GIFNAME=LX.GIF",
                                           "@",
                                           "CABLE   ",
                                           "Category: CABLE   ",
                                           "12.50",
                                           "USB cable   ",
                                           "Manufactury :         ",
                                           "Vendor      :         ",
                                           "Weight      : 0.000",
                                           "@BUY_PRICE1=10.00",
                                           "@",
                                           "CABLE   ",
                                           "Category: CABLE   ",
                                           "-4.00",
                                           "Refund      ",
                                           "Manufactury :         ",
                                           "Vendor      :         ",
                                           "Weight      : 0.000",
                                           "@BUY_PRICE1=-4.00",
                                           "@"}));
    EXPECT_EQ(OrvaloCreatedFile, (root_ / "out" / "ORVALO.CVT").string());
}

TEST_F(Converters, FailuresEndWithTheirCodeAndKeepTheEarlierFile) {
    // Stands for the result of a previous run, which a failed conversion must leave untouched.
    std::ofstream(root_ / "out" / "DBF001.CVT") << "earlier";
    for (const test::TMerkatoLayoutCase& c : test::MerkatoLayoutCases()) {
        SCOPED_TRACE(c.What);
        fs::path base = root_ / "shop" / "DBF001";
        TMerkatoRow r;
        // As many values as the layout has fields, since the damaged layouts need not have the
        // usual number.
        TGenRecord rec(c.Layout.Fields.size(), "1");
        std::vector<int> blocks;
        tablegen::WriteFile(base.string() + ".DBF", tablegen::BuildDbf(c.Layout, {rec}));
        tablegen::WriteFile(base.string() + ".DBT", MemoFileIII({"text"}, blocks));
        auto out = Convert(base.string() + ".DBF");
        EXPECT_TRUE(out.Ended);
        EXPECT_EQ(out.Code, c.Code);
        EXPECT_EQ(out.Detail, c.Detail);
        EXPECT_EQ(Output(), "earlier");
        // The earlier file must be the only entry, so a failed run may not leave a partly written
        // one under another name either.
        EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "out"), {}), 1);
    }
    // A missing file in an existing directory ends with 2, a missing directory with 3, as DOS
    // numbers these errors. The detail names the file without its path.
    auto missing = Convert((root_ / "shop" / "DBF009.DBF").string());
    EXPECT_EQ(missing.Code, 2);
    EXPECT_EQ(missing.Detail, "DBF009.DBF: file not found");
    auto noDir = Convert((root_ / "none" / "DBF001.DBF").string());
    EXPECT_EQ(noDir.Code, 3);
    EXPECT_EQ(noDir.Detail, "DBF001.DBF: path not found");
    EXPECT_EQ(Output(), "earlier");
}

TEST_F(Converters, TableFoundRegardlessOfCase) {
    TMerkatoRow r;
    std::string path = WriteMerkato({r}, "dbf001");
    // WriteMerkato always writes capital extensions, so table and memo file are both renamed to
    // get names wholly in small letters. The output is then expected as dbf001.CVT: the base name
    // as given, the extension in capitals.
    fs::rename(root_ / "shop" / "dbf001.DBF", root_ / "shop" / "dbf001.dbf");
    fs::rename(root_ / "shop" / "dbf001.DBT", root_ / "shop" / "dbf001.dbt");
    auto out = Convert((root_ / "shop" / "dbf001.dbf").string());
    ASSERT_FALSE(out.Ended) << out.Code;
    EXPECT_NE(Output("dbf001.CVT").find("@TAX=17.50"), std::string::npos);
}

} // namespace
} // namespace merk
