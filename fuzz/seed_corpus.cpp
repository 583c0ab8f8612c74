// fuzz-seeds: writes the seed inputs of the fuzz targets (fuzz-seeds DIR REAL writes DIR/table,
// DIR/memo and DIR/walk, REAL being the directory of the real tables): small tables of every
// version byte with memo files of both layouts, the real tables cut to a few records, and damaged
// variants of them; for the walk, shop tables of a few dozen records damaged late.
#include "platform/little_endian.h"
#include "tablegen/memo_gen.h"
#include "tablegen/shop_tables.h"
#include "tablegen/table_gen.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace merk::tablegen;
using merk::PutLE32;
using TBytes = std::vector<std::uint8_t>;

constexpr std::size_t kBlock = 512;
constexpr std::uint8_t kNoMemoFile = 1;
constexpr std::uint8_t kWriteMemos = 0x10;

// Option bits of the memo width: index into the targets' width tables.
constexpr std::uint8_t Width(int index) {
    return static_cast<std::uint8_t>(index << 1);
}

TBytes TableInput(std::uint8_t options, const TBytes& dbf, const TBytes& dbt = {}) {
    TBytes out = {options, static_cast<std::uint8_t>(dbf.size()),
                  static_cast<std::uint8_t>(dbf.size() >> 8)};
    out.insert(out.end(), dbf.begin(), dbf.end());
    out.insert(out.end(), dbt.begin(), dbt.end());
    return out;
}

TBytes MemoInput(std::uint8_t options, std::int32_t block, const TBytes& dbt) {
    TBytes out(5, 0);
    out[0] = options;
    PutLE32(&out[1], static_cast<std::uint32_t>(block));
    out.insert(out.end(), dbt.begin(), dbt.end());
    return out;
}

TBytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A table with a field of every type the converters read, and a memo field.
TGenTable MixedTable(std::uint8_t version) {
    TGenTable t;
    t.Version = version;
    t.Fields = {{"NAME", 'C', 12, 0},  {"PRICE", 'N', 9, 2}, {"SOLD", 'D', 8, 0},
                {"ACTIVE", 'L', 1, 0}, {"RATE", 'F', 6, 3},  {"ARTICLE", 'M', 10, 0}};
    return t;
}

// Memo texts with what the wrap rule treats apart: soft returns, hard line ends, a word
// longer than any width, hyphens, and one text longer than a first run of blocks.
std::vector<std::string> MemoTexts() {
    return {"Short memo.", "Two paragraphs\r\nwith a hard line end,\x8D\nand a soft return.\r\n",
            std::string(300, 'W') + " then-a-hyphenated-word and blanks   at the end   ",
            ProductMemoText(7, 3, 4700), ""};
}

std::vector<TGenRecord> MixedRecords(const std::vector<std::uint32_t>& blocks) {
    std::vector<TGenRecord> records;
    const char* names[] = {"Apple", "Pear", "Plum", "Cherry", "Quince"};
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        records.push_back({names[i % 5], FormatNumber(double(i) * 12.5, 2), "20240131",
                           i % 2 ? "T" : "F", "1.250", std::to_string(blocks[i])});
    }
    return records;
}

struct TSeeds {
    std::filesystem::path Dir;
    int Count = 0;

    void Add(const std::string& kind, const std::string& name, const TBytes& bytes) {
        const auto path = Dir / kind / name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) std::fprintf(stderr, "fuzz-seeds: cannot write %s\n", path.c_str());
        ++Count;
    }
};

