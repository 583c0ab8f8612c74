// The expected result of opening and walking a table, from the bytes of its file.
#include "table_model.h"

#include <numeric>

namespace merk::fuzz {

namespace {

constexpr std::int64_t kHeaderSize = 32;
constexpr std::int64_t kDescriptorSize = 32;

// Both bytes are promoted to int before the shift, so the result is 0 to 65535 and not negative:
// the bytes 0x41 0x01 give 321.
std::int64_t Le16(const std::uint8_t* p) {
    return p[0] | p[1] << 8;
}

} // namespace

// The first check that fails sets the code, so their order matters when a file has several faults:
// 20 bytes give 1007 whatever the version byte, and an unknown version with a bad header gives
// 1001. Records stays empty after a failure.
TExpectedTable ExpectedTable(std::span<const std::uint8_t> dbf, bool hasDbt, bool includeDeleted,
                             std::int32_t maxRecords) {
    TExpectedTable t;
    const auto size = static_cast<std::int64_t>(dbf.size());
    if (size < kHeaderSize) {
        t.Code = 1007;
        return t;
    }
    const std::uint8_t version = dbf[0];
    if (version != 0x03 && version != 0x83 && version != 0x8B && version != 0xF5) {
        t.Code = 1001;
        return t;
    }
    t.HeaderLen = Le16(&dbf[8]);
    t.RecordLen = Le16(&dbf[10]);
    // The descriptors fill the header up to its last byte, the terminator.
    if (t.HeaderLen < kHeaderSize + 1 || t.RecordLen == 0 || t.HeaderLen - 1 > size) {
        t.Code = 1007;
        return t;
    }
    // The division drops an incomplete descriptor: a header of 97 bytes gives (97 - 33) / 32 = 2
    // fields, and so does one of 100.
    const std::int64_t fields = (t.HeaderLen - kHeaderSize - 1) / kDescriptorSize;
    for (std::int64_t i = 0; i < fields; ++i)
        t.FieldLengths.push_back(dbf[std::size_t(kHeaderSize + i * kDescriptorSize + 16)]);
    const std::int64_t total = std::accumulate(t.FieldLengths.begin(), t.FieldLengths.end(), 0);
    // One byte of the record is the deletion flag, so the fields share RecordLen - 1 bytes.
    if (total > t.RecordLen - 1) {
        t.Code = 1007;
        return t;
    }
    if ((version == 0x83 || version == 0x8B) && !hasDbt) {
        t.Code = 2;
        return t;
    }
    // The file may end one byte short of HeaderLen, which counts as no records. A partial record
    // at the end is dropped by the division.
    const std::int64_t count = size < t.HeaderLen ? 0 : (size - t.HeaderLen) / t.RecordLen;
    for (std::int64_t r = 1; r <= count && std::int64_t(t.Records.size()) < maxRecords; ++r) {
        const std::uint8_t flag = dbf[std::size_t(t.HeaderLen + (r - 1) * t.RecordLen)];
        // The end mark where a record would start ends the table.
        if (flag == 0x1A) break;
        if (includeDeleted || flag != '*') t.Records.push_back(static_cast<std::int32_t>(r));
    }
    return t;
}

std::string_view FieldBytes(std::span<const std::uint8_t> dbf, const TExpectedTable& table,
                            std::int32_t recNo, std::size_t field) {
    // The last + 1 steps over the deletion flag. With a header of 97 and records of 11 bytes,
    // record 3 has its first field at 97 + 22 + 1 = 120.
    std::int64_t at = table.HeaderLen + std::int64_t(recNo - 1) * table.RecordLen + 1;
    for (std::size_t i = 0; i < field; ++i)
        at += table.FieldLengths[i];
    return {reinterpret_cast<const char*>(dbf.data()) + at, table.FieldLengths[field]};
}

} // namespace merk::fuzz
