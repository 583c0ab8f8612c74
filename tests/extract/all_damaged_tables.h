// Every damaged table of the tests as files, with a few that are only damaged for the
// converters: what the check and the salvage are held to the conversion on.
#pragma once

#include "damaged_tables.h"
#include "tablegen/table_gen.h"
#include "test_files.h"

#include <filesystem>
#include <string>
#include <vector>

namespace merk::test {

// A table's files as bytes ("-": no memo file), and which converter takes it.
struct TTableFiles {
    std::string Name;
    std::vector<std::uint8_t> Dbf;
    std::string Dbt = "-";
};

inline std::string Text(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Every damaged table of the tests, with a few that are only damaged for the converters.
inline std::vector<TTableFiles> AllDamagedTables() {
    std::vector<TTableFiles> all;
    for (const TDamagedHeaderCase& c : kDamagedHeaderCases) {
        TBytes bytes = tablegen::BuildDbf(SmallTable(), kSmallRecords);
        c.Damage(bytes);
        all.push_back({std::string("header: ") + c.What, bytes});
    }
    all.push_back({"a table of other fields", tablegen::BuildDbf(SmallTable(), kSmallRecords)});
    for (const TMemoHeaderCase& c : kMemoHeaderCases) {
        const TMerkatoMemoCase table{"", 0x8B, 'M', "", 0, ""};
        all.push_back(
            {std::string("memo header: ") + c.Name, MerkatoMemoTable(table), MemoHeaderImage(c)});
    }
    for (const auto& [bytes, fails] : kCutBlockCases) {
        const TMerkatoMemoCase table{"", 0x8B, 'M', "", 0, ""};
        all.push_back({"memo block cut after " + std::to_string(bytes.size()) + " bytes" +
                           (fails ? ", damaged" : ""),
                       MerkatoMemoTable(table), Block(Le32(2)) + bytes});
    }
    for (const TMerkatoMemoCase& c : MerkatoMemoCases())
        all.push_back({std::string("memo: ") + c.Name, MerkatoMemoTable(c), c.Memo});
    for (const TMerkatoLayoutCase& c : MerkatoLayoutCases()) {
        std::vector<int> blocks;
        all.push_back(
            {std::string("layout: ") + c.What,
             tablegen::BuildDbf(c.Layout, {tablegen::TGenRecord(c.Layout.Fields.size(), "1")}),
             Text(MemoFileIII({"text"}, blocks))});
    }
    for (const TNotFiniteCase& c : kNotFiniteCases)
        all.push_back({std::string("not finite: ") + c.Cost, NotFiniteTable(c)});
    for (const TToleratedCase& c : ToleratedCases())
        all.push_back({std::string("tolerated: ") + c.Name, c.Dbf, c.Dbt});
    // The real tables: good tables, of other fields than the converters need.
    for (const char* name : {"dbase_03", "dbase_83"}) {
        const std::string base = std::string(MERK_REAL_FIXTURES) + "/" + name;
        const std::string dbf = ReadFile(base + ".dbf");
        const std::string dbt =
            std::filesystem::exists(base + ".dbt") ? ReadFile(base + ".dbt") : "-";
        all.push_back({std::string("real: ") + name, {dbf.begin(), dbf.end()}, dbt});
    }
    return all;
}

} // namespace merk::test