void TableSeeds(TSeeds& seeds, const std::filesystem::path& real) {
    for (TDbtLayout layout : {TDbtLayout::Dbase3, TDbtLayout::Dbase4}) {
        const bool four = layout == TDbtLayout::Dbase4;
        std::vector<std::uint32_t> blocks;
        TBytes dbt = BuildDbt(layout, MemoTexts(), &blocks);
        const TGenTable table = MixedTable(four ? 0x8B : 0x83);
        const TBytes dbf = BuildDbf(table, MixedRecords(blocks));
        const std::string v = four ? "8b" : "83";
        seeds.Add("table", "memo-" + v, TableInput(Width(0), dbf, dbt));
        seeds.Add("table", "memo-" + v + "-width-1", TableInput(Width(4), dbf, dbt));
        seeds.Add("table", "memo-" + v + "-width-56", TableInput(Width(1), dbf, dbt));
        seeds.Add("table", "memo-" + v + "-no-dbt", TableInput(kNoMemoFile, dbf));
        // The memo file ends inside the long memo.
        TBytes cut(dbt.begin(), dbt.begin() + std::ptrdiff_t(dbt.size() - 700));
        seeds.Add("table", "memo-" + v + "-cut", TableInput(Width(3), dbf, cut));
        // Block numbers past the end, negative, in hex, and past 16 bits.
        std::vector<TGenRecord> records = {
            {"Negative", "1", "", "", "", "-1"},
            {"Hex", "2", "", "", "", "$1"},
            {"Wide", "3", "", "", "", "65537"},
            {"Garbage", "4", "", "", "", "12x"},
        };
        seeds.Add("table", "memo-" + v + "-odd-blocks",
                  TableInput(Width(2), BuildDbf(table, records), dbt));
    }
    // A dBASE IV memo whose length runs past the file, and one whose header is damaged.
    {
        TBytes dbt(kBlock, 0);
        PutLE32(&dbt[0], 3);
        AppendMemoBlocks(dbt, TDbtLayout::Dbase4, "A memo longer than its file.");
        PutLE32(&dbt[kBlock + 4], 100000);
        AppendMemoBlocks(dbt, TDbtLayout::Dbase4, "No signature.");
        dbt[2 * kBlock] = 0;
        const TBytes dbf = BuildDbf(MixedTable(0x8B), MixedRecords({1, 2}));
        seeds.Add("table", "memo-8b-damaged", TableInput(Width(0), dbf, dbt));
    }
    for (std::uint8_t version : {0x03, 0xF5, 0x30}) {
        // A memo field in a table that has no memo file object, or an unknown version.
        std::vector<std::uint32_t> blocks;
        const TBytes dbt = BuildDbt(TDbtLayout::Dbase3, {"text"}, &blocks);
        char name[32];
        std::snprintf(name, sizeof name, "version-%02x", version);
        seeds.Add("table", name,
                  TableInput(Width(0), BuildDbf(MixedTable(version), MixedRecords(blocks)), dbt));
    }
    {
        // Version 0x03 without memos; records after the end mark, one deleted.
        TGenTable t;
        t.Fields = {{"CODE", 'C', 4, 0}, {"QTY", 'N', 5, 0}, {"WHEN", 'D', 8, 0}};
        TBytes dbf = HeaderBytes(t, 3);
        AppendRecordBytes(dbf, t, {"A1", "12", "19991231"});
        AppendRecordBytes(dbf, t, {"B2", "-3", "20000229"}, true);
        AppendRecordBytes(dbf, t, {"C3", "1e3", "00000000"});
        dbf.push_back(0x1A);
        AppendRecordBytes(dbf, t, {"PH", "99", "20240101"});
        seeds.Add("table", "plain-03", TableInput(kNoMemoFile, dbf));
        // The same header with a descriptor area that is cut short.
        TBytes cut(dbf.begin(), dbf.begin() + 70);
        seeds.Add("table", "plain-03-cut-header", TableInput(kNoMemoFile, cut));
        seeds.Add("table", "empty", TableInput(kNoMemoFile, {}));
    }
    // The real tables, cut to their first records (and the memo blocks these use).
    {
        const TBytes all = ReadFile(real / "dbase_03.dbf");
        const std::size_t keep = 1025 + 3 * 590;
        if (all.size() > keep) {
            TBytes dbf(all.begin(), all.begin() + std::ptrdiff_t(keep));
            dbf.push_back(0x1A);
            seeds.Add("table", "real-03", TableInput(kNoMemoFile, dbf));
        }
    }
    {
        const TBytes all = ReadFile(real / "dbase_83.dbf");
        const TBytes memo = ReadFile(real / "dbase_83.dbt");
        const std::size_t keep = 513 + 3 * 805;
        if (all.size() > keep && memo.size() > 8 * kBlock) {
            TBytes dbf(all.begin(), all.begin() + std::ptrdiff_t(keep));
            dbf.push_back(0x1A);
            const TBytes dbt(memo.begin(), memo.begin() + 8 * kBlock);
            seeds.Add("table", "real-83", TableInput(Width(3), dbf, dbt));
            seeds.Add("memo", "real-83", MemoInput(Width(3), 6, dbt));
            seeds.Add("memo", "real-83-write", MemoInput(Width(0) | kWriteMemos, 3, dbt));
        }
    }
}

