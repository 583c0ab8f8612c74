// Which kind a table's fields are those of, and the kinds' lists of fields against what their
// converters read.
#include "app/kind_guess.h"
#include "dbase/disk_file.h"
#include "dbase/work_area.h"
#include "extract/progress.h"
#include "platform/runtime.h"
#include "tablegen/shop_tables.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace merk {
namespace {

using app::TSourceKind;

// Gives back a reference to the entry that the lookup points to, not a copy. The tests below
// compare addresses, so `&merkato` has to be the same pointer that `KindsWithFields` and
// `OtherKindOfTable` hand out.
const TSourceKind& Kind(std::string_view option) {
    const TSourceKind* kind = app::SourceKindOfOption(option);
    EXPECT_NE(kind, nullptr) << option;
    return *kind;
}

// Copies the names into strings of their own, so a case can erase or rewrite one without touching
// the kind's list.
std::vector<std::string> FieldsOf(const TSourceKind& kind) {
    return {kind.Fields.begin(), kind.Fields.end()};
}

TEST(KindGuess, AKindFitsWhenTheTableHasAllItsFields) {
    const TSourceKind& merkato = Kind("merkato");
    const TSourceKind& orvalo = Kind("orvalo");
    using TKinds = std::vector<const TSourceKind*>;
    // Merkato's names followed by Orvalo's; a name that both kinds list stands here twice, and
    // both kinds must still fit.
    std::vector<std::string> both = FieldsOf(merkato);
    for (const std::string& f : FieldsOf(orvalo))
        both.push_back(f);
    std::vector<std::string> noCost = FieldsOf(orvalo);
    // COST has to be among Orvalo's fields: `erase` given the end iterator is undefined behaviour.
    noCost.erase(std::find(noCost.begin(), noCost.end(), "COST"));
    std::vector<std::string> lowerCase = FieldsOf(orvalo);
    lowerCase[0] = "markup"; // stored so, it is not the field the converter looks up
    struct TCase {
        const char* Name;
        std::vector<std::string> Fields;
        TKinds Kinds;
    };
    // The expected kinds are compared as vectors of pointers, so their order counts: for `both`,
    // Merkato must come before Orvalo.
    const TCase cases[] = {
        {"merkato", FieldsOf(merkato), {&merkato}}, {"orvalo", FieldsOf(orvalo), {&orvalo}},
        {"both", both, {&merkato, &orvalo}},        {"orvalo without COST", noCost, {}},
        {"a lower-case name", lowerCase, {}},       {"none", {}, {}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(app::KindsWithFields(c.Fields), c.Kinds) << c.Name;
}

// The other kind is named only when it alone fits: not the kind given, not when both fit,
// not when the table cannot be read.
TEST(KindGuess, TheOtherKindOfATableFile) {
    const test::TTempDir tmp("merk_guess");
    const std::string dir = tmp.Path.string() + "/";
    ASSERT_TRUE(tablegen::WriteOrvaloTable(dir + "ORVALO", 2, 1));
    ASSERT_TRUE(tablegen::WriteMerkatoTable(dir + "DBF001", tablegen::Dbase3Style(), 2, 1));
    tablegen::TGenTable both = tablegen::MerkatoTable(0x83);
    // Merkato's layout gains just these three Orvalo fields, which is enough for the table to fit
    // both kinds, as the expectation on BOTH.DBF below requires.
    for (const tablegen::TGenField& f : tablegen::OrvaloTable().Fields)
        if (f.Name == "MARKUP" || f.Name == "COST" || f.Name == "WEIGHT") both.Fields.push_back(f);
    {
        // The table gets no records, since only its field list matters here. The inner block ends
        // the writer's life before the file is looked at.
        tablegen::TShopTableWriter w(dir + "BOTH", both);
        ASSERT_TRUE(w.Finish());
    }
    // Two bytes, far less than the 32 of a table header. The stream is a temporary, so it is
    // closed at the end of this statement and the bytes are in the file before it is read.
    std::ofstream(dir + "SHORT.DBF") << "\x03\x7c";

    const TSourceKind& merkato = Kind("merkato");
    const TSourceKind& orvalo = Kind("orvalo");
    EXPECT_EQ(app::OtherKindOfTable(dir + "ORVALO.DBF", merkato), &orvalo);
    EXPECT_EQ(app::OtherKindOfTable(dir + "orvalo.dbf", merkato), &orvalo); // as the table opens
    EXPECT_EQ(app::OtherKindOfTable(dir + "DBF001.DBF", orvalo), &merkato);
    EXPECT_EQ(app::OtherKindOfTable(dir + "ORVALO.DBF", orvalo), nullptr);
    EXPECT_EQ(app::OtherKindOfTable(dir + "BOTH.DBF", orvalo), nullptr);
    EXPECT_EQ(app::OtherKindOfTable(dir + "SHORT.DBF", merkato), nullptr);
    EXPECT_EQ(app::OtherKindOfTable(dir + "NONE.DBF", merkato), nullptr);

    std::vector<std::string> names;
    // The names must come back in the order in which the table stores its fields, since whole
    // vectors are compared below.
    ASSERT_TRUE(app::TableFieldNames(dir + "ORVALO.DBF", names));
    std::vector<std::string> expected;
    for (const tablegen::TGenField& f : tablegen::OrvaloTable().Fields)
        expected.push_back(f.Name);
    EXPECT_EQ(names, expected);
    // Only the result is checked: `names` was filled by the call above, and what a failed read
    // leaves in it is not tested.
    EXPECT_FALSE(app::TableFieldNames(dir + "SHORT.DBF", names));
}

// The problems of a check, by what each says.
class TProblems final : public TCheckReport {
  public:
    // Keeps the text alone, in the order reported; the second argument is ignored.
    void Problem(const TProblem& problem, std::string_view) override {
        Whats.push_back(problem.What);
    }
    // Totals and plain lines are dropped, so an empty `Whats` after a check means that no problem
    // was reported.
    void Summary(std::string_view, const TCheckCounts&) override {}
    void Line(std::string_view) override {}
    std::vector<std::string> Whats;
};

// Checking a table uses runtime state shared by the whole process, so the fixture sets it up
// afresh before a test and clears it afterwards.
class KindFields : public ::testing::Test {
  protected:
    // The reset comes first, because the disk files and work areas are then set up on the cleared
    // runtime.
    void SetUp() override {
        ResetRuntime();
        InitDiskFiles();
        InitWorkAreas();
        SetProgressSink(&NoProgress());
    }
    // Work areas still open are closed before the runtime is reset. This also runs before `tmp_`
    // is destroyed, so the tables are closed by the time their directory goes.
    void TearDown() override {
        AreaCloseAll();
        SetProgressSink(nullptr);
        ResetRuntime();
    }

    // The problems of checking as `kind` a table of the generator's layout `layout` with
    // only the fields `keep` says.
    std::vector<std::string> Check(const TSourceKind& kind, const tablegen::TGenTable& layout,
                                   const std::vector<tablegen::TShopRecord>& records,
                                   const std::function<bool(const std::string&)>& keep) {
        // Starting from a copy keeps the rest of the layout as it was; only the field list is
        // rebuilt.
        tablegen::TGenTable kept = layout;
        kept.Fields.clear();
        // Positions of the kept fields in the full layout. With fields A, B, C and B left out,
        // this holds 0 and 2, and each row below takes `Values[0]` and `Values[2]`. A record
        // therefore needs one value per field of `layout`, in the same order.
        std::vector<std::size_t> columns;
        for (std::size_t i = 0; i < layout.Fields.size(); ++i) {
            if (!keep(layout.Fields[i].Name)) continue;
            kept.Fields.push_back(layout.Fields[i]);
            columns.push_back(i);
        }
        // The path has no extension, as the check adds ".DBF" itself. Every call within a test
        // writes to this same name.
        const std::string base = (tmp_.Path / "T").string();
        {
            tablegen::TShopTableWriter w(base, kept);
            for (const tablegen::TShopRecord& r : records) {
                tablegen::TShopRecord row = r;
                row.Values.clear();
                for (std::size_t i : columns)
                    row.Values.push_back(r.Values[i]);
                w.Add(row);
            }
            // `ASSERT_TRUE` cannot be used here: it returns without a value, and this function
            // returns a vector.
            EXPECT_TRUE(w.Finish());
        }
        TProblems problems;
        // Must follow the block above, where the writer has finished the file and gone out of
        // scope.
        CheckAs(*kind.Conversion, base + ".DBF", problems);
        return problems.Whats;
    }

    test::TTempDir tmp_{"merk_fields"};
};

// A table of exactly a kind's fields is checked without a problem, and one that lacks any of
// them fails for that field: the lists are the fields the converters cannot do without.
TEST_F(KindFields, EachKindListsTheFieldsItsConverterReads) {
    struct TCase {
        const char* Option;
        tablegen::TGenTable Layout;
        std::vector<tablegen::TShopRecord> Records;
    };
    const tablegen::TMerkatoStyle style = tablegen::Dbase3Style();
    // The records are made by the same generator as the layout beside them, so that their values
    // line up with its fields.
    const TCase cases[] = {
        {"merkato",
         tablegen::MerkatoTable(style.Version),
         {tablegen::MerkatoRecord(style, 1, 0), tablegen::MerkatoRecord(style, 1, 1)}},
        {"orvalo",
         tablegen::OrvaloTable(),
         {tablegen::OrvaloRecord(1, 0), tablegen::OrvaloRecord(1, 1)}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Option);
        const TSourceKind& kind = Kind(c.Option);
        // Picks the kind's own fields out of the generator's layout, which may have more.
        auto listed = [&](const std::string& name) {
            return std::find(kind.Fields.begin(), kind.Fields.end(), name) != kind.Fields.end();
        };
        // Shows that the list is complete: if a converter needed a field that is not listed, the
        // table would lack it and a problem would be reported here.
        EXPECT_EQ(Check(kind, c.Layout, c.Records, listed), std::vector<std::string>{});
        // Shows that the list has nothing to spare: each field in turn is left out while all the
        // other listed ones stay, and that absence must be reported.
        for (const std::string_view field : kind.Fields) {
            const std::vector<std::string> whats =
                Check(kind, c.Layout, c.Records,
                      [&](const std::string& name) { return listed(name) && name != field; });
            // The memo field's line says what it needed.
            const std::string missing = "no field \"" + std::string(field) + "\"";
            // One matching problem is enough, as others may be reported beside it. For COST the
            // text must begin with `no field "COST"`; the closing quote keeps a longer name that
            // starts with COST from matching.
            EXPECT_TRUE(std::any_of(whats.begin(), whats.end(),
                                    [&](const std::string& w) { return w.starts_with(missing); }))
                << field << ": " << ::testing::PrintToString(whats);
        }
    }
}

} // namespace
} // namespace merk
