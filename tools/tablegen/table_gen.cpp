// Generator of .DBF tables: header and record bytes, whole tables, a streaming writer.
#include "tablegen/table_gen.h"

#include "platform/little_endian.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

namespace merk::tablegen {

namespace {

// Sizes and marker bytes of the file format, shared by the in-memory builder and the streaming
// writer so that both produce the same layout.
constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kDescriptorSize = 32;
constexpr std::uint8_t kHeaderEnd = 0x0D;
constexpr std::uint8_t kEndMark = 0x1A;

// Decides both the padding side and which end of an overlong value is cut; types not listed here,
// such as 'N' and 'M', are right-aligned.
bool LeftAligned(char type) {
    return type == 'C' || type == 'D' || type == 'L';
}

// SplitMix64: small, fast and the same on every platform.
std::uint64_t Mix(std::uint64_t x) {
    // The addition keeps an input of 0 from mapping to 0, which the shifts and multiplications
    // alone would do.
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

} // namespace

// The sum starts at 1 for the deletion flag; ProductTable's fields add up to 188, giving 189. The
// total must stay within 65535 to fit the 16-bit result.
std::uint16_t RecordLength(const TGenTable& table) {
    std::size_t len = 1;
    for (const auto& f : table.Fields)
        len += f.Length;
    return static_cast<std::uint16_t>(len);
}

std::uint16_t HeaderLength(const TGenTable& table) {
    // For the 26 fields of ProductTable this is 32 + 32 * 26 + 1 = 865.
    return static_cast<std::uint16_t>(kHeaderSize + kDescriptorSize * table.Fields.size() + 1);
}

std::vector<std::uint8_t> HeaderBytes(const TGenTable& table, std::uint32_t records) {
    // Zero-filling supplies the NUL padding of field names and every header byte not set below.
    std::vector<std::uint8_t> out(HeaderLength(table), 0);
    out[0] = table.Version;
    // The year is stored in one byte as an offset from 1900, so 2024 becomes 124.
    out[1] = static_cast<std::uint8_t>(table.Year - 1900);
    out[2] = static_cast<std::uint8_t>(table.Month);
    out[3] = static_cast<std::uint8_t>(table.Day);
    PutLE32(&out[4], records);
    PutLE16(&out[8], HeaderLength(table));
    PutLE16(&out[10], RecordLength(table));
    for (std::size_t i = 0; i < table.Fields.size(); ++i) {
        const TGenField& f = table.Fields[i];
        std::uint8_t* d = &out[kHeaderSize + i * kDescriptorSize];
        // The cap of 10 leaves the eleventh name byte zero, so even a full-length name stays
        // NUL-terminated.
        std::copy_n(f.Name.begin(), std::min<std::size_t>(f.Name.size(), 10), d);
        d[11] = static_cast<std::uint8_t>(f.Type);
        d[16] = f.Length;
        d[17] = f.Decimals;
    }
    out.back() = kHeaderEnd;
    return out;
}

void AppendRecordBytes(std::vector<std::uint8_t>& out, const TGenTable& table,
                       const TGenRecord& values, bool deleted) {
    out.push_back(deleted ? '*' : ' ');
    for (std::size_t i = 0; i < table.Fields.size(); ++i) {
        const TGenField& f = table.Fields[i];
        std::string_view v = i < values.size() ? std::string_view(values[i]) : "";
        const std::size_t len = f.Length;
        // Right-aligned values lose their leading characters: "12345" in a field of 3 becomes
        // "345". After this cut the view is no longer than the field, so the padding subtraction
        // below can't wrap.
        if (v.size() > len) v = LeftAligned(f.Type) ? v.substr(0, len) : v.substr(v.size() - len);
        const std::size_t pad = len - v.size();
        if (!LeftAligned(f.Type)) out.insert(out.end(), pad, ' ');
        out.insert(out.end(), v.begin(), v.end());
        if (LeftAligned(f.Type)) out.insert(out.end(), pad, ' ');
    }
}

std::vector<std::uint8_t> BuildDbf(const TGenTable& table, const std::vector<TGenRecord>& records,
                                   bool endMark) {
    std::vector<std::uint8_t> out = HeaderBytes(table, static_cast<std::uint32_t>(records.size()));
    for (const auto& r : records)
        AppendRecordBytes(out, table, r);
    if (endMark) out.push_back(kEndMark);
    return out;
}

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing before the state is tested makes a failed final flush count as a failure too; a
    // failed open has already set the same state.
    out.close();
    return static_cast<bool>(out);
}

std::string FormatNumber(double value, int decimals) {
    // The longest finite double has 309 integer digits, so with sign and point there is still room
    // for 89 decimals. If the text doesn't fit, the result is an empty string, which
    // AppendRecordBytes writes as a blank field.
    std::array<char, 400> buf{};
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value,
                                   std::chars_format::fixed, decimals);
    return ec == std::errc() ? std::string(buf.data(), end) : std::string();
}

TDbfWriter::TDbfWriter(const std::string& path, TGenTable table)
    : Table_(std::move(table)), Out_(path, std::ios::binary | std::ios::trunc) {
    // The header goes into the buffer first with a count of 0, as the total isn't known yet;
    // Finish overwrites it.
    Buf_ = HeaderBytes(Table_, 0);
}