void MemoSeeds(TSeeds& seeds) {
    std::vector<std::uint32_t> blocks;
    const TBytes dbt3 = BuildDbt(TDbtLayout::Dbase3, MemoTexts(), &blocks);
    seeds.Add("memo", "dbase3", MemoInput(Width(0), std::int32_t(blocks[3]), dbt3));
    seeds.Add("memo", "dbase3-write", MemoInput(Width(1) | kWriteMemos, 1, dbt3));
    // Without the end marks of its last memo, and with a next free block past the file.
    TBytes open3(dbt3.begin(), dbt3.begin() + std::ptrdiff_t(blocks[3] * kBlock + 1200));
    PutLE32(&open3[0], 1000);
    seeds.Add("memo", "dbase3-open-end", MemoInput(Width(4) | kWriteMemos, 0, open3));

    const TBytes dbt4 = BuildDbt(TDbtLayout::Dbase4, MemoTexts(), &blocks);
    seeds.Add("memo", "dbase4", MemoInput(1 | Width(0), std::int32_t(blocks[3]), dbt4));
    seeds.Add("memo", "dbase4-write", MemoInput(1 | Width(2) | kWriteMemos, 2, dbt4));
    {
        // Block 0 heads a free list: a run of two blocks at 3, then the end of the file.
        TBytes dbt(kBlock, 0);
        PutLE32(&dbt[0], 3);
        AppendMemoBlocks(dbt, TDbtLayout::Dbase4, "first");
        AppendMemoBlocks(dbt, TDbtLayout::Dbase4, "second");
        dbt.resize(5 * kBlock, 0);
        PutLE32(&dbt[3 * kBlock], 5);
        PutLE32(&dbt[3 * kBlock + 4], 2);
        seeds.Add("memo", "dbase4-free-list", MemoInput(1 | kWriteMemos, 1, dbt));
        // The run links to itself.
        PutLE32(&dbt[3 * kBlock], 3);
        seeds.Add("memo", "dbase4-free-cycle", MemoInput(1 | kWriteMemos, 2, dbt));
    }
    {
        // A length of 0x80000000 (negative: no text) before a memo that must not run into it.
        TBytes dbt(kBlock, 0);
        PutLE32(&dbt[0], 3);
        AppendMemoBlocks(dbt, TDbtLayout::Dbase4, "first");
        AppendMemoBlocks(dbt, TDbtLayout::Dbase4, "second");
        PutLE32(&dbt[kBlock + 4], 0x80000000u);
        seeds.Add("memo", "dbase4-negative-length", MemoInput(1, 1, dbt));
        // A file that ends two bytes into a block that has no signature.
        TBytes cut(kBlock, 0);
        cut.push_back('A');
        cut.push_back('B');
        seeds.Add("memo", "dbase4-cut-signature", MemoInput(1, 1, cut));
    }
    seeds.Add("memo", "empty", MemoInput(1 | kWriteMemos, 1, {}));
}

// The walk target's options (fuzz/walk_fuzz.cpp).
constexpr std::uint8_t kOrvalo = 1;
constexpr std::uint8_t kWalkNoMemoFile = 2;
constexpr std::uint8_t kShortReads = 0x10;
constexpr std::uint8_t kRejectDeleted = 0x20;
constexpr std::uint8_t WalkSizes(int index) {
    return static_cast<std::uint8_t>(index << 2);
}

