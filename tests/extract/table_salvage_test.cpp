// The salvage of a damaged table, held to the conversion itself: a salvaged output is the
// conversion of the same table with what was lost taken out of it by hand.
#include "all_damaged_tables.h"
#include "conversion_fixture.h"
#include "damaged_tables.h"
#include "extract/converters.h"
#include "extract/table_salvage.h"
#include "platform/little_endian.h"
#include "run_outcome.h"
#include "tablegen/shop_tables.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace merk {
namespace {

namespace fs = std::filesystem;

// A table's files as bytes ("" for no memo file).
struct TFiles {
    std::string Dbf;
    std::string Dbt;
};

// Where field `name` lies in each record of `dbf`.
struct TSpan {
    std::size_t Offset = 0;
    std::size_t Length = 0;
};
TSpan FieldOf(const std::string& dbf, std::string_view name) {
    std::size_t offset = 1;
    for (std::size_t at = 32; at + 32 <= dbf.size() && dbf[at] != 0x0D; at += 32) {
        const std::string field(dbf.data() + at, strnlen(dbf.data() + at, 11));
        const auto length = static_cast<std::uint8_t>(dbf[at + 16]);
        if (field == name) return {offset, length};
        offset += length;
    }
    ADD_FAILURE() << "no field " << name;
    return {};
}

std::size_t RecordStart(const std::string& dbf, std::int32_t recNo) {
    const auto* b = reinterpret_cast<const std::uint8_t*>(dbf.data());
    return GetLE16(b + 8) + std::size_t(recNo - 1) * GetLE16(b + 10);
}

std::string FieldText(const std::string& dbf, std::int32_t recNo, std::string_view name) {
    const TSpan f = FieldOf(dbf, name);
    return dbf.substr(RecordStart(dbf, recNo) + f.Offset, f.Length);
}

// Sets a field's text, left-aligned, or right-aligned as a number field holds a number.
void SetField(std::string& dbf, std::int32_t recNo, std::string_view name, std::string text,
              bool number = false) {
    const TSpan f = FieldOf(dbf, name);
    if (number && text.size() < f.Length) text.insert(0, f.Length - text.size(), ' ');
    text.resize(f.Length, ' ');
    dbf.replace(RecordStart(dbf, recNo) + f.Offset, f.Length, text);
}

// The table without record `recNo`, its header counting one record less.
std::string WithoutRecord(std::string dbf, std::int32_t recNo) {
    auto* b = reinterpret_cast<std::uint8_t*>(dbf.data());
    const std::uint16_t length = GetLE16(b + 10);
    PutLE32(b + 4, GetLE32(b + 4) - 1);
    dbf.erase(RecordStart(dbf, recNo), length);
    return dbf;
}

struct TLines final : TSalvageReport {
    void Line(std::string_view text) override { All.emplace_back(text); }
    void Refused(const TProblem& problem, std::string_view) override {
        Refusals.push_back(problem);
    }
    std::vector<std::string> All;
    std::vector<TProblem> Refusals;
};

struct TSalvaged {
    TSalvageCounts Counts;
    TLines Lines;
    std::string Output; // the .CVT, "-" when there is none
};

class TableSalvage : public test::TConversionTest {
  protected:
    TableSalvage() : TConversionTest("merk_salvage") {}

    std::string Write(const TFiles& t, const std::string& name) {
        const fs::path base = root_ / "shop" / name;
        fs::create_directories(base.parent_path());
        std::ofstream(base.string() + ".DBF", std::ios::binary) << t.Dbf;
        fs::remove(base.string() + ".DBT");
        if (!t.Dbt.empty()) std::ofstream(base.string() + ".DBT", std::ios::binary) << t.Dbt;
        return base.string() + ".DBF";
    }

    std::string Output(const std::string& name) {
        const fs::path out = root_ / "out" / (name + ".CVT");
        return fs::exists(out) ? test::ReadFile(out) : std::string("-");
    }

