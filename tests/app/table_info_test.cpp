// The make-up of a table: every line for a good table, each damaged header said in its place.
#include "app/table_info.h"
#include "damaged_tables.h"
#include "platform/little_endian.h"
#include "tablegen/table_gen.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace merk {
namespace {

namespace fs = std::filesystem;

class TableInfo : public ::testing::Test {
  protected:
    std::string Put(const test::TBytes& bytes, const std::string& name = "T.DBF") {
        const std::string path = (Tmp.Path / name).string();
        tablegen::WriteFile(path, bytes);
        return path;
    }
    test::TTempDir Tmp{"merk_info"};
};

TEST_F(TableInfo, SaysEveryPartOfAGoodTable) {
    test::TBytes dbf = tablegen::BuildDbf(test::SmallTable(0x83), test::kSmallRecords);
    PutLE32(&dbf[4], 4);
    dbf[29] = 0x57;
    dbf[test::kSmallHeaderLen + test::kSmallRecordLen] = '*';
    const std::string path = Put(dbf, "shop.dbf");
    std::ofstream(Tmp.Path / "SHOP.dbt", std::ios::binary)
        << test::Block(test::Le32(7)) + test::Block("x") + "tail";
    std::string out;
    ASSERT_TRUE(DescribeTable(path, out)) << out;
    const std::string memo = (Tmp.Path / "SHOP.dbt").string();
    EXPECT_EQ(out, "Table: " + path +
                       "\n"
                       "Version: 0x83 (dBASE III with memo file)\n"
                       "Date: 1990-01-01\n"
                       "Records in the header: 4\n"
                       "Records by the file size: 3\n"
                       "Header length: 193\n"
                       "Record length: 38\n"
                       "Language driver: 87\n"
                       "Fields: 5\n"
                       "Memo file: " +
                       memo +
                       "\n"
                       "Memo layout: dBASE III\n"
                       "Memo block size: 512\n"
                       "Memo next free block: 7\n"
                       "Memo size in blocks: 3\n"
                       "Deleted records: 1\n"
                       "Name         Type  Length  Decimals\n"
                       "NAME         C         10         0\n"
                       "PRICE        N          8         2\n"
                       "BORN         D          8         0\n"
                       "OK           L          1         0\n"
                       "NOTE         M         10         0\n");
}

// Every damaged header of the table tests: said in its place, never read outside the file;
// only a file without a whole header fails.
TEST_F(TableInfo, DamagedHeadersAreSaidInTheirPlace) {
    for (const test::TDamagedHeaderCase& c : test::kDamagedHeaderCases) {
        SCOPED_TRACE(c.What);
        test::TBytes bytes = tablegen::BuildDbf(test::SmallTable(), test::kSmallRecords);
        c.Damage(bytes);
        std::string out;
        const bool read = DescribeTable(Put(bytes), out);
        EXPECT_EQ(read, bytes.size() >= 32) << out;
        if (!read) {
            EXPECT_EQ(out, (Tmp.Path / "T.DBF").string() +
                               ": header cannot be read: the file is shorter than 32 bytes\n");
        }
    }
    std::string out;
    test::TBytes bytes = tablegen::BuildDbf(test::SmallTable(), test::kSmallRecords);
    PutLE16(&bytes[8], 0xFFFF);
    bytes[0] = 0x30;
    ASSERT_TRUE(DescribeTable(Put(bytes), out));
    EXPECT_NE(out.find("\nVersion: 0x30 (Visual FoxPro; not read by the converters)\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("\nFields: cannot be read (the header length 65535 reaches past the end "
                       "of the file)\n"),
              std::string::npos)
        << out;
    EXPECT_FALSE(DescribeTable((Tmp.Path / "NONE.DBF").string(), out));
    EXPECT_EQ(out, (Tmp.Path / "NONE.DBF").string() + ": file not found\n");
}

// A file of more records than a record number holds (sparse): said as the table library says
// it, and the records are not read one by one.
TEST_F(TableInfo, MoreRecordsThanARecordNumberHolds) {
    test::TBytes header(33, 0);
    header[0] = 0x03;
    PutLE16(&header[8], 33);
    PutLE16(&header[10], 1);
    header[32] = 0x0D;
    const std::string path = Put(header);
    fs::resize_file(path, 33 + (std::uintmax_t{1} << 31));
    std::string out;
    ASSERT_TRUE(DescribeTable(path, out));
    EXPECT_NE(out.find("\nRecords by the file size: 2147483648 records do not fit a record "
                       "number (at most 2147483647)\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("\nDeleted records: not counted"), std::string::npos) << out;
}

// A descriptor whose name starts with the end byte 0x0D: a table of a version the library
// reads has as many fields as its header length gives, as a conversion reads them; any other
// version's list ends there.
TEST_F(TableInfo, FieldsAreCountedAsTheTableCountsThem) {
    struct TCase {
        std::uint8_t Version;
        const char* Fields;
        bool LengthsLine; // the field lengths do not fill the record
    };
    for (const TCase& c : {TCase{0x83, "\nFields: 5\n", false}, TCase{0x03, "\nFields: 5\n", false},
                           TCase{0x30, "\nFields: 1\n", true}}) {
        SCOPED_TRACE(c.Version);
        test::TBytes dbf = tablegen::BuildDbf(test::SmallTable(c.Version), test::kSmallRecords);
        dbf[32 + 32] = 0x0D;
        std::string out;
        ASSERT_TRUE(DescribeTable(Put(dbf), out)) << out;
        EXPECT_NE(out.find(c.Fields), std::string::npos) << out;
        EXPECT_EQ(out.find("\nField lengths: ") != std::string::npos, c.LengthsLine) << out;
        // The end byte is shown, not sent to the terminal.
        EXPECT_EQ(out.find('\r'), std::string::npos);
        EXPECT_EQ(out.find("\n\\x0dRICE     N          8         2\n") != std::string::npos,
                  !c.LengthsLine)
            << out;
    }
}

// Block 0 of the memo file: a read that fails is said as a failure, a file too short for it as
// such.
TEST_F(TableInfo, MemoHeaderThatCannotBeRead) {
    const std::string path = Put(tablegen::BuildDbf(test::SmallTable(0x83), test::kSmallRecords));
    const fs::path memo = Tmp.Path / "T.DBT";
    std::ofstream(memo, std::ios::binary) << "\x05";
    std::string out;
    ASSERT_TRUE(DescribeTable(path, out));
    EXPECT_NE(out.find("\nMemo next free block: cannot be read (the file is shorter than 4 "
                       "bytes)\nMemo size in blocks: 1\n"),
              std::string::npos)
        << out;
    // A regular file whose read fails: this process's memory, read where nothing is mapped.
    fs::remove(memo);
    fs::create_symlink("/proc/self/mem", memo);
    ASSERT_TRUE(DescribeTable(path, out));
    EXPECT_NE(out.find("\nMemo next free block: cannot be read (read failed)\n"), std::string::npos)
        << out;
}

// The header's date as stored; one that is no calendar date says so beside its numbers.
TEST_F(TableInfo, DateThatIsNoCalendarDate) {
    struct TCase {
        std::array<std::uint8_t, 3> Bytes;
        const char* Line;
    };
    for (const TCase& c :
         {TCase{{97, 109, 101}, "Date: 1997-109-101 (no valid date)"},
          TCase{{0, 0, 0}, "Date: 1900-00-00 (no valid date)"},
          TCase{{124, 2, 30}, "Date: 2024-02-30 (no valid date)"},
          TCase{{124, 2, 29}, "Date: 2024-02-29"}, TCase{{255, 12, 31}, "Date: 2155-12-31"}}) {
        SCOPED_TRACE(c.Line);
        test::TBytes dbf = tablegen::BuildDbf(test::SmallTable(), test::kSmallRecords);
        std::copy(c.Bytes.begin(), c.Bytes.end(), dbf.begin() + 1);
        std::string out;
        ASSERT_TRUE(DescribeTable(Put(dbf), out));
        EXPECT_NE(out.find(std::string("\n") + c.Line + "\nRecords in the header"),
                  std::string::npos)
            << out;
    }
}

// An end mark where a record starts ends the table there: the records before it are the ones
// read, and a deletion flag after it is not counted.
TEST_F(TableInfo, EarlyEndMarkIsSaid) {
    test::TBytes dbf = tablegen::BuildDbf(test::SmallTable(), test::kSmallRecords);
    dbf[test::kSmallHeaderLen + test::kSmallRecordLen] = 0x1A;
    dbf[test::kSmallHeaderLen + 2 * test::kSmallRecordLen] = '*';
    std::string out;
    ASSERT_TRUE(DescribeTable(Put(dbf), out));
    EXPECT_NE(out.find("\nRecords by the file size: 3\nRecords read: 1 (the end mark 0x1A where "
                       "record 2 starts ends the table)\nHeader length: 193\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("\nDeleted records: 0\n"), std::string::npos) << out;
}

TEST_F(TableInfo, RealTablesAreDescribed) {
    for (const char* name : {"dbase_03.dbf", "dbase_83.dbf"}) {
        SCOPED_TRACE(name);
        std::string out;
        ASSERT_TRUE(DescribeTable(std::string(MERK_REAL_FIXTURES) + "/" + name, out));
        EXPECT_EQ(out.find("cannot"), std::string::npos) << out;
    }
    std::string out;
    DescribeTable(std::string(MERK_REAL_FIXTURES) + "/dbase_83.dbf", out);
    EXPECT_NE(out.find("\nRecords in the header: 67\nRecords by the file size: 67\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("\nMemo layout: dBASE III\n"), std::string::npos);
}

} // namespace
} // namespace merk
