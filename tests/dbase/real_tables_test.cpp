// Tables written by other dBASE programs: layout, record counts and values as their summaries give.
#include "dbase/dbf_table.h"
#include "table_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace merk {
namespace {

using test::gErrors;

// Checks the table reader against two dBASE tables kept as fixtures, one with a memo file and one
// without. Each test builds a TRecTable, whose errors go through RecordError into the shared
// gErrors, and checks the header data before Open, then the records after it. ExpectFields
// compares the layout, and Walk counts the records by moving through them, to be held against the
// header's count. An error list still empty at the end shows that no step reported anything.
struct TRecTable : TDbfTable {
    explicit TRecTable(const std::string& name) : TDbfTable(name, test::RecordError) {}
};

struct FieldRow {
    const char* Name;
    char Type;
    int Length;
    int Decimals;
};

// The tables are opened where they lie: reading them changes no byte.
std::string RealTable(const char* name) {
    return std::string(MERK_REAL_FIXTURES) + "/" + name;
}

class RealTables : public ::testing::Test {
  protected:
    // gErrors is global, so entries left by an earlier test must go first. A fatal failure here
    // keeps the test body from running, which spares a run without fixtures a series of misleading
    // open errors.
    void SetUp() override {
        gErrors.clear();
        if (!std::filesystem::exists(RealTable("dbase_03.dbf")))
            FAIL() << "no real tables at " << MERK_REAL_FIXTURES;
    }

    // The fatal assertion returns from this helper alone, and the caller goes on. It guards the
    // loop, which would otherwise ask for field numbers the table does not have.
    static void ExpectFields(TDbfTable& t, const std::vector<FieldRow>& rows) {
        ASSERT_EQ(t.FieldCount, rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Fields are numbered from 1, so rows[0] describes field 1.
            const int n = static_cast<int>(i) + 1;
            SCOPED_TRACE(rows[i].Name);
            EXPECT_EQ(t.FieldName(n), rows[i].Name);
            EXPECT_EQ(t.FieldType(n), rows[i].Type);
            EXPECT_EQ(t.FieldLength(n), rows[i].Length);
            EXPECT_EQ(t.FieldDecimals(n), rows[i].Decimals);
        }
    }

