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

// Checks the shop table generators in three ways: the files they write are compared byte for byte
// with the committed samples and across seeds, the tables are read back through the work areas,
// and the generated records are measured without any file. Reading back relies on a record
// depending only on style, seed and index, so that the expected one can be generated again during
// the walk. The work areas keep their state between calls, so each table is selected, opened,
// walked and closed before the next.
constexpr std::uint32_t kSampleRecords = 36;
const char* const kSampleFiles[] = {"DBF001.DBF",        "DBF001.DBT", "DBF002.DBF",
                                    "DBF002.DBT",        "ORVALO.DBF", "damaged/DBF002.DBF",
                                    "damaged/DBF002.DBT"};

using test::ReadFile;
using test::TTempDir;

// The three tables and the damaged one as gen-samples writes them.
void WriteSamples(const TTempDir& dir, std::uint32_t records, std::uint64_t seed) {
    // A failed assertion here ends this function only; the calling test goes on with whatever
    // files were written by then.
    ASSERT_TRUE(WriteMerkatoTable(dir / "DBF001", Dbase3Style(), records, seed));
    ASSERT_TRUE(WriteMerkatoTable(dir / "DBF002", Dbase4Style(), records, seed));
    ASSERT_TRUE(WriteOrvaloTable(dir / "ORVALO", records, seed));
    // The damaged table has the same base name as the good one, so a directory of its own keeps it
    // from overwriting that one.
    fs::create_directories(dir.Path / "damaged");
    ASSERT_TRUE(WriteDamagedMerkatoTable(dir / "damaged/DBF002", records, seed, 6));
}

TEST(ShopTables, CommittedSamplesAreTheGeneratorsOutput) {
    TTempDir dir;
    WriteSamples(dir, kSampleRecords, 1);
    for (const char* name : kSampleFiles) {
        const std::string made = ReadFile(dir / name);
        // ReadFile gives an empty string for a file it cannot read, so without this check two
        // missing files would pass as equal.
        ASSERT_FALSE(made.empty()) << name;
        // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both binary files on a
        // mismatch.
        EXPECT_TRUE(made == ReadFile(std::string(MERK_SAMPLES) + "/" + name))
            << name << " differs from the generator's output: rerun gen-samples samples";
    }
}

TEST(ShopTables, SameSeedSameFilesOtherSeedOtherRecords) {
    TTempDir a, b, c;
    WriteSamples(a, 30, 7);
    WriteSamples(b, 30, 7);
    WriteSamples(c, 30, 8);
    for (const char* name : kSampleFiles) {
        EXPECT_TRUE(ReadFile(a / name) == ReadFile(b / name)) << name;
        // The seed has to reach each file of the list, the memo files and the damaged pair
        // included.
        EXPECT_FALSE(ReadFile(a / name) == ReadFile(c / name)) << name;
    }
}

// The text a field holds in the record: values of "C", "D" and "L" fields left-aligned,
// the others right-aligned, blank-filled.
std::string Stored(const TGenField& f, const std::string& value) {
    // The value must not be longer than the field: the subtraction is unsigned and would wrap to a
    // huge count. "15.00" in a field of length 8 gets three blanks.
    const std::string fill(f.Length - value.size(), ' ');
    return f.Type == 'C' || f.Type == 'D' || f.Type == 'L' ? value + fill : fill + value;
}

// Everything but blanks and line ends: what wrapping and joining at soft returns must keep.
std::string Printable(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\r' && c != '\n' && c != '\x8D') out += c;
    return out;
}

// The value record `r` of the Merkato layout holds for field `name`.
const std::string& MerkatoValue(const TShopRecord& r, std::string_view name) {
    // This one layout serves the records of both styles, so the fields looked up must stand at the
    // same positions in both.
    static const TGenTable layout = MerkatoTable(0x83);
    const auto it = std::find_if(layout.Fields.begin(), layout.Fields.end(),
                                 [name](const TGenField& f) { return f.Name == name; });
    // An unknown name leaves `it` at the end, and its index equals the number of fields; at() then
    // throws, given one value per field, instead of reading past the values.
    return r.Values.at(static_cast<std::size_t>(it - layout.Fields.begin()));
}

