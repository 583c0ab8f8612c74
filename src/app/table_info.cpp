// The make-up of a table: header, fields, memo file and deleted records, the headers parsed as
// the table library parses them.
#include "app/table_info.h"

#include "dbase/dates.h"
#include "dbase/dbf_header.h"
#include "dbase/dbf_table.h"
#include "dbase/disk_file.h"
#include "dbase/memo_header.h"
#include "dbase/text_utils.h"
#include "extract/import_writer.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace merk {

namespace {

constexpr std::uint8_t kReadMode = 0x40;
// Records are counted in chunks of about this many bytes.
constexpr std::size_t kChunk = 256 * 1024;

std::string Hex(std::uint8_t v) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", v);
    return text;
}

std::string VersionMeaning(std::uint8_t v) {
    switch (v) {
    case 0x02:
        return "FoxBASE; not read by the converters";
    case 0x03:
        return "dBASE III without memo file";
    case 0x30:
        return "Visual FoxPro; not read by the converters";
    case 0x31:
        return "Visual FoxPro with autoincrement; not read by the converters";
    case 0x43:
        return "dBASE IV SQL table; not read by the converters";
    case 0x63:
        return "dBASE IV SQL system table; not read by the converters";
    case 0x83:
        return "dBASE III with memo file";
    case 0x8B:
        return "dBASE IV with memo file";
    case 0xCB:
        return "dBASE IV SQL table with memo file; not read by the converters";
    case 0xF5:
        return "FoxPro with memo file (its memo file is not read)";
    case 0xFB:
        return "FoxBASE; not read by the converters";
    default:
        return "unknown; not read by the converters";
    }
}

// Closes the handle on every way out.
struct THandle {
    int H = -1;
    ~THandle() {
        if (H >= 0) DosClose(H);
    }
};

void Key(std::string& out, std::string_view key, std::string_view value) {
    out += key;
    out += ": ";
    out += value;
    out += '\n';
}

std::string Padded(std::string text, std::size_t width, bool right) {
    if (text.size() >= width) return text;
    const std::string pad(width - text.size(), ' ');
    return right ? pad + text : text + pad;
}

// The memo file of a table whose header is `h` and whose name without extension is `base`.
void DescribeMemo(std::string& out, const TDbfHeader& h, const std::string& base) {
    const TMemoLayout layout = MemoLayoutOf(h.Version);
    if (layout != TMemoLayout::III && layout != TMemoLayout::IV) {
        Key(out, "Memo file",
            layout == TMemoLayout::NotRead ? "not read (FoxPro memo file)" : "none");
        return;
    }
    const std::string path = ResolveDosName(base + ".DBT");
    THandle memo;
    if (const std::uint16_t code = DosOpen(path, kReadMode, memo.H); code != 0) {
        memo.H = -1;
        Key(out, "Memo file", path + ": " + OpenFailureText(code, path));
        return;
    }
    Key(out, "Memo file", path);
    Key(out, "Memo layout", layout == TMemoLayout::III ? "dBASE III" : "dBASE IV");
    Key(out, "Memo block size", std::to_string(kMemoBlockSize));
    std::int64_t size = 0;
    std::array<std::uint8_t, kMemoHeadSize> head{};
    std::size_t done = 0;
    if (DosFileSize(memo.H, size) != 0 ||
        DosReadAt(memo.H, 0, head.data(), head.size(), done) != 0) {
        Key(out, "Memo next free block", "cannot be read (read failed)");
    } else if (const TMemoHeader m = ParseMemoHeader(head.data(), done); !m.Whole) {
        Key(out, "Memo next free block", "cannot be read (the file is shorter than 4 bytes)");
    } else {
        Key(out, "Memo next free block", GroupedNumber(m.NextFree));
    }
    Key(out, "Memo size in blocks",
        GroupedNumber(static_cast<std::uint64_t>(MemoFileBlocks(size))));
}

// What the first byte of each record says, up to an end mark.
struct TRecordFlags {
    std::int64_t Deleted = 0;
    // The record where an end mark stands in place of the record's first byte (0: none).
    std::int64_t EndMark = 0;
};

// Reads the first byte of each of the `held` records; false when a read fails.
bool ScanRecords(int handle, const TDbfHeader& h, std::int64_t held, TRecordFlags& flags) {
    flags = {};
    const std::uint16_t recordLen = h.RecordLen;
    const std::size_t perChunk = std::max<std::size_t>(1, kChunk / recordLen);
    std::vector<std::uint8_t> chunk(perChunk * recordLen);
    for (std::int64_t first = 0; first < held; first += std::int64_t(perChunk)) {
        const std::int64_t n = std::min<std::int64_t>(std::int64_t(perChunk), held - first);
        std::size_t done = 0;
        if (DosReadAt(handle, h.HeaderLen + first * recordLen, chunk.data(),
                      static_cast<std::size_t>(n) * recordLen, done) != 0) {
            return false;
        }
        for (std::size_t i = 0; i < done / recordLen; ++i) {
            const std::uint8_t flag = chunk[i * recordLen];
            if (flag == kEndMark) {
                flags.EndMark = first + std::int64_t(i) + 1;
                return true;
            }
            if (flag == kDeletedFlag) ++flags.Deleted;
        }
    }
    return true;
}