    // The conversion's output of `t`, on one thread.
    std::string Converted(const TFiles& t, const std::string& name, bool orvalo) {
        const std::string path = Write(t, name);
        fs::remove(root_ / "out" / (name + ".CVT"));
        SetConversionJobs(1);
        const test::TRunOutcome out = test::RunAsProgram(
            [&] { orvalo ? ExtractOrvalo(path) : ExtractMerkato(path); }, [] { InitWorkAreas(); });
        EXPECT_FALSE(out.Ended) << out.Detail;
        return Output(name);
    }

    TSalvaged Salvaged(const TFiles& t, const std::string& name, bool orvalo, int jobs,
                       bool small) {
        const std::string path = Write(t, name);
        fs::remove(root_ / "out" / (name + ".CVT"));
        SetConversionJobs(jobs);
        SetWalkSizes(small ? test::SmallSizes() : TWalkSizes{});
        TSalvaged s;
        const test::TRunOutcome out = test::RunAsProgram(
            [&] {
                s.Counts =
                    SalvageAs(orvalo ? kOrvaloConversion : kMerkatoConversion, path, s.Lines);
            },
            [] { InitWorkAreas(); });
        EXPECT_FALSE(out.Ended) << out.Detail;
        SetWalkSizes({});
        s.Output = Output(name);
        return s;
    }

    // Salvaged on one thread and on helpers in small shares: the same in every way. Returns
    // the one-thread salvage.
    TSalvaged SalvagedEveryWay(const TFiles& t, const std::string& name, bool orvalo) {
        const TSalvaged one = Salvaged(t, name, orvalo, 1, false);
        for (const int jobs : {1, 4}) {
            const TSalvaged many = Salvaged(t, name, orvalo, jobs, true);
            EXPECT_EQ(many.Lines.All, one.Lines.All) << jobs << " jobs";
            EXPECT_TRUE(many.Output == one.Output) << jobs << " jobs: outputs differ";
            EXPECT_EQ(many.Counts.MemosEmptied, one.Counts.MemosEmptied);
            EXPECT_EQ(many.Counts.LeftOut, one.Counts.LeftOut);
            EXPECT_EQ(many.Counts.Refused, one.Counts.Refused);
        }
        return one;
    }

    // A Merkato table of dBASE IV memos, 300 records, some deleted, rates per record.
    TFiles Merkato() {
        const std::string base = (root_ / "gen" / "DBF002").string();
        fs::create_directories(root_ / "gen");
        EXPECT_TRUE(tablegen::WriteMerkatoTable(base, tablegen::Dbase4Style(), 300, 11));
        return {test::ReadFile(base + ".DBF"), test::ReadFile(base + ".DBT")};
    }

