// TDbfHeader: the fixed part of a .DBF header and its field descriptors from their bytes.
#include "dbase/dbf_header.h"

#include "platform/little_endian.h"

#include <algorithm>

namespace merk {

namespace {

// Field descriptor layout.
constexpr std::size_t fdName = 0;
// The name fills bytes 0 to 10, so the type follows it directly; bytes 12 to 15 and 18 to 31 are
// not read.
constexpr std::size_t fdType = 11;
constexpr std::size_t fdLength = 16;
constexpr std::size_t fdDecimals = 17;

} // namespace

bool DbfVersionRead(std::uint8_t version) {
    return version == 0x03 || version == 0x83 || version == 0x8B || version == 0xF5;
}

bool DbfVersionHasMemo(std::uint8_t version) {
    return version == 0x83 || version == 0x8B || version == 0xF5;
}

TMemoLayout MemoLayoutOf(std::uint8_t version) {
    switch (version) {
    case 0x83:
        return TMemoLayout::III;
    case 0x8B:
        return TMemoLayout::IV;
    case 0xF5:
        return TMemoLayout::NotRead;
    default:
        return TMemoLayout::None;
    }
}

std::string_view TDbfField::NameText() const {
    // Without a NUL the search ends at Name.end(), and the name is all 11 bytes.
    return {Name.data(),
            static_cast<std::size_t>(std::find(Name.begin(), Name.end(), '\0') - Name.begin())};
}

std::size_t TDbfHeader::DescriptorBytes() const {
    // Keeps the unsigned subtraction below from wrapping round to a huge size.
    if (HeaderLen <= kDbfHeaderSize) return 0;
    // Header length 97 gives 64 bytes, two descriptors, for version 0x03, but 65 for a version
    // that is not read.
    return HeaderLen - kDbfHeaderSize - (DbfVersionRead(Version) ? 1 : 0);
}

std::int64_t TDbfHeader::RecordsBySize(std::int64_t size) const {
    if (RecordLen == 0) return 0;
    // With header length 97 and record length 20, a file of 158 bytes gives 61 / 20 = 3 records,
    // the odd byte left out; a file shorter than its header gives 0, not a negative count.
    return std::max<std::int64_t>((size - HeaderLen) / RecordLen, 0);
}

std::size_t TDbfHeader::FieldsLength() const {
    std::size_t total = 0;
    for (const TDbfField& f : Fields)
        total += f.Length;
    return total;
}

TDbfHeader ParseDbfHeader(const std::uint8_t* bytes, std::size_t got) {
    std::array<std::uint8_t, kDbfHeaderSize> b{};
    // Copying into a zeroed array lets every fixed offset below be read even when `got` is short.
    std::copy_n(bytes, std::min(got, b.size()), b.begin());
    TDbfHeader h;
    h.Whole = got >= kDbfHeaderSize;
    h.Version = b[hoVersion];
    h.Year = b[hoYear];
    h.Month = b[hoMonth];
    h.Day = b[hoDay];
    h.Records = GetLE32(&b[hoRecords]);
    h.HeaderLen = GetLE16(&b[hoHeaderLen]);
    h.RecordLen = GetLE16(&b[hoRecordLen]);
    h.LanguageDriver = b[hoLanguageDriver];
    return h;
}

// Version and HeaderLen must be set already, since they decide how large the area is and how it
// ends.
void ParseDbfDescriptors(TDbfHeader& header, const std::uint8_t* bytes, std::size_t got) {
    header.Fields.clear();
    const std::size_t area = header.DescriptorBytes();
    header.FieldsRead = got >= area;
    if (!header.FieldsRead) return;
    const bool read = DbfVersionRead(header.Version);
    header.Fields.reserve(area / kDbfDescriptorSize);
    // A tail below 32 bytes is dropped: an area of 70 gives two descriptors.
    for (std::size_t at = 0; at + kDbfDescriptorSize <= area; at += kDbfDescriptorSize) {
        const std::uint8_t* d = bytes + at;
        // The area of such a version still includes the end byte, and what follows it must not be
        // taken for fields.
        if (!read && d[fdName] == kDescriptorsEnd) break;
        TDbfField& f = header.Fields.emplace_back();
        std::copy_n(d + fdName, f.Name.size(), f.Name.begin());
        f.Type = static_cast<char>(d[fdType]);
        f.Length = d[fdLength];
        f.Decimals = d[fdDecimals];
    }
}

} // namespace merk