TBytes WalkInput(std::uint8_t options, std::uint16_t k, const TBytes& dbf, const TBytes& dbt = {}) {
    TBytes out = {options, static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k >> 8),
                  static_cast<std::uint8_t>(dbf.size()),
                  static_cast<std::uint8_t>(dbf.size() >> 8)};
    out.insert(out.end(), dbf.begin(), dbf.end());
    out.insert(out.end(), dbt.begin(), dbt.end());
    return out;
}

// The fields the converters read, narrow, so that a table of a few dozen records stays a few
// KB; the shop tables' other fields are left out.
TGenTable NarrowMerkato(std::uint8_t version) {
    TGenTable t;
    t.Version = version;
    t.Fields = {{"RECTYPE", 'C', 1, 0},    {"ITEM", 'C', 10, 0},      {"ARTICLENO", 'C', 8, 0},
                {"SELL_PRICE", 'N', 8, 2}, {"TAX", 'N', 5, 2},        {"WARRANTY", 'N', 3, 0},
                {"STORAGE", 'N', 4, 0},    {"TRANSFER1", 'N', 7, 2},  {"TRANSFER2", 'N', 7, 2},
                {"TRANSFER3", 'N', 7, 2},  {"TRANSFER4", 'N', 7, 2},  {"TRANSFER5", 'N', 7, 2},
                {"BUY_PRICE1", 'N', 7, 2}, {"BUY_PRICE2", 'N', 7, 2}, {"BUY_PRICE3", 'N', 7, 2},
                {"ARTICLE", 'M', 10, 0},   {"GIFNAME", 'C', 8, 0},    {"VALUTA", 'C', 3, 0},
                {"SHOPTYPE", 'C', 8, 0},   {"MEMOSCREEN", 'C', 4, 0}, {"FGDCOLOR1", 'N', 2, 0},
                {"BGDCOLOR1", 'N', 2, 0},  {"FGDCOLOR2", 'N', 2, 0},  {"BGDCOLOR2", 'N', 2, 0}};
    return t;
}

TGenTable NarrowOrvalo() {
    TGenTable t;
    t.Fields = {{"CATEGORY", 'C', 6, 0},  {"MARKUP", 'N', 4, 2},    {"COST", 'N', 8, 2},
                {"NOMENCLA", 'C', 12, 0}, {"MANUFACTU", 'C', 6, 0}, {"VENDER", 'C', 6, 0},
                {"WEIGHT", 'N', 5, 3},    {"STOCKNO", 'C', 5, 0},   {"GIFNAME", 'C', 4, 0}};
    return t;
}

// The values of a record of layout `from` for the fields of layout `to`, by name.
TGenRecord Narrowed(const TGenTable& from, const TGenRecord& values, const TGenTable& to) {
    TGenRecord out;
    for (const TGenField& field : to.Fields) {
        std::string value;
        for (std::size_t i = 0; i < from.Fields.size(); ++i)
            if (from.Fields[i].Name == field.Name) value = values[i];
        out.push_back(value);
    }
    return out;
}

// A table of the walk in memory; records are numbered from 1.
struct TWalkTable {
    TGenTable Layout;
    TBytes Dbf;
    TBytes Dbt;
    std::vector<std::uint32_t> OwnBlocks; // the memo blocks of the records given their own

    std::size_t RecordAt(std::uint32_t recNo) const {
        return HeaderLength(Layout) + std::size_t(recNo - 1) * RecordLength(Layout);
    }
    // The end mark where record `recNo` starts, and its flag as deleted.
    void EndMarkAt(std::uint32_t recNo) { Dbf[RecordAt(recNo)] = 0x1A; }
    void DeletedAt(std::uint32_t recNo) { Dbf[RecordAt(recNo)] = '*'; }
    // The file ends in the middle of record `recNo`.
    void CutIn(std::uint32_t recNo) { Dbf.resize(RecordAt(recNo) + RecordLength(Layout) / 2); }
    // The header's record count.
    void SayRecords(std::uint32_t count) { PutLE32(&Dbf[4], count); }
    // The dBASE IV signature of a memo block damaged.
    void DamageMemo(std::uint32_t block) { Dbt[block * kBlock] = 0; }
};

