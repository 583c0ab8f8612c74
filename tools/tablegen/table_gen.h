// Generator of .DBF tables for tests and benchmarks: a field list, records, a .DBF file.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace merk::tablegen {

struct TGenField {
    std::string Name; // stored as given (up to 10 characters), NUL-filled to 11 bytes
    char Type = 'C';
    std::uint8_t Length = 1;
    std::uint8_t Decimals = 0;
};

struct TGenTable {
    std::uint8_t Version = 0x03;
    std::vector<TGenField> Fields;
    // Date of the last update in the header.
    int Year = 2024;
    int Month = 1;
    int Day = 1;
};

// One record as the texts of its fields, in field order; missing values are blank.
using TGenRecord = std::vector<std::string>;

// Deletion flag byte plus the field lengths.
std::uint16_t RecordLength(const TGenTable& table);
// Header length: 32 bytes, 32 per field, the 0x0D terminator.
std::uint16_t HeaderLength(const TGenTable& table);

// Header, field descriptors and terminator for a table of `records` records.
std::vector<std::uint8_t> HeaderBytes(const TGenTable& table, std::uint32_t records);

// Appends one record: "C", "D" and "L" values left-aligned and blank-filled, all others
// right-aligned; a value longer than its field keeps its first (left-aligned) or last bytes.
void AppendRecordBytes(std::vector<std::uint8_t>& out, const TGenTable& table,
                       const TGenRecord& values, bool deleted = false);

// A whole table in memory, followed by the end mark 0x1A when `endMark` is set.
std::vector<std::uint8_t> BuildDbf(const TGenTable& table, const std::vector<TGenRecord>& records,
                                   bool endMark = true);

// Writes bytes to a file; false when it cannot be written whole.
bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Fixed-point text of `value` with `decimals` places, independent of the locale.
std::string FormatNumber(double value, int decimals);

// Writes a table record by record, for tables too large to build in memory. The header's
// record count is written by Finish, with the end mark.
class TDbfWriter {
  public:
    TDbfWriter(const std::string& path, TGenTable table);
    void Add(const TGenRecord& values, bool deleted = false);
    // Completes the file; false when any write failed.
    bool Finish();
    std::uint32_t Records() const { return Records_; }

  private:
    void FlushBuffer();

    TGenTable Table_;
    std::ofstream Out_;
    std::vector<std::uint8_t> Buf_;
    std::uint32_t Records_ = 0;
};

// The product table the benchmarks read: the fields of a shop's product table (texts,
// prices, counts, colours and a memo block number), about 180 bytes a record.
TGenTable ProductTable();
// Record `index` (from 0) of the product table; the same seed gives the same records.
TGenRecord ProductRecord(std::uint64_t seed, std::uint64_t index);
// Writes a product table of `records` records; false when the file could not be written.
bool WriteProductTable(const std::string& path, std::uint32_t records, std::uint64_t seed);

} // namespace merk::tablegen