    TFiles Orvalo() {
        const std::string base = (root_ / "gen" / "ORVALO").string();
        fs::create_directories(root_ / "gen");
        EXPECT_TRUE(tablegen::WriteOrvaloTable(base, 300, 11));
        return {test::ReadFile(base + ".DBF"), ""};
    }
};

// A valid table, and one with damage the conversion works around: the conversion's bytes,
// nothing lost, the notices listed.
TEST_F(TableSalvage, WhatTheConversionWorksAroundIsNoLoss) {
    TFiles t = Merkato();
    const std::string path = (root_ / "shop" / "DBF002.DBF").string();
    const TSalvaged valid = SalvagedEveryWay(t, "DBF002", false);
    EXPECT_TRUE(valid.Output == Converted(t, "DBF002", false));
    EXPECT_FALSE(valid.Counts.Lost());
    EXPECT_EQ(valid.Lines.All,
              std::vector<std::string>{path + ": 300 records converted, 0 memos left empty, 0 "
                                              "records left out"});
    // An end mark at record 290 and a header that says 5 records.
    t.Dbf[RecordStart(t.Dbf, 290)] = 0x1A;
    PutLE32(reinterpret_cast<std::uint8_t*>(t.Dbf.data()) + 4, 5);
    const TSalvaged tolerated = SalvagedEveryWay(t, "DBF002", false);
    EXPECT_TRUE(tolerated.Output == Converted(t, "DBF002", false));
    EXPECT_FALSE(tolerated.Counts.Lost());
    ASSERT_EQ(tolerated.Lines.All.size(), 3u);
    EXPECT_TRUE(tolerated.Lines.All[0].ends_with("(notice)")) << tolerated.Lines.All[0];
    EXPECT_TRUE(tolerated.Lines.All[1].ends_with("(notice)")) << tolerated.Lines.All[1];
}

// A memo that fails to read, late in the table and at its first record: the record is
// written as with an empty memo field.
TEST_F(TableSalvage, AMemoThatFailsToReadIsLeftEmpty) {
    const TFiles whole = Merkato();
    const std::string dbt = (root_ / "shop" / "DBF002.DBT").string();
    // The first record with a memo (read from the table, as the first is), and a late one.
    const auto withMemo = [&](std::int32_t from) {
        while (FieldText(whole.Dbf, from, "ARTICLE").find_first_not_of(' ') == std::string::npos)
            ++from;
        return from;
    };
    for (const std::int32_t recNo : {withMemo(250), withMemo(1)}) {
        SCOPED_TRACE(recNo);
        TFiles t = whole;
        const std::string number = FieldText(t.Dbf, recNo, "ARTICLE");
        const int block = std::stoi(number);
        ASSERT_GT(block, 0);
        t.Dbt.replace(std::size_t(block) * 512, 2, "\0\0", 2);
        const TSalvaged s = SalvagedEveryWay(t, "DBF002", false);
        TFiles blanked = whole;
        SetField(blanked.Dbf, recNo, "ARTICLE", "");
        EXPECT_TRUE(s.Output == Converted(blanked, "DBF002", false));
        EXPECT_EQ(s.Counts.MemosEmptied, 1);
        EXPECT_EQ(s.Counts.LeftOut, 0);
        EXPECT_TRUE(s.Counts.Lost());
        ASSERT_EQ(s.Lines.All.size(), 2u);
        EXPECT_EQ(s.Lines.All[0],
                  dbt + ": record " + std::to_string(recNo) + ", field ARTICLE, block " +
                      std::to_string(block) +
                      ": no memo signature 0xFF 0xFF: a damaged block, or no dBASE IV memo "
                      "file (table version 0x8B) (run-time error 1005); salvaged: memo text "
                      "left empty");
        EXPECT_TRUE(s.Lines.All[1].ends_with(": 300 records converted, 1 memo left empty, 0 "
                                             "records left out"))
            << s.Lines.All[1];
    }
}

// A record that cannot be written, late and first: left out, and the header block is the
// whole table's.
TEST_F(TableSalvage, ARecordThatCannotBeWrittenIsLeftOut) {
    const TFiles whole = Orvalo();
    for (const std::int32_t recNo : {260, 1}) {
        SCOPED_TRACE(recNo);
        TFiles t = whole;
        // A sale price of cost and markup beyond the largest number.
        SetField(t.Dbf, recNo, "MARKUP", "0.5", true);
        SetField(t.Dbf, recNo, "COST", "1.7E308", true);
        const TSalvaged s = SalvagedEveryWay(t, "ORVALO", true);
        EXPECT_EQ(s.Counts.LeftOut, 1);
        EXPECT_EQ(s.Counts.Converted, 299);
        EXPECT_TRUE(s.Output == Converted({WithoutRecord(t.Dbf, recNo), ""}, "ORVALO", true));
        ASSERT_EQ(s.Lines.All.size(), 2u) << testing::PrintToString(s.Lines.All);
        EXPECT_TRUE(s.Lines.All[0].ends_with("(run-time error 205); salvaged: record left out"))
            << s.Lines.All[0];
    }
}

// No memo file: every memo is empty, said once for the file.
TEST_F(TableSalvage, ALostMemoFileLeavesEveryMemoEmpty) {
    const TFiles whole = Merkato();
    TFiles blanked = whole;
    int memos = 0;
    for (std::int32_t r = 1; r <= 300; ++r) {
        if (FieldText(whole.Dbf, r, "ARTICLE").find_first_not_of(' ') == std::string::npos)
            continue;
        ++memos;
        SetField(blanked.Dbf, r, "ARTICLE", "");
    }
    // The conversion needs a memo file to open: one of its header block alone.
    blanked.Dbt = whole.Dbt.substr(0, 512);
    const std::string reference = Converted(blanked, "DBF002", false);
    const TSalvaged s = SalvagedEveryWay({whole.Dbf, ""}, "DBF002", false);
    EXPECT_TRUE(s.Output == reference);
    EXPECT_TRUE(s.Counts.MemoFileLost);
    EXPECT_EQ(s.Counts.MemosEmptied, memos);
    const std::string dbt = (root_ / "shop" / "DBF002.DBT").string();
    ASSERT_EQ(s.Lines.All.size(), 2u);
    EXPECT_EQ(s.Lines.All[0],
              dbt + ": file not found (run-time error 2); salvaged: every memo text left empty");
}

// What cannot be salvaged is refused as the conversion refuses it, and nothing is written.
TEST_F(TableSalvage, WhatCannotBeSalvagedIsRefused) {
    TFiles header = Merkato();
    PutLE16(reinterpret_cast<std::uint8_t*>(header.Dbf.data()) + 10, 0);
    TFiles version = Merkato();
    version.Dbf[0] = 0x30;
    const struct {
        const char* Name;
        TFiles Files;
        bool Orvalo;
        int Code;
    } cases[] = {
        {"record length 0", header, false, 1007},
        {"version not read", version, false, 1001},
        {"an Orvalo table as Merkato", Orvalo(), false, 1003},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::ofstream(root_ / "out" / "DBF002.CVT") << "earlier";
        const std::string path = Write(c.Files, "DBF002");
        TSalvaged s;
        const test::TRunOutcome out =
            test::RunAsProgram([&] { s.Counts = SalvageAs(kMerkatoConversion, path, s.Lines); },
                               [] { InitWorkAreas(); });
        EXPECT_FALSE(out.Ended) << out.Detail;
        EXPECT_TRUE(s.Counts.Refused);
        EXPECT_TRUE(s.Lines.All.empty()) << testing::PrintToString(s.Lines.All);
        ASSERT_EQ(s.Lines.Refusals.size(), 1u);
        EXPECT_EQ(s.Lines.Refusals[0].Code, c.Code);
        EXPECT_EQ(test::ReadFile(root_ / "out" / "DBF002.CVT"), "earlier");
        EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "out"), {}), 1);
    }
}