// `count` Merkato records of `style` with memo texts shared: every fifth record has none, the
// others one of two (a few lines, two blocks). The records of `own` each get a memo of their
// own instead, so that damage to it touches that record alone.
TWalkTable MerkatoWalk(const TMerkatoStyle& style, std::uint32_t count,
                       const std::vector<std::uint32_t>& own = {}) {
    TWalkTable t;
    t.Layout = NarrowMerkato(style.Version);
    const TGenTable full = MerkatoTable(style.Version);
    std::vector<std::string> texts = {ProductMemoText(5, 1, 150), ProductMemoText(5, 2, 700)};
    for (const std::uint32_t recNo : own)
        texts.push_back(ProductMemoText(5, recNo, 200));
    std::vector<std::uint32_t> blocks;
    t.Dbt = BuildDbt(DbtLayoutOf(style.Version), texts, &blocks);
    t.OwnBlocks.assign(blocks.begin() + 2, blocks.end());
    t.Dbf = HeaderBytes(t.Layout, count);
    for (std::uint32_t recNo = 1; recNo <= count; ++recNo) {
        const TShopRecord r = MerkatoRecord(style, 7, recNo - 1);
        TGenRecord values = Narrowed(full, r.Values, t.Layout);
        const std::uint32_t slot = recNo % 5;
        std::uint32_t block = slot == 0 ? 0 : blocks[slot < 3 ? 0 : 1];
        for (std::size_t i = 0; i < own.size(); ++i)
            if (own[i] == recNo) block = t.OwnBlocks[i];
        values[15] = block == 0 ? "" : std::to_string(block); // ARTICLE
        AppendRecordBytes(t.Dbf, t.Layout, values, r.Deleted);
    }
    t.Dbf.push_back(0x1A);
    return t;
}

TWalkTable OrvaloWalk(std::uint32_t count) {
    TWalkTable t;
    t.Layout = NarrowOrvalo();
    const TGenTable full = OrvaloTable();
    t.Dbf = HeaderBytes(t.Layout, count);
    for (std::uint32_t recNo = 1; recNo <= count; ++recNo) {
        const TShopRecord r = OrvaloRecord(9, recNo - 1);
        AppendRecordBytes(t.Dbf, t.Layout, Narrowed(full, r.Values, t.Layout), r.Deleted);
    }
    t.Dbf.push_back(0x1A);
    return t;
}

// A sale price that is no finite number at record `recNo` (COST and MARKUP of the narrow
// Orvalo layout).
void OverflowAt(TWalkTable& t, std::uint32_t recNo) {
    const std::size_t markup = t.RecordAt(recNo) + 1 + 6;
    std::memcpy(&t.Dbf[markup], "1.00", 4);
    std::memcpy(&t.Dbf[markup + 4], " 1.7E308", 8);
}

