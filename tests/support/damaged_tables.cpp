// The damaged tables of the tests.
#include "damaged_tables.h"

#include "platform/little_endian.h"
#include "tablegen/shop_tables.h"

#include <fstream>

namespace merk::test {

using tablegen::TGenRecord;
using tablegen::TGenTable;

// The order of the fields is the order of the values in kSmallRecords. They take 37 bytes, to
// which a DBF record adds one for its deletion mark.
TGenTable SmallTable(std::uint8_t version) {
    TGenTable t;
    t.Version = version;
    t.Year = 1990;
    t.Fields = {{"NAME", 'C', 10, 0},
                {"PRICE", 'N', 8, 2},
                {"BORN", 'D', 8, 0},
                {"OK", 'L', 1, 0},
                {"NOTE", 'M', 10, 0}};
    return t;
}

// One string per field of SmallTable, in its order. Beta has an empty date and an empty memo
// number, Gamma a negative price and memo number 0.
const std::vector<TGenRecord> kSmallRecords = {
    {"Alpha", "12.50", "19981231", "T", "12"},
    {"Beta", "3", "", "F", ""},
    {"Gamma", "-1.25", "20000101", "Y", "0"},
};

// Each function damages a table image in place; the number is the error expected. Byte 0 is the
// version, bytes 8 and 10 start the 16-bit header and record lengths, and descriptors of 32 bytes
// follow from byte 32, with the field length at their byte 16. Two cases fix the order of the
// checks: 31 bytes with a bad version still give 1007, so size comes before version, and a bad
// version with header length 0 gives 1001, so version comes before header length. Cutting at 100
// bytes ends inside the third descriptor, which starts at 96.
const std::vector<TDamagedHeaderCase> kDamagedHeaderCases = {
    {"empty file", [](TBytes& b) { b.clear(); }, 1007},
    {"31 bytes", [](TBytes& b) { b.resize(31); }, 1007},
    {"31 bytes, bad version", [](TBytes& b) { b.resize(31), b[0] = 0x30; }, 1007},
    {"bad version before a bad header length", [](TBytes& b) { b[0] = 0x30, PutLE16(&b[8], 0); },
     1001},
    {"header length 0", [](TBytes& b) { PutLE16(&b[8], 0); }, 1007},
    {"header length 32", [](TBytes& b) { PutLE16(&b[8], 32); }, 1007},
    {"record length 0", [](TBytes& b) { PutLE16(&b[10], 0); }, 1007},
    {"field area larger than the file", [](TBytes& b) { PutLE16(&b[8], 0xFFFF); }, 1007},
    {"descriptors cut short", [](TBytes& b) { b.resize(100); }, 1007},
    {"header without records cut before its end", [](TBytes& b) { b.resize(kSmallHeaderLen - 2); },
     1007},
    {"fields longer than the record", [](TBytes& b) { PutLE16(&b[10], kSmallRecordLen - 1); },
     1007},
    {"one field of 255 bytes", [](TBytes& b) { b[32 + 16] = 255; }, 1007},
};

namespace {
constexpr std::uint8_t H = kHardLineEnd;
} // namespace

// The four head bytes are the signature 0xFF 0xFF and a 16-bit text offset, low byte first; the
// string gets its length explicitly because it may contain zeros. The flag is true for a bad
// signature or an offset outside 0 to 511. A length that is negative or not above the offset gives
// no lines and no error. The length counts from the start of the block: offset 16 and length 20
// leave the 4 bytes "Text". Offset 511 and length 515 take the last zero of the block and "Mor"
// from the next.
const std::vector<TMemoHeaderCase> kMemoHeaderCases = {
    {{"signature missing"}, std::string("\xFF\xFE\x08\x00", 4), 20, true, {}},
    {{"no signature at all"}, std::string("\x00\x00\x08\x00", 4), 20, true, {}},
    {{"text offset 512"}, std::string("\xFF\xFF\x00\x02", 4), 600, true, {}},
    {{"negative text offset"}, std::string("\xFF\xFF\xFF\xFF", 4), 600, true, {}},
    {{"length equals the offset"}, std::string("\xFF\xFF\x08\x00", 4), 8, false, {}},
    {{"length below the offset"}, std::string("\xFF\xFF\x08\x00", 4), 4, false, {}},
    {{"length 0"}, std::string("\xFF\xFF\x08\x00", 4), 0, false, {}},
    {{"length 0x80000000 is negative"}, std::string("\xFF\xFF\x08\x00", 4), 0x80000000u, false, {}},
    {{"length 0xFFFFFFFF is negative"}, std::string("\xFF\xFF\x08\x00", 4), 0xFFFFFFFFu, false, {}},
    {{"text offset 16"}, std::string("\xFF\xFF\x10\x00", 4), 20, false, {{H, "Text"}}},
    {{"text offset 511 reads on"},
     std::string("\xFF\xFF\xFF\x01", 4),
     515,
     false,
     {{H, std::string(1, '\0') + "Mor"}}},
};

// True where the bytes present already contradict the signature 0xFF 0xFF, for which one wrong
// byte is enough; false where they agree with it as far as they go.
const std::vector<std::pair<std::string, bool>> kCutBlockCases = {
    {"AB", true},    {"A", true},         {"\xFF\x42", true},
    {"\xFF", false}, {"\xFF\xFF", false}, {"\xFF\xFF\x08\x00\x20", false}};

// Block 0 is the file header with next free block 3, block 1 the memo under test. "Text" starts at
// byte 16 of that block, after 8 header bytes and 8 digits. "More" follows without padding, for
// reads that run over the block's end.
std::string MemoHeaderImage(const TMemoHeaderCase& c) {
    std::string image = Block(Le32(3)) + Block(c.Head + Le32(c.Length) + "12345678Text");
    return image + "More";
}

// Longer input would be cut to 512 bytes without notice, so callers must pass at most one block.
std::string Block(std::string bytes) {
    bytes.resize(512, '\0');
    return bytes;
}

// The length 4 is given because the bytes may contain zeros, which would end a plain C string: 3
// is 03 00 00 00.
std::string Le32(std::uint32_t v) {
    std::uint8_t out[4];
    PutLE32(out, v);
    return std::string(reinterpret_cast<const char*>(out), 4);
}

// The text goes in right after the 8 header bytes whatever the offset says, so an offset that
// doesn't fit can be written: 600 is stored as 0x58 0x02.
std::string Memo4(std::uint16_t offset, std::uint32_t length, const std::string& text) {
    std::string head = "\xFF\xFF";
    head += static_cast<char>(offset & 0xFF);
    head += static_cast<char>(offset >> 8);
    return Block(head + Le32(length) + text);
}

// Each case has table version, type of ARTICLE, memo file image, expected error and message. An
// image of "-" means that there is no memo file. Those cases still give 1004 when the version has
// no memo file, so the field is checked before the memo file is looked for; with version 0x83 the
// missing file itself is the error, 2.
std::vector<TMerkatoMemoCase> MerkatoMemoCases() {
    const std::string head3 = Block(Le32(2));
    const std::string head4 = Block(Le32(3));
    return {
        {"no signature", 0x8B, 'M', head4 + Block("AB text"), 1005,
         "DBF001.DBT: record 1, block 1: no memo signature 0xFF 0xFF: a damaged block, or no dBASE "
         "IV memo file (table version 0x8B)"},
        {"dBASE III memo under 0x8B", 0x8B, 'M', head3 + Block("text\x1A\x1A"), 1005,
         "DBF001.DBT: record 1, block 1: no memo signature 0xFF 0xFF: a damaged block, or no dBASE "
         "IV memo file (table version 0x8B)"},
        {"cut two bytes into the block", 0x8B, 'M', head4 + "AB", 1005,
         "DBF001.DBT: record 1, block 1: no memo signature 0xFF 0xFF: a damaged block, or no dBASE "
         "IV memo file (table version 0x8B)"},
        {"offset outside the block", 0x8B, 'M', head4 + Memo4(600, 20, "text"), 1005,
         "DBF001.DBT: record 1, block 1: text offset 600 outside the block"},
        {"memo field without memo file", 0x03, 'M', "-", 1004,
         "DBF001.DBF: memo field \"ARTICLE\": table version 0x03 has no memo file"},
        {"memo field of 0xF5", 0xF5, 'M', "-", 1004,
         "DBF001.DBF: memo field \"ARTICLE\": table version 0xF5 has no memo file"},
        {"ARTICLE of another type", 0x83, 'C', head3, 1004,
         "DBF001.DBF: field \"ARTICLE\" of type C is no memo field (type M needed)"},
        {"missing memo file", 0x83, 'M', "-", 2, "DBF001.DBT: file not found"},
    };
}

std::vector<std::uint8_t> MerkatoMemoTable(const TMerkatoMemoCase& c) {
    TGenTable layout = tablegen::ProductTable();
    layout.Version = c.Version;
    for (auto& f : layout.Fields)
        if (f.Name == "ARTICLE") f.Type = c.ArticleType;
    TGenRecord row = tablegen::ProductRecord(1, 0);
    // Block 1 is the first one after the header block, and the one the expected messages name.
    row[23] = "1";
    return tablegen::BuildDbf(layout, {row});
}

// Other code here picks fields by position: 0 is TAX, 12 is ARTICLE and 13 is STORAGE. Inserting
// or moving a field means changing those indexes in MerkatoLayoutCases and ToleratedCases.
TGenTable MerkatoLayout() {
    TGenTable t;
    t.Version = 0x83;
    t.Fields = {{"TAX", 'N', 5, 2},         {"WARRANTY", 'N', 3, 0},    {"VALUTA", 'C', 3, 0},
                {"SHOPTYPE", 'C', 10, 0},   {"MEMOSCREEN", 'C', 8, 0},  {"FGDCOLOR1", 'N', 2, 0},
                {"BGDCOLOR1", 'N', 2, 0},   {"FGDCOLOR2", 'N', 2, 0},   {"BGDCOLOR2", 'N', 2, 0},
                {"RECTYPE", 'C', 2, 0},     {"ITEM", 'C', 12, 0},       {"SELL_PRICE", 'N', 8, 2},
                {"ARTICLE", 'M', 10, 0},    {"STORAGE", 'N', 10, 0},    {"TRANSFER1", 'N', 12, 2},
                {"TRANSFER2", 'N', 12, 2},  {"TRANSFER3", 'N', 12, 2},  {"TRANSFER4", 'N', 12, 2},
                {"TRANSFER5", 'N', 12, 2},  {"BUY_PRICE1", 'N', 12, 2}, {"BUY_PRICE2", 'N', 12, 2},
                {"BUY_PRICE3", 'N', 12, 2}, {"ARTICLENO", 'C', 10, 0},  {"GIFNAME", 'C', 12, 0}};
    return t;
}

// Each case changes one thing in a copy of the good layout: a missing field gives 1003, a field of
// the wrong type 1004.
std::vector<TMerkatoLayoutCase> MerkatoLayoutCases() {
    TGenTable noTax = MerkatoLayout();
    noTax.Fields[0].Name = "TAXES";
    TGenTable textTax = MerkatoLayout();
    textTax.Fields[0].Type = 'C';
    TGenTable noMemo = MerkatoLayout();
    noMemo.Fields[12].Type = 'C';
    TGenTable badHeader = MerkatoLayout();
    // The fields stay sound here; only the version now promises dBASE IV memos, so the error
    // appears at the memo of record 1 and not at the layout.
    badHeader.Version = 0x8B;
    return {{"no TAX", noTax, 1003, "DBF001.DBF: no field \"TAX\""},
            {"TAX not numeric", textTax, 1004, "DBF001.DBF: no numeric field \"TAX\""},
            {"ARTICLE not a memo", noMemo, 1004,
             "DBF001.DBF: field \"ARTICLE\" of type C is no memo field (type M needed)"},
            {"dBASE III memo file under 0x8B", badHeader, 1005,
             "DBF001.DBT: record 1, block 1: no memo signature 0xFF 0xFF: a damaged block, or no "
             "dBASE IV memo file (table version 0x8B)"}};
}

// The starting block of each memo is appended to blocks, which is not cleared first, so the caller
// should pass it empty to match it with memos by index.
std::vector<std::uint8_t> MemoFileIII(const std::vector<std::string>& memos,
                                      std::vector<int>& blocks) {
    std::vector<std::uint8_t> out(512, 0);
    for (const std::string& text : memos) {
        // The file is a whole number of blocks at the start of each round, so the division is
        // exact; the first memo gets block 1, after the header block.
        blocks.push_back(static_cast<int>(out.size() / 512));
        out.insert(out.end(), text.begin(), text.end());
        out.push_back(0x1A);
        out.push_back(0x1A);
        // Rounds up to the next block: "text" with its two end marks makes 518 bytes, which become
        // 1024. A memo that ends exactly on a block boundary gets no extra block.
        out.resize((out.size() + 511) / 512 * 512, 0);
    }
    // The next free block is known only after the last memo, so the header is filled in now; one
    // short memo gives 2.
    std::uint32_t next = static_cast<std::uint32_t>(out.size() / 512);
    PutLE32(&out[0], next);
    return out;
}

// MARKUP is at position 1 and COST at 2, which NotFiniteTable relies on. The layout from
// tablegen::OrvaloTable has them elsewhere, so the indexes can't be shared.
TGenTable OrvaloLayout() {
    TGenTable t;
    t.Version = 0x03;
    t.Fields = {{"CATEGORY", 'C', 10, 0}, {"MARKUP", 'N', 6, 2},     {"COST", 'N', 10, 2},
                {"NOMENCLA", 'C', 30, 0}, {"MANUFACTU", 'C', 12, 0}, {"VENDER", 'C', 12, 0},
                {"WEIGHT", 'N', 8, 3},    {"STOCKNO", 'C', 8, 0},    {"GIFNAME", 'C', 12, 0}};
    return t;
}

// Values follow the order of OrvaloLayout. The cost runs from 10 to 99 and repeats, so ordinary
// rows stay far from overflow; the stock number fits its 8 characters up to i = 9999999.
TGenRecord OrvaloRow(std::uint32_t i) {
    return {"CABLE",
            "0.25",
            std::to_string(10 + i % 90),
            "USB cable " + std::to_string(i),
            "Acme",
            "Buro",
            "0.125",
            "S" + std::to_string(i),
            ""};
}

// The costs themselves still fit a double, whose limit is about 1.8E308; it is the number computed
// with the markup that overflows, and its sign shows in the message.
const std::vector<TNotFiniteCase> kNotFiniteCases = {
    {"0.5", "1.7E308", "ORVALO.DBF: record 2: computed number is INF, not written"},
    {"0.5", "-1.7E308", "ORVALO.DBF: record 2: computed number is -INF, not written"},
};

// The bad row is the second of three, so the messages name record 2, counted from 1, and a good
// row stands on either side.
std::vector<std::uint8_t> NotFiniteTable(const TNotFiniteCase& c) {
    TGenTable layout = OrvaloLayout();
    layout.Fields[2].Length = 20; // COST
    TGenRecord bad = OrvaloRow(1);
    bad[1] = c.Markup;
    bad[2] = c.Cost;
    return tablegen::BuildDbf(layout, {OrvaloRow(0), bad, OrvaloRow(2)});
}

namespace {

// Counting starts at 1 because byte 0 of a DBF record is its deletion mark; in SmallTable, PRICE
// is at 1 + 10 = 11. That leaves 0 free to mean that no field has the name.
std::size_t FieldOffset(const TGenTable& table, std::string_view name) {
    std::size_t at = 1;
    for (const tablegen::TGenField& f : table.Fields) {
        if (f.Name == name) return at;
        at += f.Length;
    }
    return 0;
}

void Patch(const std::string& path, std::size_t at, std::string_view bytes) {
    // Opening for both reading and writing keeps the contents; writing alone would empty the file.
    // The patch replaces bytes in place.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(at));
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string WriteOverflowTable(const std::string& dir, std::uint32_t first) {
    constexpr std::size_t kCost = 5; // COST, MARKUP: positions in the Orvalo layout
    constexpr std::size_t kMarkup = 6;
    const std::string base = dir + "/ORVALO";
    tablegen::TShopTableWriter writer(base, tablegen::OrvaloTable());
    for (std::uint32_t i = 0; i < 5000; ++i) {
        tablegen::TShopRecord r = tablegen::OrvaloRecord(9, i);
        // Two records overflow, at indexes counted from 0. BatchDamageCases expects the number of
        // the earlier one, so first must be below 4000: 3332 is reported as record 3333.
        if (i == first || i == 4000) {
            r.Values[kCost] = "1.7E308";
            r.Values[kMarkup] = "1";
        }
        writer.Add(r);
    }
    writer.Finish();
    return base + ".DBF";
}

} // namespace

// The record counts from 1 and must have a memo. The table is written whole, then read back to
// find which block that record points to, so the damage hits the right memo wherever the writer
// put it.
std::string WriteMemoDamagedTable(const std::string& dir, std::int32_t record) {
    const tablegen::TMerkatoStyle style = tablegen::Dbase4Style();
    const std::string base = dir + "/DBF001";
    {
        // The inner scope destroys the writer before its files are read back and patched.
        tablegen::TShopTableWriter writer(base, tablegen::MerkatoTable(style.Version));
        for (std::uint32_t i = 0; i < 3000; ++i)
            writer.Add(tablegen::MerkatoRecord(style, 7, i));
        writer.Finish();
    }
    const TGenTable layout = tablegen::MerkatoTable(style.Version);
    const std::string dbf = ReadFile(base + ".DBF");
    // Skips the header and the records before this one: for record 1235 that is 1234 record
    // lengths, then the way to ARTICLE within the record.
    const std::size_t at = tablegen::HeaderLength(layout) +
                           std::size_t(record - 1) * tablegen::RecordLength(layout) +
                           FieldOffset(layout, "ARTICLE");
    // The block number is text, 10 characters wide. stoul skips leading blanks but throws if the
    // field is entirely blank.
    const auto block = static_cast<std::uint32_t>(std::stoul(dbf.substr(at, 10)));
    // Overwrites the two signature bytes at the start of the block. The length 2 is needed because
    // the literal would otherwise end at its first zero.
    Patch(base + ".DBT", std::size_t(block) * 512, std::string_view("\0\0", 2));
    return base + ".DBF";
}

// The two numbers are the expected error and the expected record, counted from 1.
// WriteMemoDamagedTable takes the record in the same way, while WriteOverflowTable takes an index
// from 0, hence 3332 for record 3333.
std::vector<TBatchDamageCase> BatchDamageCases() {
    return {
        {"damaged memo in the middle of a batch", false, 1005, 1235,
         [](const std::string& dir) { return WriteMemoDamagedTable(dir, 1235); }},
        {"sale prices that overflow in the middle of a batch", true, 205, 3333,
         [](const std::string& dir) { return WriteOverflowTable(dir, 3332); }},
        {"sale prices that overflow at the first record", true, 205, 1,
         [](const std::string& dir) { return WriteOverflowTable(dir, 0); }},
    };
}

std::vector<TToleratedCase> ToleratedCases() {
    const TGenTable layout = MerkatoLayout();
    // Three records with "1" in every field, ARTICLE included, so each of them points to block 1,
    // the single memo "text".
    const std::vector<TGenRecord> rows(3, TGenRecord(layout.Fields.size(), "1"));
    std::vector<int> blocks;
    const std::vector<std::uint8_t> memo3 = MemoFileIII({"text"}, blocks);
    const std::string memo(memo3.begin(), memo3.end());
    std::vector<TToleratedCase> cases;
    // The damage works on a fresh copy of the rows, so cases don't affect each other. It either
    // changes the records, from which the table is then built, or fills dbf itself, which is then
    // taken as it is.
    const auto add =
        [&](const char* name,
            const std::function<void(std::vector<TGenRecord>&, std::vector<std::uint8_t>&)>& damage,
            std::string dbt) {
            std::vector<TGenRecord> records = rows;
            std::vector<std::uint8_t> dbf;
            damage(records, dbf);
            if (dbf.empty()) dbf = tablegen::BuildDbf(layout, records);
            cases.push_back({name, dbf, std::move(dbt)});
        };
    add(
        "the header's count is not the file's",
        [&](auto& r, auto& dbf) {
            dbf = tablegen::BuildDbf(layout, r);
            // The record count is at bytes 4 to 7 of the header. It is patched after building,
            // with 8733 in place of 3.
            PutLE32(&dbf[4], 8733);
        },
        memo);
    add(
        "an end mark before the last record",
        [&](auto& r, auto& dbf) {
            dbf = tablegen::BuildDbf(layout, r);
            // This is the first byte of the second record, where its deletion mark belongs; 0x1A
            // there is the DBF end mark, with two of the three records behind it.
            dbf[tablegen::HeaderLength(layout) + tablegen::RecordLength(layout)] = 0x1A;
        },
        memo);
    // STORAGE, a numeric field, of the second record, with a comma where a decimal point belongs.
    add(
        "a number that is not a number", [](auto& r, auto&) { r[1][13] = "1,5"; }, memo);
    add(
        "a memo block number that is not a number", [](auto& r, auto&) { r[2][12] = "x1"; }, memo);
    // Block 40 would start at byte 20480, while the memo file has 1024 bytes.
    add(
        "a memo block past the end of the file", [](auto& r, auto&) { r[0][12] = "40"; }, memo);
    // The records stay as they were, since ARTICLE is "1" already. The damage is in the memo file:
    // block 1 has no end marks and is not padded to 512 bytes.
    add(
        "a memo cut short by the end of the file", [](auto& r, auto&) { r[0][12] = "1"; },
        Block(Le32(2)) + "text without its end");
    return cases;
}

} // namespace merk::test