// Every damaged table of the tests, with either converter: the salvage is the same with 1 and
// 4 jobs; where the conversion succeeds it is the conversion, nothing lost; where it fails,
// the salvage either refuses the table with the conversion's code or converts it with losses.
TEST_F(TableSalvage, EveryDamagedTableOfTheTestsAgainstItsConversion) {
    for (const test::TTableFiles& t : test::AllDamagedTables()) {
        for (const bool orvalo : {false, true}) {
            SCOPED_TRACE(t.Name + (orvalo ? " (Orvalo)" : " (Merkato)"));
            const std::string name = orvalo ? "ORVALO" : "DBF001";
            const TFiles files{test::Text(t.Dbf), t.Dbt == "-" ? "" : t.Dbt};
            const std::string path = Write(files, name);
            fs::remove(root_ / "out" / (name + ".CVT"));
            SetConversionJobs(1);
            const test::TRunOutcome conv =
                test::RunAsProgram([&] { orvalo ? ExtractOrvalo(path) : ExtractMerkato(path); },
                                   [] { InitWorkAreas(); });
            const std::string converted = Output(name);
            const TSalvaged s = SalvagedEveryWay(files, name, orvalo);
            if (!conv.Ended) {
                EXPECT_FALSE(s.Counts.Refused);
                EXPECT_FALSE(s.Counts.Lost());
                EXPECT_TRUE(s.Output == converted);
                continue;
            }
            EXPECT_TRUE(s.Counts.Refused || s.Counts.Lost()) << conv.Detail;
            if (s.Counts.Refused) {
                ASSERT_EQ(s.Lines.Refusals.size(), 1u);
                // The conversion's code, unless it failed first on what a salvage goes past
                // (a memo file that is not there) and the refusal came after it.
                if (s.Lines.Refusals[0].Code != conv.Code) {
                    EXPECT_TRUE(s.Counts.MemoFileLost) << conv.Detail;
                }
                EXPECT_EQ(s.Output, "-");
            } else {
                EXPECT_NE(s.Output, "-") << conv.Detail;
            }
        }
    }
}

} // namespace
} // namespace merk
