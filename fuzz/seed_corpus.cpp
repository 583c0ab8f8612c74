// fuzz-seeds: writes the seed inputs of both fuzz targets (fuzz-seeds DIR REAL writes
// DIR/table and DIR/memo, REAL being the directory of the real tables): small tables of every
// version byte with memo files of both layouts, the real tables cut to a few records, and damaged
// variants of them.
#include "platform/little_endian.h"
#include "tablegen/memo_gen.h"
#include "tablegen/table_gen.h"

#include <cstdint>
#include <cstdio>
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

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz-seeds OUTDIR REAL-FIXTURES-DIR\n");
        return 2;
    }
    TSeeds seeds{argv[1]};
    std::filesystem::create_directories(seeds.Dir / "table");
    std::filesystem::create_directories(seeds.Dir / "memo");
    TableSeeds(seeds, argv[2]);
    MemoSeeds(seeds);
    std::printf("%d seeds written\n", seeds.Count);
    return 0;
}
