// The shop table generators: reproducible files equal to the committed samples, tables that
// read back field by field and memo by memo, and memo texts of the shape the benchmark needs.
#include "dbase/work_area.h"
#include "tablegen/shop_tables.h"
#include "temp_dir.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace merk::tablegen {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t SampleRecords = 36;
const char* const SampleFiles[] = {"DBF001.DBF", "DBF001.DBT", "DBF002.DBF", "DBF002.DBT",
                                   "ORVALO.DBF"};

using test::ReadFile;
using test::TTempDir;

// The three tables as gen-samples writes them.
void WriteSamples(const TTempDir& Dir, std::uint32_t Records, std::uint64_t Seed) {
    ASSERT_TRUE(WriteMerkatoTable(Dir / "DBF001", Dbase3Style(), Records, Seed));
    ASSERT_TRUE(WriteMerkatoTable(Dir / "DBF002", Dbase4Style(), Records, Seed));
    ASSERT_TRUE(WriteOrvaloTable(Dir / "ORVALO", Records, Seed));
}

TEST(ShopTables, CommittedSamplesAreTheGeneratorsOutput) {
    TTempDir Dir;
    WriteSamples(Dir, SampleRecords, 1);
    for (const char* Name : SampleFiles) {
        const std::string Made = ReadFile(Dir / Name);
        ASSERT_FALSE(Made.empty()) << Name;
        EXPECT_TRUE(Made == ReadFile(std::string(MERK_SAMPLES) + "/" + Name))
            << Name << " differs from the generator's output: rerun gen-samples samples";
    }
}

TEST(ShopTables, SameSeedSameFilesOtherSeedOtherRecords) {
    TTempDir A, B, C;
    WriteSamples(A, 30, 7);
    WriteSamples(B, 30, 7);
    WriteSamples(C, 30, 8);
    for (const char* Name : SampleFiles) {
        EXPECT_TRUE(ReadFile(A / Name) == ReadFile(B / Name)) << Name;
        EXPECT_FALSE(ReadFile(A / Name) == ReadFile(C / Name)) << Name;
    }
}

// The text a field holds in the record: values of "C", "D" and "L" fields left-aligned,
// the others right-aligned, blank-filled.
std::string Stored(const TGenField& F, const std::string& Value) {
    const std::string Fill(F.Length - Value.size(), ' ');
    return F.Type == 'C' || F.Type == 'D' || F.Type == 'L' ? Value + Fill : Fill + Value;
}

// Everything but blanks and line ends: what wrapping and joining at soft returns must keep.
std::string Printable(const std::string& Text) {
    std::string Out;
    for (char C : Text)
        if (C != ' ' && C != '\r' && C != '\n' && C != '\x8D') Out += C;
    return Out;
}

// The value record `R` of the Merkato layout holds for field `Name`.
const std::string& MerkatoValue(const TShopRecord& R, std::string_view Name) {
    static const TGenTable Layout = MerkatoTable(0x83);
    const auto It = std::find_if(Layout.Fields.begin(), Layout.Fields.end(),
                                 [Name](const TGenField& F) { return F.Name == Name; });
    return R.Values.at(static_cast<std::size_t>(It - Layout.Fields.begin()));
}

double Number(const std::string& Text) {
    double V = 0;
    std::from_chars(Text.data(), Text.data() + Text.size(), V);
    return V;
}

struct TReadBackCase {
    const char* Name;
    TGenTable Table;
    std::function<TShopRecord(std::uint64_t)> Record;
    bool SomeDeleted;
};

