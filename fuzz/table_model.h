// What opening and walking a table must give, worked out from the bytes of the .DBF at once:
// the table target compares the table's reading against it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace merk::fuzz {

struct TExpectedTable {
    // The run-time error opening it must end with (1007 damaged header, 1001 unknown version,
    // 2 for a memo file that is not there), or 0.
    int Code = 0;
    std::int64_t HeaderLen = 0;
    std::int64_t RecordLen = 0;
    std::vector<std::uint8_t> FieldLengths;
    // The record numbers a walk from the top visits, in order.
    std::vector<std::int32_t> Records;
};

// The table `dbf`, its memo file there or not, walked with deleted records accepted or not;
// at most `maxRecords` records are listed.
TExpectedTable ExpectedTable(std::span<const std::uint8_t> dbf, bool hasDbt, bool includeDeleted,
                             std::int32_t maxRecords);

// The bytes of field `field` (from 0) of record `recNo` (from 1).
std::string_view FieldBytes(std::span<const std::uint8_t> dbf, const TExpectedTable& table,
                            std::int32_t recNo, std::size_t field);

} // namespace merk::fuzz