void TDbfWriter::Add(const TGenRecord& values, bool deleted) {
    AppendRecordBytes(Buf_, Table_, values, deleted);
    ++Records_;
    // Output is collected into blocks of at least 1 MiB to avoid one write per record.
    if (Buf_.size() >= (1u << 20)) FlushBuffer();
}

void TDbfWriter::FlushBuffer() {
    Out_.write(reinterpret_cast<const char*>(Buf_.data()),
               static_cast<std::streamsize>(Buf_.size()));
    Buf_.clear();
}

// Call once, after the last Add. Without it, whatever is still in the buffer never reaches the
// file and the header count stays 0.
bool TDbfWriter::Finish() {
    Buf_.push_back(kEndMark);
    FlushBuffer();
    std::array<std::uint8_t, 4> count{};
    PutLE32(count.data(), Records_);
    // Offset 4 is where HeaderBytes puts the record count. The flush must come first, because
    // buffered bytes written after this seek would land on top of the header.
    Out_.seekp(4);
    Out_.write(reinterpret_cast<const char*>(count.data()), count.size());
    Out_.close();
    return static_cast<bool>(Out_);
}

TGenTable ProductTable() {
    TGenTable t;
    t.Version = 0x83;
    // ProductRecord returns its values by position, so a field added, removed or moved here needs
    // the same change there.
    t.Fields = {
        {"RECTYPE", 'C', 1, 0},     {"ITEM", 'C', 30, 0},       {"ARTICLENO", 'C', 15, 0},
        {"GIFNAME", 'C', 12, 0},    {"SELL_PRICE", 'N', 10, 2}, {"TAX", 'N', 5, 2},
        {"WARRANTY", 'N', 3, 0},    {"VALUTA", 'C', 3, 0},      {"SHOPTYPE", 'C', 8, 0},
        {"MEMOSCREEN", 'C', 8, 0},  {"FGDCOLOR1", 'N', 2, 0},   {"BGDCOLOR1", 'N', 2, 0},
        {"FGDCOLOR2", 'N', 2, 0},   {"BGDCOLOR2", 'N', 2, 0},   {"STORAGE", 'N', 6, 0},
        {"TRANSFER1", 'N', 6, 0},   {"TRANSFER2", 'N', 6, 0},   {"TRANSFER3", 'N', 6, 0},
        {"TRANSFER4", 'N', 6, 0},   {"TRANSFER5", 'N', 6, 0},   {"BUY_PRICE1", 'N', 10, 2},
        {"BUY_PRICE2", 'N', 10, 2}, {"BUY_PRICE3", 'N', 10, 2}, {"ARTICLE", 'M', 10, 0},
        {"CHANGED", 'D', 8, 0},     {"ACTIVE", 'L', 1, 0},
    };
    return t;
}

TGenRecord ProductRecord(std::uint64_t seed, std::uint64_t index) {
    // The state depends only on seed and index, so a record can be generated on its own, without
    // producing those before it.
    std::uint64_t state = Mix(seed) ^ Mix(index);
    // Each draw replaces the state and reduces it to 0..range-1, so adding or moving a draw
    // changes the values drawn after it.
    auto next = [&state](std::uint64_t range) { return (state = Mix(state)) % range; };
    static constexpr std::array<const char*, 8> kWords = {"Chair", "Table",   "Lamp",  "Shelf",
                                                          "Desk",  "Cabinet", "Stool", "Bench"};
    // Index 0 gives "100000", hence article "A100000" and picture "P100000.GIF". GIFNAME holds 12
    // characters, enough for numbers of up to seven digits.
    const std::string no = std::to_string(100000 + index);
    const double price = static_cast<double>(next(1000000)) / 100.0;
    auto count = [&] { return std::to_string(next(100000)); };
    auto money = [&] { return FormatNumber(static_cast<double>(next(10000000)) / 100.0, 2); };
    // A braced list is evaluated left to right, which fixes the order of the draws and keeps the
    // records reproducible across compilers. The empty value leaves the ARTICLE memo field blank.
    return {
        next(10) == 0 ? "B" : "A",
        std::string(kWords[next(kWords.size())]) + " model " + no,
        "A" + no,
        "P" + no + ".GIF",
        FormatNumber(price, 2),
        next(4) == 0 ? "7.00" : "16.00",
        std::to_string(next(4) * 6),
        "EUR",
        "MEMO",
        "STANDARD",
        std::to_string(next(16)),
        std::to_string(next(8)),
        std::to_string(next(16)),
        std::to_string(next(8)),
        count(),
        count(),
        count(),
        count(),
        count(),
        count(),
        money(),
        money(),
        money(),
        "",
        "2024" + std::string(next(2) == 0 ? "0115" : "1231"),
        next(5) == 0 ? "F" : "T",
    };
}

bool WriteProductTable(const std::string& path, std::uint32_t records, std::uint64_t seed) {
    TDbfWriter w(path, ProductTable());
    for (std::uint32_t i = 0; i < records; ++i)
        w.Add(ProductRecord(seed, i));
    // Write errors aren't checked inside the loop; the stream keeps its failed state, so they
    // surface here.
    return w.Finish();
}

} // namespace merk::tablegen