TEST(ShopTables, TablesReadBackThroughTheWorkAreas) {
    constexpr std::uint32_t Records = 60;
    TTempDir Dir;
    WriteSamples(Dir, Records, 3);
    const TReadBackCase Cases[] = {
        {"DBF001", MerkatoTable(0x83),
         [](std::uint64_t I) { return MerkatoRecord(Dbase3Style(), 3, I); }, false},
        {"DBF002", MerkatoTable(0x8B),
         [](std::uint64_t I) { return MerkatoRecord(Dbase4Style(), 3, I); }, true},
        {"ORVALO", OrvaloTable(), [](std::uint64_t I) { return OrvaloRecord(3, I); }, true},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        AreaSelect(1);
        AreaUse(Dir / Case.Name);
        AreaGoTop();
        std::uint32_t Count = 0;
        bool AnyDeleted = false;
        bool AnyMemoLines = false;
        for (; !AreaEof(); AreaSkip(1), ++Count) {
            ASSERT_LT(Count, Records);
            const TShopRecord R = Case.Record(Count);
            EXPECT_EQ(AreaTable(1)->Deleted, R.Deleted) << "record " << Count + 1;
            AnyDeleted = AnyDeleted || R.Deleted;
            for (std::size_t F = 0; F < Case.Table.Fields.size(); ++F) {
                const TGenField& Field = Case.Table.Fields[F];
                if (Field.Type == 'M') {
                    AreaLoadMemo(Field.Name);
                    std::string Lines;
                    for (std::uint16_t L = 1; L <= AreaMemoLineCount(); ++L) {
                        const std::string Line = AreaMemoLine(L);
                        EXPECT_LE(Line.size(), 71u) << "record " << Count + 1;
                        Lines += Line;
                    }
                    AnyMemoLines = AnyMemoLines || !Lines.empty();
                    EXPECT_EQ(Printable(Lines), Printable(R.Memo)) << "record " << Count + 1;
                    continue;
                }
                ASSERT_LE(R.Values[F].size(), Field.Length) << Field.Name << " too long";
                EXPECT_EQ(AreaFieldString(Field.Name), Stored(Field, R.Values[F]))
                    << "record " << Count + 1 << ", " << Field.Name;
                if (Field.Type == 'N') {
                    EXPECT_EQ(AreaFieldNumber(Field.Name), Number(R.Values[F]))
                        << "record " << Count + 1 << ", " << Field.Name;
                }
            }
        }
        EXPECT_EQ(Count, Records);
        EXPECT_EQ(AnyDeleted, Case.SomeDeleted);
        EXPECT_EQ(AnyMemoLines, std::string(Case.Name) != "ORVALO");
        AreaCloseAll();
    }
}

// The benchmark's claims about its tables: memo texts of about 1.4 KB on average with
// paragraphs, lines the reader must wrap, words it must cut, soft returns, texts without a
// final line end, and records without memo; uniform rates in DBF001 and mixed ones in DBF002.
TEST(ShopTables, MemoTextsAndRatesHaveTheIntendedShape) {
    constexpr std::uint64_t Records = 2000;
    std::size_t Total = 0;
    int Soft = 0, LongLine = 0, LongWord = 0, NoFinalEnd = 0, Empty = 0;
    for (std::uint64_t I = 0; I < Records; ++I) {
        const std::string M = MerkatoRecord(Dbase3Style(), 1, I).Memo;
        Total += M.size();
        Empty += M.empty();
        Soft += M.find("\x8D\n") != std::string::npos;
        NoFinalEnd += !M.empty() && !M.ends_with("\r\n");
        std::size_t Line = 0, Word = 0, MaxLine = 0, MaxWord = 0;
        for (char C : M) {
            const bool End = C == '\r' || C == '\n' || C == '\x8D';
            Line = End ? 0 : Line + 1;
            Word = End || C == ' ' || C == '-' ? 0 : Word + 1;
            MaxLine = std::max(MaxLine, Line);
            MaxWord = std::max(MaxWord, Word);
        }
        LongLine += MaxLine > 78;
        LongWord += MaxWord > 78;
    }
    const double Average = static_cast<double>(Total) / Records;
    EXPECT_GT(Average, 1300);
    EXPECT_LT(Average, 1500);
    for (int Count : {Soft, LongLine, LongWord, NoFinalEnd, Empty}) {
        EXPECT_GT(Count, 0);
        EXPECT_LT(Count, static_cast<int>(Records));
    }

    std::vector<std::string> Tax3, Tax4, Warranty3, Warranty4;
    for (std::uint64_t I = 0; I < 100; ++I) {
        const TShopRecord R3 = MerkatoRecord(Dbase3Style(), 1, I);
        const TShopRecord R4 = MerkatoRecord(Dbase4Style(), 1, I);
        Tax3.push_back(MerkatoValue(R3, "TAX"));
        Tax4.push_back(MerkatoValue(R4, "TAX"));
        Warranty3.push_back(MerkatoValue(R3, "WARRANTY"));
        Warranty4.push_back(MerkatoValue(R4, "WARRANTY"));
    }
    const auto Distinct = [](std::vector<std::string> V) {
        std::sort(V.begin(), V.end());
        return std::unique(V.begin(), V.end()) - V.begin();
    };
    EXPECT_EQ(Distinct(Tax3), 1);
    EXPECT_EQ(Tax3[0], "15.00");
    EXPECT_EQ(Distinct(Warranty3), 1);
    EXPECT_EQ(Warranty3[0], "-1");
    EXPECT_GT(Distinct(Tax4), 2);
    EXPECT_GT(Distinct(Warranty4), 2);
}

} // namespace
} // namespace merk::tablegen