    static int Walk(TDbfTable& t) {
        int seen = 0;
        // Leaves the table at its end, so a caller must move before it reads a record.
        for (t.GoTo(mvFirst); !t.Eof; t.GoTo(mvNext))
            ++seen;
        return seen;
    }
};

TEST_F(RealTables, TableWithoutMemo) {
    TRecTable t(RealTable("dbase_03"));
    ASSERT_TRUE(gErrors.empty());
    EXPECT_EQ(t.Version, 0x03);
    EXPECT_FALSE(t.HasMemo);
    EXPECT_EQ(t.RecCount, 14);
    ExpectFields(
        t, {{"Point_ID", 'C', 12, 0},   {"Type", 'C', 20, 0},       {"Shape", 'C', 20, 0},
            {"Circular_D", 'C', 20, 0}, {"Non_circul", 'C', 60, 0}, {"Flow_prese", 'C', 20, 0},
            {"Condition", 'C', 20, 0},  {"Comments", 'C', 60, 0},   {"Date_Visit", 'D', 8, 0},
            {"Time", 'C', 10, 0},       {"Max_PDOP", 'N', 5, 1},    {"Max_HDOP", 'N', 5, 1},
            {"Corr_Type", 'C', 36, 0},  {"Rcvr_Type", 'C', 36, 0},  {"GPS_Date", 'D', 8, 0},
            {"GPS_Time", 'C', 10, 0},   {"Update_Sta", 'C', 36, 0}, {"Feat_Name", 'C', 20, 0},
            {"Datafile", 'C', 20, 0},   {"Unfilt_Pos", 'N', 10, 0}, {"Filt_Pos", 'N', 10, 0},
            {"Data_Dicti", 'C', 20, 0}, {"GPS_Week", 'N', 6, 0},    {"GPS_Second", 'N', 12, 3},
            {"GPS_Height", 'N', 16, 3}, {"Vert_Prec", 'N', 16, 1},  {"Horz_Prec", 'N', 16, 1},
            {"Std_Dev", 'N', 16, 6},    {"Northing", 'N', 16, 3},   {"Easting", 'N', 16, 3},
            {"Point_ID", 'N', 9, 0}});
    t.Open();
    EXPECT_EQ(Walk(t), 14);
    // Moving past the last record sets Eof but leaves RecNo at 14, not 15.
    EXPECT_EQ(t.RecNo, 14);
    // Names stored in mixed case are found by number only.
    EXPECT_EQ(t.FieldByName("POINT_ID"), nullptr);
    EXPECT_EQ(t.FieldByName("Point_ID"), nullptr);
    t.GoTo(1);
    // The text comes in the field's full width: seven characters and five blanks make the 12 of
    // the layout.
    EXPECT_EQ(t.GetStringNo(1), "0507121     ");
    t.Close();
    EXPECT_TRUE(gErrors.empty());
}

TEST_F(RealTables, TableWithMemo) {
    TRecTable t(RealTable("dbase_83"));
    ASSERT_TRUE(gErrors.empty());
    EXPECT_EQ(t.Version, 0x83);
    EXPECT_TRUE(t.HasMemo);
    EXPECT_EQ(t.RecCount, 67);
    ExpectFields(t, {{"ID", 'N', 19, 0},
                     {"CATCOUNT", 'N', 19, 0},
                     {"AGRPCOUNT", 'N', 19, 0},
                     {"PGRPCOUNT", 'N', 19, 0},
                     {"ORDER", 'N', 19, 0},
                     {"CODE", 'C', 50, 0},
                     {"NAME", 'C', 100, 0},
                     {"THUMBNAIL", 'C', 254, 0},
                     {"IMAGE", 'C', 254, 0},
                     {"PRICE", 'N', 13, 2},
                     {"COST", 'N', 13, 2},
                     {"DESC", 'M', 10, 0},
                     {"WEIGHT", 'N', 13, 2},
                     {"TAXABLE", 'L', 1, 0},
                     {"ACTIVE", 'L', 1, 0}});
    t.Open();
    EXPECT_EQ(Walk(t), 67);

    struct Record {
        int RecNo;
        double Id, CatCount, AGrpCount, PGrpCount, Order;
        const char *Code, *Name, *Thumbnail, *Image;
        double Price, Cost, Weight;
        bool Taxable, Active;
    } records[] = {
        {1, 87, 2, 0, 0, 87, "1", "Assorted Petits Fours", "graphics/00000001/t_1.jpg",
         "graphics/00000001/1.jpg", 0.0, 0.0, 5.51, true, true},
        {10, 34, 1, 0, 0, 34, "AB01", "Apricot Brandy Fruitcake", "graphics/00000001/t_AB01.jpg",
         "graphics/00000001/AB01.jpg", 37.95, 37.95, 0.0, false, true},
    };
    for (const Record& r : records) {
        SCOPED_TRACE(r.RecNo);
        t.GoTo(r.RecNo);
        // Stops before the fields of a wrong record are compared, which would give many failures
        // for one cause.
        ASSERT_EQ(t.RecNo, r.RecNo);
        EXPECT_EQ(t.GetNumber("ID"), r.Id);
        EXPECT_EQ(t.GetNumber("CATCOUNT"), r.CatCount);
        EXPECT_EQ(t.GetNumber("AGRPCOUNT"), r.AGrpCount);
        EXPECT_EQ(t.GetNumber("PGRPCOUNT"), r.PGrpCount);
        EXPECT_EQ(t.GetNumber("ORDER"), r.Order);
        // GetText drops the blanks that fill the field: CODE is 50 wide, yet record 1 gives just
        // "1".
        EXPECT_EQ(t.GetText("CODE"), r.Code);
        EXPECT_EQ(t.GetText("NAME"), r.Name);
        EXPECT_EQ(t.GetText("THUMBNAIL"), r.Thumbnail);
        EXPECT_EQ(t.GetText("IMAGE"), r.Image);
        // Exact comparison works when field text and literal both give the nearest double, as for
        // 37.95.
        EXPECT_EQ(t.GetNumber("PRICE"), r.Price);
        EXPECT_EQ(t.GetNumber("COST"), r.Cost);
        EXPECT_EQ(t.GetNumber("WEIGHT"), r.Weight);
        EXPECT_EQ(t.GetLogical("TAXABLE"), r.Taxable);
        EXPECT_EQ(t.GetLogical("ACTIVE"), r.Active);
        // The memo field holds the number of the memo's first block.
        const std::string block = t.GetString("DESC");
        EXPECT_EQ(block.size(), 10u);
        // std::stol skips leading blanks and throws on a text without digits, so a blank memo
        // field fails here too.
        EXPECT_GT(std::stol(block), 0);
        EXPECT_EQ(t.GetText("DESC"), "---MEMO---");
    }
    t.Close();
    EXPECT_TRUE(gErrors.empty());
}

} // namespace
} // namespace merk
