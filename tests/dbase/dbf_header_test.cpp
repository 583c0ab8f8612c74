// The parsed DBF header: what the bytes state, unchecked, and the table reading by it.
#include "damaged_tables.h"
#include "dbase/dbf_header.h"
#include "dbase/dbf_table.h"
#include "dbase/memo_header.h"
#include "table_fixture.h"
#include "tablegen/table_gen.h"

#include <gtest/gtest.h>

namespace merk {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The descriptors by the header length: all of them for a version the library reads, up to
// the end byte for any other; too few bytes read none. A header cut short reads as zeros.
TEST(DbfHeader, DescriptorsAreCountedByTheVersionsRule) {
    Bytes dbf = tablegen::BuildDbf(test::SmallTable(), test::kSmallRecords);
    dbf[32 + 2 * 32] = kDescriptorsEnd; // the third name, BORN
    struct TCase {
        std::uint8_t Version;
        std::size_t Bytes;
        std::size_t Fields;
        bool Read;
    };
    for (const TCase& c : {TCase{0x03, 160, 5, true}, TCase{0xF5, 160, 5, true},
                           TCase{0x30, 161, 2, true}, TCase{0x03, 159, 0, false}}) {
        SCOPED_TRACE(c.Version);
        dbf[0] = c.Version;
        TDbfHeader h = ParseDbfHeader(dbf.data(), dbf.size());
        ASSERT_TRUE(h.Whole);
        EXPECT_EQ(h.HeaderLen, test::kSmallHeaderLen);
        EXPECT_EQ(h.DescriptorBytes(), c.Version == 0x30 ? 161u : 160u);
        ParseDbfDescriptors(h, dbf.data() + 32, c.Bytes);
        EXPECT_EQ(h.FieldsRead, c.Read);
        EXPECT_EQ(h.Fields.size(), c.Fields);
        if (c.Fields > 1) {
            EXPECT_EQ(h.Fields[1].NameText(), "PRICE");
        }
    }
    const TDbfHeader cut = ParseDbfHeader(dbf.data(), 9);
    EXPECT_FALSE(cut.Whole);
    EXPECT_EQ(cut.HeaderLen, test::kSmallHeaderLen & 0xFF);
    EXPECT_EQ(cut.RecordLen, 0);

    const Bytes memo = {7, 1, 0, 0};
    EXPECT_EQ(ParseMemoHeader(memo.data(), 4).NextFree, 263u);
    EXPECT_TRUE(ParseMemoHeader(memo.data(), 4).Whole);
    EXPECT_FALSE(ParseMemoHeader(memo.data(), 3).Whole);
    EXPECT_EQ(ParseMemoHeader(memo.data(), 1).NextFree, 7u);
}

// A name that starts with the end byte is a field like any other for the table, and --info
// counts it the same way.
TEST(DbfHeader, TheTableReadsAFieldNamedWithTheEndByte) {
    test::TScratchDir dir;
    Bytes dbf = tablegen::BuildDbf(test::SmallTable(), test::kSmallRecords);
    dbf[32 + 32] = kDescriptorsEnd;
    test::WriteBytes(dir.Path("T.DBF"), dbf);
    TDbfTable table(dir.Path("T"), test::RecordError);
    ASSERT_EQ(table.FieldCount, 5);
    EXPECT_EQ(table.FieldName(2), "\rRICE");
    EXPECT_EQ(table.FieldLength(5), 10);
}

} // namespace
} // namespace merk