// The date of the header as stored, with a word when it is no calendar date.
std::string DateText(const TDbfHeader& h) {
    char date[32];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", 1900 + h.Year, h.Month, h.Day);
    std::string text = date;
    if (!ValidDate(h.Month, h.Day, static_cast<std::uint16_t>(1900 + h.Year))) {
        text += " (no valid date)";
    }
    return text;
}

// A field's name as stored, a control byte written as \xHH so that it cannot act on the
// terminal.
std::string NameText(std::string_view name) {
    std::string text;
    for (const char c : name) {
        const auto b = static_cast<std::uint8_t>(c);
        if (b < 0x20 || b == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", b);
            text += escaped;
        } else {
            text += c;
        }
    }
    return text;
}

} // namespace

bool DescribeTable(const std::string& path, std::string& out) {
    out.clear();
    const TTablePath parts = SplitTablePath(path);
    const std::string base =
        parts.Dir.empty() && parts.Name.empty() ? "./" : parts.Dir + parts.Name;
    const std::string file = ResolveDosName(base + ".DBF");
    THandle table;
    if (const std::uint16_t code = DosOpen(file, kReadMode, table.H); code != 0) {
        table.H = -1;
        out = path + ": " + OpenFailureText(code, file) + "\n";
        return false;
    }
    std::int64_t size = 0;
    std::array<std::uint8_t, kDbfHeaderSize> header{};
    std::size_t done = 0;
    if (DosFileSize(table.H, size) != 0 ||
        DosReadAt(table.H, 0, header.data(), header.size(), done) != 0) {
        out = path + ": read failed\n";
        return false;
    }
    TDbfHeader h = ParseDbfHeader(header.data(), done);
    if (!h.Whole) {
        out = path + ": header cannot be read: the file is shorter than 32 bytes\n";
        return false;
    }
    const std::int64_t held = h.RecordsBySize(size);
    const bool tooMany = held > kMaxRecNo;
    // Deleted records and the end mark: the first byte of each record, up to the end mark.
    TRecordFlags flags;
    const bool scanned = h.RecordLen != 0 && !tooMany && ScanRecords(table.H, h, held, flags);

    Key(out, "Table", path);
    if (file != path) Key(out, "Found as", file);
    Key(out, "Version", Hex(h.Version) + " (" + VersionMeaning(h.Version) + ")");
    Key(out, "Date", DateText(h));
    Key(out, "Records in the header", GroupedNumber(h.Records));
    Key(out, "Records by the file size",
        h.RecordLen == 0 ? std::string("cannot be told (record length 0)")
        : tooMany        ? TooManyRecordsText(held)
                         : GroupedNumber(static_cast<std::uint64_t>(held)));
    if (scanned && flags.EndMark > 0) {
        Key(out, "Records read",
            GroupedNumber(static_cast<std::uint64_t>(flags.EndMark - 1)) +
                " (the end mark 0x1A where record " +
                GroupedNumber(static_cast<std::uint64_t>(flags.EndMark)) +
                " starts ends the table)");
    }
    Key(out, "Header length", std::to_string(h.HeaderLen));
    Key(out, "Record length", std::to_string(h.RecordLen));
    Key(out, "Language driver", std::to_string(h.LanguageDriver));

    // The descriptors, as many as the table library reads for its versions, up to the end byte
    // for any other.
    const std::size_t area = h.DescriptorBytes();
    std::vector<std::uint8_t> bytes(area);
    if (h.HeaderLen <= kDbfHeaderSize) {
        Key(out, "Fields",
            "cannot be read (the header length " + std::to_string(h.HeaderLen) + " is below 33)");
    } else {
        if (DosReadAt(table.H, kDbfHeaderSize, bytes.data(), area, done) != 0) done = 0;
        ParseDbfDescriptors(h, bytes.data(), done);
        Key(out, "Fields",
            h.FieldsRead ? std::to_string(h.Fields.size())
                         : "cannot be read (the header length " + std::to_string(h.HeaderLen) +
                               " reaches past the end of the file)");
    }
    DescribeMemo(out, h, base);

    if (h.RecordLen == 0) {
        Key(out, "Deleted records", "cannot be counted (record length 0)");
    } else if (tooMany) {
        Key(out, "Deleted records", "not counted (more records than a record number holds)");
    } else if (scanned) {
        Key(out, "Deleted records", GroupedNumber(static_cast<std::uint64_t>(flags.Deleted)));
    } else {
        Key(out, "Deleted records", "cannot be counted (read failed)");
    }
    if (h.Fields.empty()) return true;
    if (const std::size_t total = 1 + h.FieldsLength(); total != h.RecordLen) {
        Key(out, "Field lengths",
            std::to_string(total) + " with the deletion flag, not the record length");
    }
    out += "Name         Type  Length  Decimals\n";
    for (const TDbfField& f : h.Fields) {
        const auto type = static_cast<std::uint8_t>(f.Type);
        out += Padded(NameText(f.NameText()), 11, false) + "  " +
               Padded(type >= 0x20 && type < 0x7F ? std::string(1, f.Type) : Hex(type), 4, false) +
               "  " + Padded(std::to_string(f.Length), 6, true) + "  " +
               Padded(std::to_string(f.Decimals), 8, true) + "\n";
    }
    return true;
}

} // namespace merk
