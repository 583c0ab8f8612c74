// Typed field access: look-up by name and number, raw and display texts, numbers, dates,
// logical values, and storing with the alignment of each type.
#include "dbase/dates.h"
#include "dbase/dbf_table.h"
#include "run_outcome.h"
#include "table_fixture.h"
#include "tablegen/table_gen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace merk {
namespace {

using test::gErrors;
using test::TErrorList;

// Passes the handler that notes each error in gErrors and returns, so a test can go on after a
// failed call and compare the whole list of errors.
struct TRecTable : TDbfTable {
    explicit TRecTable(const std::string& name) : TDbfTable(name, test::RecordError) {}
};

class DbfFields : public ::testing::Test {
  protected:
    // The list of errors is shared by the tests and is emptied first. The table is made without
    // records and is not opened here: after BlankRecord the tests work on the record buffer alone.
    void SetUp() override {
        gErrors.clear();
        DateInit();
        tablegen::TGenTable t;
        // The order must match the enum of field numbers below. "PRICE" and "price" differ in case
        // alone, which lets the look-up tests show which of the two is found.
        t.Fields = {{"NAME", 'C', 10, 0},      {"PRICE", 'N', 8, 2}, {"BORN", 'D', 8, 0},
                    {"OK", 'L', 1, 0},         {"NOTE", 'M', 10, 0}, {"RATE", 'F', 6, 2},
                    {"ARTICLENO", 'C', 10, 0}, {"price", 'C', 5, 0}, {"SMALL", 'N', 6, 2},
                    {"WHOLE", 'N', 5, 0},      {"WIDE", 'N', 10, 0}};
        test::WriteBytes(Dir.Path("F.DBF"), tablegen::BuildDbf(t, {}));
        Table = std::make_unique<TRecTable>(Dir.Path("F"));
        ASSERT_TRUE(gErrors.empty());
        Table->BlankRecord();
    }
    void TearDown() override { DateInit(); }

    // Puts `text` into field `n` as its bytes, bypassing the alignment of the stores.
    void SetRaw(int n, const std::string& text) {
        // Field numbers count from 1, the array from 0.
        TFieldDesc& f = Table->Fields[n - 1];
        // The text must fill the field exactly, blanks included. A failed ASSERT leaves SetRaw but
        // not the test that called it.
        ASSERT_EQ(text.size(), f.Length);
        std::memcpy(f.Data, text.data(), f.Length);
    }
    std::string Raw(int n) { return Table->GetStringNo(n); }