double Number(const std::string& text) {
    double v = 0;
    // from_chars skips no leading blanks and leaves v unchanged when nothing parses, so an empty
    // value counts as 0. It also ignores the locale.
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

// A table to read back: Record makes the expected record from an index starting at 0, and
// SomeDeleted tells whether the walk must meet a deleted record or must meet none.
struct TReadBackCase {
    const char* Name;
    TGenTable Table;
    std::function<TShopRecord(std::uint64_t)> Record;
    bool SomeDeleted;
};

TEST(ShopTables, TablesReadBackThroughTheWorkAreas) {
    constexpr std::uint32_t kRecords = 60;
    TTempDir dir;
    WriteSamples(dir, kRecords, 3);
    const TReadBackCase cases[] = {
        {"DBF001", MerkatoTable(0x83),
         [](std::uint64_t i) { return MerkatoRecord(Dbase3Style(), 3, i); }, false},
        {"DBF002", MerkatoTable(0x8B),
         [](std::uint64_t i) { return MerkatoRecord(Dbase4Style(), 3, i); }, true},
        {"ORVALO", OrvaloTable(), [](std::uint64_t i) { return OrvaloRecord(3, i); }, true},
    };
    for (const auto& tableCase : cases) {
        SCOPED_TRACE(tableCase.Name);
        AreaSelect(1);
        AreaUse(dir / tableCase.Name);
        AreaGoTop();
        std::uint32_t count = 0;
        bool anyDeleted = false;
        bool anyMemoLines = false;
        for (; !AreaEof(); AreaSkip(1), ++count) {
            // Stops a walk that never reaches the end of the table, before a record beyond the
            // written ones is compared.
            ASSERT_LT(count, kRecords);
            const TShopRecord r = tableCase.Record(count);
            // Deleted records are visited like the others, which keeps `count` in step with the
            // generator's index.
            EXPECT_EQ(AreaTable(1)->Deleted, r.Deleted) << "record " << count + 1;
            anyDeleted = anyDeleted || r.Deleted;
            for (std::size_t f = 0; f < tableCase.Table.Fields.size(); ++f) {
                const TGenField& field = tableCase.Table.Fields[f];
                if (field.Type == 'M') {
                    AreaLoadMemo(field.Name);
                    std::string lines;
                    // Memo lines are numbered from 1, so the count itself is the last valid
                    // number.
                    for (std::uint16_t l = 1; l <= AreaMemoLineCount(); ++l) {
                        const std::string line = AreaMemoLine(l);
                        EXPECT_LE(line.size(), 71u) << "record " << count + 1;
                        lines += line;
                    }
                    anyMemoLines = anyMemoLines || !lines.empty();
                    // The lines were joined without separators and may break elsewhere than the
                    // source text, so only the printable characters can be compared.
                    EXPECT_EQ(Printable(lines), Printable(r.Memo)) << "record " << count + 1;
                    continue;
                }
                // Has to come before Stored, whose padding needs a value that fits.
                ASSERT_LE(r.Values[f].size(), field.Length) << field.Name << " too long";
                EXPECT_EQ(AreaFieldString(field.Name), Stored(field, r.Values[f]))
                    << "record " << count + 1 << ", " << field.Name;
                if (field.Type == 'N') {
                    EXPECT_EQ(AreaFieldNumber(field.Name), Number(r.Values[f]))
                        << "record " << count + 1 << ", " << field.Name;
                }
            }
        }
        EXPECT_EQ(count, kRecords);
        EXPECT_EQ(anyDeleted, tableCase.SomeDeleted);
        // Made a std::string so that the characters are compared and not two pointers.
        EXPECT_EQ(anyMemoLines, std::string(tableCase.Name) != "ORVALO");
        AreaCloseAll();
    }
}

// The benchmark's claims about its tables: memo texts of about 1.4 KB on average with
// paragraphs, lines the reader must wrap, words it must cut, soft returns, texts without a
// final line end, and records without memo; uniform rates in DBF001 and mixed ones in DBF002.
TEST(ShopTables, MemoTextsAndRatesHaveTheIntendedShape) {
    constexpr std::uint64_t kRecords = 2000;
    std::size_t total = 0;
    int soft = 0, longLine = 0, longWord = 0, noFinalEnd = 0, empty = 0;
    for (std::uint64_t i = 0; i < kRecords; ++i) {
        const std::string m = MerkatoRecord(Dbase3Style(), 1, i).Memo;
        total += m.size();
        // The counters from here on count memos, not occurrences: a condition adds 1 or 0 for each
        // memo, however often it holds inside it.
        empty += m.empty();
        soft += m.find("\x8D\n") != std::string::npos;
        // An empty memo is left out here, since it has no last line that could lack its end.
        noFinalEnd += !m.empty() && !m.ends_with("\r\n");
        std::size_t line = 0, word = 0, maxLine = 0, maxWord = 0;
        for (char c : m) {
            const bool end = c == '\r' || c == '\n' || c == '\x8D';
            // Both lengths restart at a line end, the word also at a blank or hyphen: "ab-cd"
            // gives a longest line of 5 and a longest word of 2.
            line = end ? 0 : line + 1;
            word = end || c == ' ' || c == '-' ? 0 : word + 1;
            maxLine = std::max(maxLine, line);
            maxWord = std::max(maxWord, word);
        }
        longLine += maxLine > 78;
        longWord += maxWord > 78;
    }
    const double average = static_cast<double>(total) / kRecords;
    EXPECT_GT(average, 1300);
    EXPECT_LT(average, 1500);
    // Each shape must occur in some memos but not in all of them, that is in 1 to 1999 of the
    // 2000.
    for (int count : {soft, longLine, longWord, noFinalEnd, empty}) {
        EXPECT_GT(count, 0);
        EXPECT_LT(count, static_cast<int>(kRecords));
    }

    std::vector<std::string> tax3, tax4, warranty3, warranty4;
    for (std::uint64_t i = 0; i < 100; ++i) {
        const TShopRecord r3 = MerkatoRecord(Dbase3Style(), 1, i);
        const TShopRecord r4 = MerkatoRecord(Dbase4Style(), 1, i);
        tax3.push_back(MerkatoValue(r3, "TAX"));
        tax4.push_back(MerkatoValue(r4, "TAX"));
        warranty3.push_back(MerkatoValue(r3, "WARRANTY"));
        warranty4.push_back(MerkatoValue(r4, "WARRANTY"));
    }
    // Works on a copy, so the caller's vector keeps its record order. Sorting comes first because
    // unique drops only equal neighbours: "7", "15", "7" becomes "15", "7", "7" and gives 2.
    const auto distinct = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return std::unique(v.begin(), v.end()) - v.begin();
    };
    EXPECT_EQ(distinct(tax3), 1);
    // With a single distinct value, the first one stands for all 100 records.
    EXPECT_EQ(tax3[0], "15.00");
    EXPECT_EQ(distinct(warranty3), 1);
    EXPECT_EQ(warranty3[0], "-1");
    EXPECT_GT(distinct(tax4), 2);
    EXPECT_GT(distinct(warranty4), 2);
}

} // namespace
} // namespace merk::tablegen
