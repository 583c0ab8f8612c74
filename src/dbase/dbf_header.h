// TDbfHeader: what the header of a .DBF file states, parsed once for the table and for the
// description of a table (--info).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace merk {

// The fixed part of the header and each field descriptor after it.
constexpr std::size_t kDbfHeaderSize = 32;
constexpr std::size_t kDbfDescriptorSize = 32;
// The byte that ends the descriptors.
constexpr std::uint8_t kDescriptorsEnd = 0x0D;

// Where the fixed part holds what: the parse reads them, a table's write stamps the date and
// the record count.
constexpr std::size_t hoVersion = 0;
constexpr std::size_t hoYear = 1;
constexpr std::size_t hoMonth = 2;
constexpr std::size_t hoDay = 3;
constexpr std::size_t hoRecords = 4;
constexpr std::size_t hoHeaderLen = 8;
constexpr std::size_t hoRecordLen = 10;
constexpr std::size_t hoLanguageDriver = 29;

// The memo file a table of a version goes with.
enum class TMemoLayout : std::uint8_t {
    None,    // no memo file
    III,     // a .DBT of the dBASE III layout
    IV,      // a .DBT of the dBASE IV layout
    NotRead, // a memo file the table library does not read (FoxPro)
};

// The versions the table library reads; a table of any other version is refused.
bool DbfVersionRead(std::uint8_t version);
// Whether a table of the version has a memo file, read or not.
bool DbfVersionHasMemo(std::uint8_t version);
TMemoLayout MemoLayoutOf(std::uint8_t version);

// One field descriptor as the file states it.
struct TDbfField {
    std::array<char, 11> Name{};
    char Type = 0;
    std::uint8_t Length = 0;
    std::uint8_t Decimals = 0;

    // The name up to its NUL.
    std::string_view NameText() const;
};

// The header of a .DBF file as its bytes state it, whether or not the table library would read
// a table by it: the parse checks nothing, so that a table the library refuses can still be
// described. Whole and FieldsRead say what the bytes given to the parse held.
struct TDbfHeader {
    std::uint8_t Version = 0;
    // The date of the last change: years since 1900, month and day as stored, unchecked.
    std::uint8_t Year = 0;
    std::uint8_t Month = 0;
    std::uint8_t Day = 0;
    std::uint32_t Records = 0;
    std::uint16_t HeaderLen = 0;
    std::uint16_t RecordLen = 0;
    std::uint8_t LanguageDriver = 0;
    // All 32 bytes of the fixed part were there; what was missing reads as 0.
    bool Whole = false;
    // The descriptors were all there (DescriptorBytes of them) and are in Fields.
    bool FieldsRead = false;
    std::vector<TDbfField> Fields;

    // How many bytes after the fixed part hold the descriptors, by the header length (0 below
    // 33). For a version the table library reads the last byte of the header is the end of the
    // descriptors, so it is not counted; for any other the whole rest of the header is.
    std::size_t DescriptorBytes() const;
    // The whole records the file's `size` holds after the header (0 for record length 0).
    std::int64_t RecordsBySize(std::int64_t size) const;
    // The sum of the fields' lengths.
    std::size_t FieldsLength() const;
};

// The fixed part from the `got` bytes at the start of the file (at most 32 are looked at).
TDbfHeader ParseDbfHeader(const std::uint8_t* bytes, std::size_t got);
// The descriptors from the `got` bytes that follow the fixed part. For a version the table
// library reads, every whole descriptor of DescriptorBytes counts, whatever its first byte, as
// the table reads them; for any other the descriptors end at the end byte 0x0D. Fewer than
// DescriptorBytes bytes leave FieldsRead false and Fields empty.
void ParseDbfDescriptors(TDbfHeader& header, const std::uint8_t* bytes, std::size_t got);

} // namespace merk
