// Fixtures of the work-area tests: files in a temporary directory, an index in memory.
#pragma once

#include "dbase/index_keys.h"
#include "dbase/indexed_table.h"
#include "dbase/work_area.h"
#include "platform/little_endian.h"
#include "tablegen/table_gen.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace merk::test {

inline std::vector<std::uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// Builds a memo file block by block; each Add returns the memo's first block.
class TDbtBuilder {
  public:
    explicit TDbtBuilder(bool dBase4) : Dbase4(dBase4), Data(512, 0) {}

    std::int32_t Add(std::string_view text) {
        const auto block = static_cast<std::int32_t>(Data.size() / 512);
        std::vector<std::uint8_t> memo;
        if (Dbase4) {
            memo = {0xFF, 0xFF, 8, 0, 0, 0, 0, 0};
            PutLE32(&memo[4], static_cast<std::uint32_t>(text.size() + 8));
            memo.insert(memo.end(), text.begin(), text.end());
        } else {
            memo = Bytes(text);
            memo.insert(memo.end(), {0x1A, 0x1A});
        }
        memo.resize((memo.size() + 511) / 512 * 512, 0);
        Data.insert(Data.end(), memo.begin(), memo.end());
        return block;
    }

    // Block 0 as the layout wants it: the next free block, or the head of an empty free list.
    std::vector<std::uint8_t> Finish() {
        PutLE32(&Data[0], static_cast<std::uint32_t>(Data.size() / 512));
        return Data;
    }

    bool Dbase4;
    std::vector<std::uint8_t> Data;
};

inline std::string Block(std::int32_t block) {
    return std::to_string(block);
}

// Writes `name`.DBF (and `name`.DBT when `dbt` is not empty) into `dir`; returns the table's
// name without extension, as the tables are opened.
inline std::string WriteTable(const TTempDir& dir, const std::string& name,
                              const tablegen::TGenTable& table,
                              const std::vector<tablegen::TGenRecord>& records,
                              const std::vector<std::uint8_t>& dbt = {},
                              const std::vector<bool>& deleted = {}) {
    std::vector<std::uint8_t> bytes = tablegen::HeaderBytes(table, records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        tablegen::AppendRecordBytes(bytes, table, records[i], i < deleted.size() && deleted[i]);
    bytes.push_back(0x1A);
    EXPECT_TRUE(tablegen::WriteFile(dir / (name + ".DBF"), bytes));
    if (!dbt.empty()) {
        EXPECT_TRUE(tablegen::WriteFile(dir / (name + ".DBT"), dbt));
    }
    return dir / name;
}

// A table of `count` records with one character field N holding the record's number.
inline std::string WriteNumbered(const TTempDir& dir, const std::string& name, int count,
                                 const std::vector<bool>& deleted = {}) {
    tablegen::TGenTable table;
    table.Fields = {{"N", 'C', 6, 0}};
    std::vector<tablegen::TGenRecord> records;
    for (int i = 1; i <= count; ++i)
        records.push_back({std::to_string(i)});
    return WriteTable(dir, name, table, records, {}, deleted);
}

// An index held in memory: keys in order, each with its record numbers in the order they
// were added. Find stops at the first entry not below the key.
class TMapIndex : public TIndex {
  public:
    using TIndex::TIndex;

    std::int32_t Find(const std::string& key) override {
        Pos = Entries.lower_bound({key, 0});
        Eof = Pos == Entries.end();
        Bof = false;
        return !Eof && Pos->first == key ? Pos->second : 0;
    }

    std::int32_t Move(std::int32_t code) override {
        Eof = Bof = false;
        if (Entries.empty()) {
            Eof = Bof = true;
            return 0;
        }
        switch (code) {
        case mvFirst:
            Pos = Entries.begin();
            break;
        case mvLast:
            Pos = std::prev(Entries.end());
            break;
        case mvNext:
            if (Pos != Entries.end()) ++Pos;
            if (Pos == Entries.end()) {
                Eof = true;
                return 0;
            }
            break;
        case mvPrev:
            if (Pos == Entries.begin()) {
                Bof = true;
                return 0;
            }
            --Pos;
            break;
        case mvFound:
            if (Pos == Entries.end()) {
                Eof = true;
                return 0;
            }
            break;
        default:
            return 0;
        }
        return Pos->second;
    }

    void UpdateKey(std::int32_t recNo, const std::string& key, bool isNew) override {
        Updates.push_back({recNo, key, isNew});
        if (!isNew) {
            for (auto it = Entries.begin(); it != Entries.end(); ++it) {
                if (it->second == recNo) {
                    Entries.erase(it);
                    break;
                }
            }
        }
        Entries.insert({key, recNo});
        Pos = Entries.end();
    }

    // Fills the index from every record of its table.
    void Build() {
        auto& table = Owner;
        for (std::int32_t r = 1; r <= table.RecCount; ++r) {
            table.TDbfTable::GoTo(r);
            Entries.insert({table.KeyValue(KeyDesc), r});
        }
        Pos = Entries.end();
    }

    struct TUpdate {
        std::int32_t RecNo;
        std::string Key;
        bool IsNew;
        bool operator==(const TUpdate&) const = default;
    };

    std::set<std::pair<std::string, std::int32_t>> Entries;
    std::set<std::pair<std::string, std::int32_t>>::iterator Pos = Entries.end();
    std::vector<TUpdate> Updates;
};

// Gives the table an index on `expr` as its current index, filled from its records.
inline TMapIndex& AttachIndex(TIndexedTable& table, const std::string& expr, int slot = 1) {
    TKeyDesc desc;
    table.CompileKey(expr, desc);
    auto index = std::make_unique<TMapIndex>(table, desc);
    TMapIndex& ref = *index;
    table.IndexSlot(slot) = std::move(index);
    table.CurrentIndex = &ref;
    table.IndexOrder = static_cast<std::int16_t>(slot);
    ref.Build();
    return ref;
}

// Records every error the work-area tables report, and returns, as a replaced area error
// handler may; the default handler is back when the object goes.
class TRecordedErrors {
  public:
    TRecordedErrors() {
        Errors().clear();
        AreaErrorHandler = [](std::uint16_t code, std::uint16_t where) {
            Errors().push_back({code, where});
        };
    }
    ~TRecordedErrors() { AreaErrorHandler = DefaultAreaErrorHandler; }
    TRecordedErrors(const TRecordedErrors&) = delete;
    TRecordedErrors& operator=(const TRecordedErrors&) = delete;

    static std::vector<std::pair<int, int>>& Errors() {
        static std::vector<std::pair<int, int>> errors;
        return errors;
    }
};

// Every area empty and area 1 current again after a test.
class TAreaTest : public ::testing::Test {
  protected:
    void SetUp() override { InitAreasForTest(); }
    void TearDown() override { InitAreasForTest(); }

    static void InitAreasForTest() {
        AreaCloseAll();
        CurrentArea = 1;
    }

    TTempDir Dir;
};

} // namespace merk::test
