// The make-up of a table: header, fields, memo file and deleted records, read byte by byte.
#include "app/table_info.h"

#include "dbase/dbf_table.h"
#include "dbase/disk_file.h"
#include "dbase/text_utils.h"
#include "extract/import_writer.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/little_endian.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace merk {

namespace {

constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kDescriptorSize = 32;
constexpr std::uint8_t kDescriptorsEnd = 0x0D;
constexpr std::uint8_t kEndMark = 0x1A;
constexpr std::uint8_t kReadMode = 0x40;
constexpr std::int64_t kMemoBlock = 512;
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

// The memo file of a table of version `version` whose name without extension is `base`.
void DescribeMemo(std::string& out, std::uint8_t version, const std::string& base) {
    if (version != 0x83 && version != 0x8B) {
        Key(out, "Memo file", version == 0xF5 ? "not read (FoxPro memo file)" : "none");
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
    Key(out, "Memo layout", version == 0x83 ? "dBASE III" : "dBASE IV");
    Key(out, "Memo block size", std::to_string(kMemoBlock));
    std::int64_t size = 0;
    std::array<std::uint8_t, 4> head{};
    std::size_t done = 0;
    if (DosFileSize(memo.H, size) != 0 || DosReadAt(memo.H, 0, head.data(), 4, done) != 0 ||
        done < 4) {
        Key(out, "Memo next free block", "cannot be read (the file is shorter than 4 bytes)");
    } else {
        Key(out, "Memo next free block", GroupedNumber(GetLE32(head.data())));
    }
    Key(out, "Memo size in blocks",
        GroupedNumber(static_cast<std::uint64_t>((size + kMemoBlock - 1) / kMemoBlock)));
}

// Counts the records of `held` marked as deleted, up to an end mark; false when a read fails.
bool CountDeleted(int handle, std::uint16_t headerLen, std::uint16_t recordLen, std::int64_t held,
                  std::int64_t& deleted) {
    deleted = 0;
    const std::size_t perChunk = std::max<std::size_t>(1, kChunk / recordLen);
    std::vector<std::uint8_t> chunk(perChunk * recordLen);
    for (std::int64_t first = 0; first < held; first += std::int64_t(perChunk)) {
        const std::int64_t n = std::min<std::int64_t>(std::int64_t(perChunk), held - first);
        std::size_t done = 0;
        if (DosReadAt(handle, headerLen + first * recordLen, chunk.data(),
                      static_cast<std::size_t>(n) * recordLen, done) != 0) {
            return false;
        }
        for (std::size_t i = 0; i < done / recordLen; ++i) {
            const std::uint8_t flag = chunk[i * recordLen];
            if (flag == kEndMark) return true;
            if (flag == '*') ++deleted;
        }
    }
    return true;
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
    std::array<std::uint8_t, kHeaderSize> header{};
    std::size_t done = 0;
    if (DosFileSize(table.H, size) != 0 ||
        DosReadAt(table.H, 0, header.data(), header.size(), done) != 0) {
        out = path + ": read failed\n";
        return false;
    }
    if (done < kHeaderSize) {
        out = path + ": header cannot be read: the file is shorter than 32 bytes\n";
        return false;
    }
    const std::uint8_t version = header[0];
    const std::uint16_t headerLen = GetLE16(&header[8]);
    const std::uint16_t recordLen = GetLE16(&header[10]);
    Key(out, "Table", path);
    if (file != path) Key(out, "Found as", file);
    Key(out, "Version", Hex(version) + " (" + VersionMeaning(version) + ")");
    char date[32];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", 1900 + header[1], header[2], header[3]);
    Key(out, "Date", date);
    Key(out, "Records in the header", GroupedNumber(GetLE32(&header[4])));
    const std::int64_t held =
        recordLen == 0 || size < headerLen ? 0 : (size - headerLen) / recordLen;
    const bool tooMany = held > kMaxRecNo;
    Key(out, "Records by the file size",
        recordLen == 0 ? std::string("cannot be told (record length 0)")
        : tooMany      ? TooManyRecordsText(held)
                       : GroupedNumber(static_cast<std::uint64_t>(held)));
    Key(out, "Header length", std::to_string(headerLen));
    Key(out, "Record length", std::to_string(recordLen));
    Key(out, "Language driver", std::to_string(header[29]));

    // The descriptors: up to the end byte or the header's end, whichever comes first.
    const std::size_t area = headerLen > kHeaderSize ? headerLen - kHeaderSize : 0;
    std::vector<std::uint8_t> bytes(area);
    std::string fields;
    std::size_t count = 0;
    std::size_t total = 1;
    if (headerLen <= kHeaderSize) {
        Key(out, "Fields",
            "cannot be read (the header length " + std::to_string(headerLen) + " is below 33)");
    } else if (DosReadAt(table.H, kHeaderSize, bytes.data(), area, done) != 0 || done < area) {
        Key(out, "Fields",
            "cannot be read (the header length " + std::to_string(headerLen) +
                " reaches past the end of the file)");
    } else {
        for (std::size_t at = 0; at + kDescriptorSize <= area && bytes[at] != kDescriptorsEnd;
             at += kDescriptorSize, ++count) {
            const std::uint8_t* d = bytes.data() + at;
            std::string name(reinterpret_cast<const char*>(d), 11);
            name.resize(std::min(name.find('\0'), name.size()));
            const char type = static_cast<char>(d[11]);
            fields +=
                Padded(name, 11, false) + "  " +
                Padded(type >= 0x20 && type < 0x7F ? std::string(1, type) : Hex(d[11]), 4, false) +
                "  " + Padded(std::to_string(d[16]), 6, true) + "  " +
                Padded(std::to_string(d[17]), 8, true) + "\n";
            total += d[16];
        }
        Key(out, "Fields", std::to_string(count));
    }
    DescribeMemo(out, version, base);

    // Deleted records: the first byte of each record, up to the end mark.
    if (std::int64_t deleted = 0; recordLen == 0) {
        Key(out, "Deleted records", "cannot be counted (record length 0)");
    } else if (tooMany) {
        Key(out, "Deleted records", "not counted (more records than a record number holds)");
    } else if (CountDeleted(table.H, headerLen, recordLen, held, deleted)) {
        Key(out, "Deleted records", GroupedNumber(static_cast<std::uint64_t>(deleted)));
    } else {
        Key(out, "Deleted records", "cannot be counted (read failed)");
    }
    if (total != recordLen && count > 0) {
        Key(out, "Field lengths",
            std::to_string(total) + " with the deletion flag, not the record length");
    }
    if (count > 0) {
        out += "Name         Type  Length  Decimals\n";
        out += fields;
    }
    return true;
}

} // namespace merk
