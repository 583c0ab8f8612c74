// The expected result of opening and walking a table, from the bytes of its file.
#include "table_model.h"

#include <numeric>

namespace merk::fuzz {

namespace {

constexpr std::int64_t HeaderSize = 32;
constexpr std::int64_t DescriptorSize = 32;

std::int64_t Le16(const std::uint8_t* p) {
    return p[0] | p[1] << 8;
}

} // namespace

TExpectedTable ExpectedTable(std::span<const std::uint8_t> Dbf, bool HasDbt, bool IncludeDeleted,
                             std::int32_t MaxRecords) {
    TExpectedTable t;
    const auto size = static_cast<std::int64_t>(Dbf.size());
    if (size < HeaderSize) {
        t.Code = 1007;
        return t;
    }
    const std::uint8_t version = Dbf[0];
    if (version != 0x03 && version != 0x83 && version != 0x8B && version != 0xF5) {
        t.Code = 1001;
        return t;
    }
    t.HeaderLen = Le16(&Dbf[8]);
    t.RecordLen = Le16(&Dbf[10]);
    // The descriptors fill the header up to its last byte, the terminator.
    if (t.HeaderLen < HeaderSize + 1 || t.RecordLen == 0 || t.HeaderLen - 1 > size) {
        t.Code = 1007;
        return t;
    }
    const std::int64_t fields = (t.HeaderLen - HeaderSize - 1) / DescriptorSize;
    for (std::int64_t i = 0; i < fields; ++i)
        t.FieldLengths.push_back(Dbf[std::size_t(HeaderSize + i * DescriptorSize + 16)]);
    const std::int64_t total = std::accumulate(t.FieldLengths.begin(), t.FieldLengths.end(), 0);
    if (total > t.RecordLen - 1) {
        t.Code = 1007;
        return t;
    }
    if ((version == 0x83 || version == 0x8B) && !HasDbt) {
        t.Code = 2;
        return t;
    }
    const std::int64_t count = size < t.HeaderLen ? 0 : (size - t.HeaderLen) / t.RecordLen;
    for (std::int64_t r = 1; r <= count && std::int64_t(t.Records.size()) < MaxRecords; ++r) {
        const std::uint8_t flag = Dbf[std::size_t(t.HeaderLen + (r - 1) * t.RecordLen)];
        // The end mark where a record would start ends the table.
        if (flag == 0x1A) break;
        if (IncludeDeleted || flag != '*') t.Records.push_back(static_cast<std::int32_t>(r));
    }
    return t;
}

std::string_view FieldBytes(std::span<const std::uint8_t> Dbf, const TExpectedTable& Table,
                            std::int32_t RecNo, std::size_t Field) {
    std::int64_t at = Table.HeaderLen + std::int64_t(RecNo - 1) * Table.RecordLen + 1;
    for (std::size_t i = 0; i < Field; ++i)
        at += Table.FieldLengths[i];
    return {reinterpret_cast<const char*>(Dbf.data()) + at, Table.FieldLengths[Field]};
}

} // namespace merk::fuzz