// Shop tables of both kinds with their damage placed late, where helpers read: end marks,
// deleted flags, a damaged dBASE IV memo (before an end mark, and after one, where it must not
// be read), a header record count other than the file's, a file cut in a record, a sale price
// that overflows, and reads cut short from a record K on; each with one of the walk's sizes.
void WalkSeeds(TSeeds& seeds) {
    const TMerkatoStyle three = Dbase3Style();
    const TMerkatoStyle four = Dbase4Style();
    {
        const TWalkTable t = MerkatoWalk(three, 32);
        seeds.Add("walk", "merkato3", WalkInput(WalkSizes(0), 0, t.Dbf, t.Dbt));
    }
    {
        // Per-record tax and warranty, every 13th record deleted.
        const TWalkTable t = MerkatoWalk(four, 32);
        seeds.Add("walk", "merkato4", WalkInput(WalkSizes(1), 0, t.Dbf, t.Dbt));
    }
    {
        TWalkTable t = MerkatoWalk(three, 32);
        t.DeletedAt(11);
        t.DeletedAt(23);
        t.EndMarkAt(25);
        seeds.Add("walk", "merkato3-deleted-end-mark", WalkInput(WalkSizes(1), 0, t.Dbf, t.Dbt));
    }
    {
        TWalkTable t = MerkatoWalk(four, 32, {28});
        t.EndMarkAt(22);
        t.DamageMemo(t.OwnBlocks[0]);
        seeds.Add("walk", "merkato4-end-mark-then-damaged-memo",
                  WalkInput(WalkSizes(0), 0, t.Dbf, t.Dbt));
    }
    {
        TWalkTable t = MerkatoWalk(four, 32, {25});
        t.DamageMemo(t.OwnBlocks[0]);
        seeds.Add("walk", "merkato4-damaged-memo", WalkInput(WalkSizes(2), 0, t.Dbf, t.Dbt));
    }
    {
        TWalkTable t = MerkatoWalk(three, 32);
        t.CutIn(27);
        seeds.Add("walk", "merkato3-cut-in-record", WalkInput(WalkSizes(2), 0, t.Dbf, t.Dbt));
    }
    {
        // The damaged memo comes after K: reads past K must not bring it in.
        TWalkTable t = MerkatoWalk(four, 32, {26});
        t.DamageMemo(t.OwnBlocks[0]);
        seeds.Add("walk", "merkato4-short-reads-then-damaged-memo",
                  WalkInput(WalkSizes(0) | kShortReads | kRejectDeleted, 23, t.Dbf, t.Dbt));
    }
    const std::uint8_t orvalo = kOrvalo | kWalkNoMemoFile;
    seeds.Add("walk", "orvalo", WalkInput(orvalo | WalkSizes(0), 0, OrvaloWalk(40).Dbf));
    {
        TWalkTable t = OrvaloWalk(64);
        t.EndMarkAt(51);
        seeds.Add("walk", "orvalo-end-mark", WalkInput(orvalo | WalkSizes(1), 0, t.Dbf));
    }
    {
        TWalkTable t = OrvaloWalk(48);
        for (std::uint32_t recNo = 5; recNo <= 48; recNo += 7)
            t.DeletedAt(recNo);
        seeds.Add("walk", "orvalo-deleted-rejected",
                  WalkInput(orvalo | WalkSizes(2) | kRejectDeleted, 0, t.Dbf));
    }
    {
        TWalkTable t = OrvaloWalk(60);
        t.SayRecords(500);
        seeds.Add("walk", "orvalo-header-count", WalkInput(orvalo | WalkSizes(3), 0, t.Dbf));
    }
    {
        TWalkTable t = OrvaloWalk(100);
        t.SayRecords(12);
        t.CutIn(83);
        seeds.Add("walk", "orvalo-cut-in-record", WalkInput(orvalo | WalkSizes(0), 0, t.Dbf));
    }
    {
        TWalkTable t = OrvaloWalk(50);
        OverflowAt(t, 38);
        seeds.Add("walk", "orvalo-overflow", WalkInput(orvalo | WalkSizes(1), 0, t.Dbf));
        // An end mark before it, and reads short after it: neither may let it be formatted.
        t.EndMarkAt(30);
        seeds.Add("walk", "orvalo-end-mark-then-overflow",
                  WalkInput(orvalo | WalkSizes(0), 0, t.Dbf));
    }
    {
        TWalkTable t = OrvaloWalk(64);
        OverflowAt(t, 50);
        seeds.Add("walk", "orvalo-short-reads-then-overflow",
                  WalkInput(orvalo | WalkSizes(2) | kShortReads, 41, t.Dbf));
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz-seeds OUTDIR REAL-FIXTURES-DIR\n");
        return 2;
    }
    TSeeds seeds{argv[1]};
    std::filesystem::create_directories(seeds.Dir / "table");
    std::filesystem::create_directories(seeds.Dir / "memo");
    std::filesystem::create_directories(seeds.Dir / "walk");
    TableSeeds(seeds, argv[2]);
    MemoSeeds(seeds);
    WalkSeeds(seeds);
    std::printf("%d seeds written\n", seeds.Count);
    return 0;
}