    test::TScratchDir Dir;
    std::unique_ptr<TRecTable> Table;
};

// Numbers of the fields in the order SetUp lists them, from 1. The last, fWide, is 11, so 12 is
// the first number past the end.
enum { fName = 1, fPrice, fBorn, fOk, fNote, fRate, fArticleNo, fLower, fSmall, fWhole, fWide };

TEST_F(DbfFields, NamesAreFoundInUpperCaseWithoutTrailingBlanks) {
    TDbfTable& t = *Table;
    SetRaw(fName, "ABC       ");
    EXPECT_EQ(t.GetString("NAME"), "ABC       ");
    EXPECT_EQ(t.GetText("NAME"), "ABC");
    EXPECT_EQ(t.FieldByName("price "), &t.Fields[fPrice - 1]);
    EXPECT_EQ(t.FieldByName("PRICE"), &t.Fields[fPrice - 1]);
    // Trailing blanks are dropped from the name looked for, leading ones are not.
    EXPECT_EQ(t.FieldByName(" PRICE"), nullptr);
    // The field stored as "price" is never found: look-ups are in upper case.
    EXPECT_EQ(t.FieldByName("price"), &t.Fields[fPrice - 1]);
    // Reading a text by an unknown name gives an empty string and no error, while GetNumber
    // reports 1003 for it.
    EXPECT_EQ(t.GetString("nosuch"), "");
    EXPECT_TRUE(gErrors.empty());
}

TEST_F(DbfFields, CurFieldFollowsTheLastAccess) {
    TDbfTable& t = *Table;
    t.GetString("OK");
    EXPECT_EQ(t.CurField, &t.Fields[fOk - 1]);
    t.FieldByName("NAME"); // look-ups alone leave it
    EXPECT_EQ(t.CurField, &t.Fields[fOk - 1]);
    t.GetStringNo(99); // a number out of range leaves it
    EXPECT_EQ(t.CurField, &t.Fields[fOk - 1]);
    t.GetTextNo(fNote);
    EXPECT_EQ(t.CurField, &t.Fields[fNote - 1]);
    // An unknown name clears CurField, whereas a field number out of range leaves the last field
    // in place.
    t.GetText("nosuch");
    EXPECT_EQ(t.CurField, nullptr);
}

TEST_F(DbfFields, FieldDescriptionsByNumber) {
    TDbfTable& t = *Table;
    EXPECT_EQ(t.FieldName(fArticleNo), "ARTICLENO");
    EXPECT_EQ(t.FieldName(fLower), "price");
    EXPECT_EQ(t.FieldType(fRate), 'F');
    EXPECT_EQ(t.FieldLength(fPrice), 8);
    EXPECT_EQ(t.FieldDecimals(fPrice), 2);
    for (int n : {0, -1, 12}) {
        EXPECT_EQ(t.FieldName(n), "");
        EXPECT_EQ(t.FieldType(n), '\0');
        EXPECT_EQ(t.FieldLength(n), 0);
        EXPECT_EQ(t.FieldDecimals(n), 0);
    }
    // The name has room for 11 bytes. With no NUL among them FieldName still stops after ten
    // characters, so the final S is lost.
    std::memcpy(t.Fields[fName - 1].Name.data(), "ELEVENCHARS", 11); // no NUL in the 11 bytes
    EXPECT_EQ(t.FieldName(fName), "ELEVENCHAR");
}

// Leading blanks are skipped, but a trailing blank makes the whole text read as 0, and no error
// tells this from a real zero. "  1.5E+2" ends in a digit and gives 150, while "   1E2  " gives 0.
TEST_F(DbfFields, NumbersReadRightAlignedTextOnly) {
    TDbfTable& t = *Table;
    struct Case {
        const char* Raw;
        double Value;
    } cases[] = {{"   12.50", 12.5},   {"12.50   ", 0}, {"        ", 0},
                 {"  -7.125", -7.125}, {"   1E2  ", 0}, {"  1.5E+2", 150}};
    for (const Case& c : cases) {
        SetRaw(fPrice, c.Raw);
        EXPECT_EQ(t.GetNumber("PRICE"), c.Value) << "'" << c.Raw << "'";
        EXPECT_EQ(t.GetNumberNo(fPrice), c.Value) << "'" << c.Raw << "'";
    }
    EXPECT_TRUE(gErrors.empty());
}

// Access by name checks the field's type and reports a mismatch; access by number does not. When
// the handler returns, the call still does what it can with the field.
TEST_F(DbfFields, TypeDemandsReportAndGoOn) {
    TDbfTable& t = *Table;
    SetRaw(fName, "  42      ");
    SetRaw(fRate, "  2.50");
    EXPECT_EQ(t.GetNumberNo(fName), 0); // trailing blanks
    SetRaw(fName, "        42");
    EXPECT_EQ(t.GetNumberNo(fName), 42);
    EXPECT_EQ(t.GetNumberNo(fRate), 2.5);
    EXPECT_TRUE(gErrors.empty()); // by number no type is demanded

    EXPECT_EQ(t.GetNumber("NAME"), 42); // read anyway when the handler returns
    // The type asked for by name is 'N' alone, so a float field is reported too, though its number
    // is read correctly.
    EXPECT_EQ(t.GetNumber("RATE"), 2.5);
    EXPECT_EQ(t.GetNumber("NOSUCH"), 0);
    EXPECT_EQ(t.CurField, nullptr);
    t.PutNumber("NOSUCH", 1);
    EXPECT_EQ(t.GetDate("NAME"), 0);
    EXPECT_FALSE(t.GetLogical("NAME"));
    t.PutLogical("NAME", true);
    t.PutDate("OK", 2451545);
    // One entry for each of the eight calls above, in their order: 1003 where the field does not
    // exist, 1004 where it has another type. The second number is the same for all typed access.
    EXPECT_EQ(gErrors, (TErrorList{{1004, 1299},
                                   {1004, 1299},
                                   {1003, 1299},
                                   {1003, 1299},
                                   {1004, 1299},
                                   {1004, 1299},
                                   {1004, 1299},
                                   {1004, 1299}}));
    EXPECT_EQ(Raw(fName), "T         "); // stored anyway
    EXPECT_EQ(Raw(fOk), "2");            // eight digits cut to the field's one
}

TEST_F(DbfFields, DefaultHandlerEndsTheProgram) {
    // Without a handler argument the default one is used, and the first typed access that fails
    // ends the program with its code.
    TDbfTable plain(Dir.Path("F"));
    plain.BlankRecord();
    EXPECT_RUN_ERROR(plain.GetNumber("NOSUCH"), 1003);
    EXPECT_EQ(RunErrorDetail(), "F.DBF: no field \"NOSUCH\"");
    EXPECT_RUN_ERROR(plain.GetNumber("NAME"), 1004);
    EXPECT_EQ(RunErrorDetail(), "F.DBF: no numeric field \"NAME\"");
    ClearRunErrorDetail();
    // These two report nothing even under the default handler: a bad number gives 0 and an unknown
    // name gives an empty text.
    EXPECT_EQ(plain.GetNumberNo(99), 0);
    EXPECT_EQ(plain.GetString("NOSUCH"), "");
}

// T and Y in either case are true and the other characters tried, blank and '?' included, are
// false. The display text is reduced to T or F, so a stored "y" shows as "T".
TEST_F(DbfFields, LogicalValues) {
    TDbfTable& t = *Table;
    for (const char* raw : {"T", "t", "Y", "y"}) {
        SetRaw(fOk, raw);
        EXPECT_TRUE(t.GetLogical("OK")) << raw;
        EXPECT_EQ(t.GetText("OK"), "T");
    }
    for (const char* raw : {"F", "?", " ", "N"}) {
        SetRaw(fOk, raw);
        EXPECT_FALSE(t.GetLogicalNo(fOk)) << raw;
        EXPECT_EQ(t.GetTextNo(fOk), "F");
    }
    t.PutLogical("OK", true);
    EXPECT_EQ(Raw(fOk), "T");
    t.PutLogicalNo(fOk, false);
    EXPECT_EQ(Raw(fOk), "F");
}

// The field's text decides, not its value: ten blanks or a single right-aligned 0 mean no memo,
// but "00" counts as one although its number is zero.
TEST_F(DbfFields, MemoDisplayTellsWhetherThereIsAMemo) {
    struct Case {
        const char* Raw;
        const char* Text;
    } cases[] = {{"        12", "---MEMO---"},
                 {"          ", "---memo---"},
                 {"         0", "---memo---"},
                 {"        00", "---MEMO---"},
                 {"1         ", "---MEMO---"}};
    for (const Case& c : cases) {
        SetRaw(fNote, c.Raw);
        EXPECT_EQ(Table->GetText("NOTE"), c.Text) << "'" << c.Raw << "'";
    }
}

TEST_F(DbfFields, Dates) {
    TDbfTable& t = *Table;
    SetRaw(fBorn, "20000101");
    EXPECT_EQ(t.GetDate("BORN"), 2451545);
    SetRaw(fBorn, "19981231");
    EXPECT_EQ(t.GetDateNo(fBorn), DateToDay(12, 31, 1998));
    EXPECT_EQ(t.GetText("BORN"), "12/31/98");
    SetRaw(fBorn, "        ");
    EXPECT_EQ(t.GetDate("BORN"), 0);
    EXPECT_EQ(t.GetText("BORN"), "00/00/00");
    // Month 13 and day 99 give day 0, the same as a blank date, and no error.
    SetRaw(fBorn, "19981399");
    EXPECT_EQ(t.GetDate("BORN"), 0);
    // Century is a global that switches the display to four-digit years. It is put back below so
    // that the rest of the test runs with two digits.
    Century = true;
    EXPECT_EQ(t.GetText("BORN"), "00/00/0000");
    SetRaw(fBorn, "19981231");
    EXPECT_EQ(t.GetText("BORN"), "12/31/1998");
    Century = false;

    t.PutDate("BORN", 2451545);
    EXPECT_EQ(Raw(fBorn), "20000101");
    // A negative day number is stored as a blank date.
    t.PutDateNo(fBorn, -1);
    EXPECT_EQ(Raw(fBorn), "        ");
    t.PutText("BORN", "12/31/98");
    // A two-digit year is completed with the current century, so the expected text is built from
    // CurrentCentury() and not written out.
    EXPECT_EQ(Raw(fBorn), CurrentCentury() + "981231");
    t.PutTextNo(fBorn, "19990102");
    EXPECT_EQ(Raw(fBorn), "19990102");
    // Text that is no date blanks the field; the value stored before is not kept.
    t.PutText("BORN", "not a date");
    EXPECT_EQ(Raw(fBorn), "        ");
    EXPECT_TRUE(gErrors.empty());
}

// Character fields are filled from the left and cut at the right, numeric and memo fields the
// other way round. Twelve letters put into the ten of WIDE therefore lose A and B, while NAME
// loses K and L.
TEST_F(DbfFields, StoresAlignByType) {
    TDbfTable& t = *Table;
    t.PutString("NAME", "ABCDEFGHIJKL");
    EXPECT_EQ(Raw(fName), "ABCDEFGHIJ");
    t.PutString("NAME", "AB");
    EXPECT_EQ(Raw(fName), "AB        ");
    t.PutString("WIDE", "ABCDEFGHIJKL");
    EXPECT_EQ(Raw(fWide), "CDEFGHIJKL");
    t.PutStringNo(fNote, "12");
    EXPECT_EQ(Raw(fNote), "        12");
    t.PutText("NAME", "x"); // no conversion outside date fields
    EXPECT_EQ(Raw(fName), "x         ");

    t.PutNumber("SMALL", 3.14159);
    EXPECT_EQ(Raw(fSmall), "  3.14");
    // A number too wide for its field loses its leading digits without an error: 1234567 in five
    // places becomes 34567.
    t.PutNumber("WHOLE", 1234567.0);
    EXPECT_EQ(Raw(fWhole), "34567");
    t.PutNumber("WHOLE", 12345);
    // fWhole - 1 is 9, the number of SMALL.
    t.PutNumberNo(fWhole - 1, -7); // by number into another numeric field
    EXPECT_EQ(Raw(fSmall), " -7.00");
    t.PutNumberNo(fRate, 2.5); // float fields take numbers by number
    EXPECT_EQ(Raw(fRate), "  2.50");
    EXPECT_EQ(t.GetNumber("SMALL"), -7);
    t.PutStringNo(0, "lost");
    t.PutString("NOSUCH", "lost");
    // Byte 0 of the buffer is the deletion flag, just before field 1. It is still blank, so the
    // store to field 0 did not land there.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(t.RecBuf.get()), 1), " ");
    EXPECT_TRUE(gErrors.empty());
}

TEST_F(DbfFields, BlankRecordThenAppendAddsARecordOfBlanks) {
    TDbfTable& t = *Table;
    t.Open();
    t.PutString("NAME", "junk");
    t.Deleted = true;
    // The flag exists twice, as a byte of the buffer and as the member Deleted. BlankRecord resets
    // the byte only, and reading the record back sets the member.
    t.RecBuf[0] = '*';
    t.BlankRecord();
    EXPECT_TRUE(t.Deleted); // only the buffer changes
    // The buffer is one byte longer than a record and keeps the end mark behind it.
    EXPECT_EQ(t.RecBuf[t.RecordLen], kEndMark);
    t.AppendRecord();
    t.GoTo(1);
    EXPECT_FALSE(t.Deleted);
    EXPECT_EQ(Raw(fName), "          ");
    const auto bytes = test::ReadBytes(Dir.Path("F.DBF"));
    // The last RecordLen bytes before the end mark are the new record. All of them must be blank,
    // its deletion flag included.
    EXPECT_EQ(std::count(bytes.end() - 1 - t.RecordLen, bytes.end() - 1, ' '), t.RecordLen);
    EXPECT_EQ(bytes.back(), kEndMark);
}

} // namespace
} // namespace merk
