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
#include "platform/console_io.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace merk {

namespace {

// Reads what a table's own bytes say about it and reports the result as plain text or as JSON.
// ReadTableFacts opens the table, parses the header, scans the first byte of each record, then
// reads the field descriptors and the memo header, gathering all of it in one TTableFacts.
// TableInfoText and TableInfoJson work from that struct alone and touch no file, so both forms
// show the same facts. A part that cannot be read leaves a reason in a problem string beside its
// value, and the two writers test that string before they use the value.
constexpr std::uint8_t kReadMode = 0x40;
// Records are counted in chunks of about this many bytes.
constexpr std::size_t kChunk = 256 * 1024;

// Two upper-case digits at least, so 3 gives "0x03"; used for the version byte and for field types
// that are not printable.
std::string Hex(std::uint8_t v) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", v);
    return text;
}

// Wording only: whether a memo file is looked for is decided by MemoLayoutOf in ReadMemo, not by
// these texts. A version added here changes both the text and the JSON output.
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
    // -1 stands for no open file. After a failed DosOpen the callers set it back to -1, so that
    // the destructor closes nothing.
    int H = -1;
    ~THandle() {
        if (H >= 0) DosClose(H);
    }
};

// A line of the text; the value may hold a name of the table or of a file, whose control
// bytes are escaped.
void Key(std::string& out, std::string_view key, std::string_view value) {
    out += key;
    out += ": ";
    // Only the value is escaped; the keys are literals of this program. A line break within a name
    // therefore cannot start a line that looks like another key.
    out += SafeText(value, false);
    out += '\n';
}

// Counts bytes, and `right` puts the text at the right edge: "12" in width 6 becomes four blanks
// and "12". A longer text is returned whole, which pushes its row out of line but loses nothing.
std::string Padded(std::string text, std::size_t width, bool right) {
    // Must come before the subtraction below, which is unsigned and would wrap to a huge length.
    if (text.size() >= width) return text;
    const std::string pad(width - text.size(), ' ');
    return right ? pad + text : text + pad;
}

// The memo file of a table whose header is `h` and whose name without extension is `base`:
// `given`, when it is named by hand, as it is named.
void ReadMemo(TMemoFacts& memo, const TDbfHeader& h, const std::string& base,
              const std::string& given) {
    // Everything starts empty, so an early return leaves File empty for layouts that are not read;
    // TableInfoJson turns that into a null file name.
    memo = {};
    memo.Layout = MemoLayoutOf(h.Version);
    if (memo.Layout != TMemoLayout::III && memo.Layout != TMemoLayout::IV) return;
    // A memo file named by hand is used without the lookup that ResolveDosName does; otherwise it
    // is sought under the table's own directory and name.
    memo.File = given.empty() ? ResolveDosName(base + ".DBT") : given;
    THandle file;
    if (const std::uint16_t code = DosOpen(memo.File, kReadMode, file.H); code != 0) {
        file.H = -1;
        memo.OpenFailure = OpenFailureText(code, memo.File);
        return;
    }
    std::int64_t size = 0;
    std::array<std::uint8_t, kMemoHeadSize> head{};
    std::size_t done = 0;
    if (DosFileSize(file.H, size) != 0 ||
        DosReadAt(file.H, 0, head.data(), head.size(), done) != 0) {
        // A failure here spoils only the next free block. The file did open, so it is still
        // reported with its layout.
        memo.NextFreeProblem = "read failed";
    } else if (const TMemoHeader m = ParseMemoHeader(head.data(), done); !m.Whole) {
        memo.NextFreeProblem = "the file is shorter than 4 bytes";
    } else {
        memo.NextFreeRead = true;
        memo.NextFree = m.NextFree;
    }
    // Worked out from the file's size rather than from its header, and so set in all three cases
    // above.
    memo.Blocks = MemoFileBlocks(size);
}

// Goes from the least known to the most: no readable layout, then a file that did not open, then
// an open file, whose header may still have been unreadable. The first two end the memo part after
// one line.
void DescribeMemo(std::string& out, const TMemoFacts& memo) {
    if (memo.Layout != TMemoLayout::III && memo.Layout != TMemoLayout::IV) {
        Key(out, "Memo file",
            memo.Layout == TMemoLayout::NotRead ? "not read (FoxPro memo file)" : "none");
        return;
    }
    if (!memo.OpenFailure.empty()) {
        Key(out, "Memo file", memo.File + ": " + memo.OpenFailure);
        return;
    }
    Key(out, "Memo file", memo.File);
    Key(out, "Memo layout", memo.Layout == TMemoLayout::III ? "dBASE III" : "dBASE IV");
    Key(out, "Memo block size", std::to_string(kMemoBlockSize));
    Key(out, "Memo next free block",
        memo.NextFreeRead ? GroupedNumber(memo.NextFree)
                          : "cannot be read (" + memo.NextFreeProblem + ")");
    Key(out, "Memo size in blocks", GroupedNumber(static_cast<std::uint64_t>(memo.Blocks)));
}

// What the first byte of each record says, up to an end mark.
struct TRecordFlags {
    // Counts only records before the end mark, as the scan stops there.
    std::int64_t Deleted = 0;
    // The record where an end mark stands in place of the record's first byte (0: none).
    std::int64_t EndMark = 0;
};

// Reads the first byte of each of the `held` records; false when a read fails.
bool ScanRecords(int handle, const TDbfHeader& h, std::int64_t held, TRecordFlags& flags) {
    flags = {};
    const std::uint16_t recordLen = h.RecordLen;
    // Whole records per chunk, so that no record straddles two reads: with a record length of 100
    // it is 2621 records, or 262100 bytes.
    const std::size_t perChunk = std::max<std::size_t>(1, kChunk / recordLen);
    std::vector<std::uint8_t> chunk(perChunk * recordLen);
    for (std::int64_t first = 0; first < held; first += std::int64_t(perChunk)) {
        // The last chunk may be smaller: of 3000 records at 2621 a chunk, the second read takes
        // 379.
        const std::int64_t n = std::min<std::int64_t>(std::int64_t(perChunk), held - first);
        std::size_t done = 0;
        if (DosReadAt(handle, h.HeaderLen + first * recordLen, chunk.data(),
                      static_cast<std::size_t>(n) * recordLen, done) != 0) {
            return false;
        }
        // Bounded by the bytes that arrived, not by those asked for, so after a short read no
        // stale bytes of the previous chunk are taken for records.
        for (std::size_t i = 0; i < done / recordLen; ++i) {
            const std::uint8_t flag = chunk[i * recordLen];
            if (flag == kEndMark) {
                // Record numbers start at 1, which leaves 0 free to mean no end mark: index 4 in a
                // chunk that starts at 2621 is record 2626.
                flags.EndMark = first + std::int64_t(i) + 1;
                return true;
            }
            if (flag == kDeletedFlag) ++flags.Deleted;
        }
    }
    return true;
}

// The date of the header as stored.
std::string DateText(const TDbfHeader& h) {
    char date[32];
    // The year is stored as an offset from 1900, so 124, 3, 7 gives 2024-03-07. An impossible date
    // is printed as it stands; DateValid tells the reader about it.
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", 1900 + h.Year, h.Month, h.Day);
    return date;
}

// A fact that could not be read: null, and why in `notRead` under its key.
void NotRead(TJson& object, TJson& notRead, const char* key, const std::string& why) {
    object[key] = nullptr;
    notRead[key] = why;
}

} // namespace

// Returns false, with `failure` set, only when the table cannot be opened, its size or header
// cannot be read, or the header is not whole. Trouble with records, fields or the memo file still
// returns true and is noted in `facts`. `memo` names the memo file by hand; empty means the one
// beside the table.
bool ReadTableFacts(const std::string& path, TTableFacts& facts, std::string& failure,
                    const std::string& memo) {
    facts = {};
    facts.Table = path;
    const TTablePath parts = SplitTablePath(path);
    const std::string base =
        parts.Dir.empty() && parts.Name.empty() ? "./" : parts.Dir + parts.Name;
    facts.File = ResolveDosName(base + ".DBF");
    THandle table;
    if (const std::uint16_t code = DosOpen(facts.File, kReadMode, table.H); code != 0) {
        table.H = -1;
        failure = path + ": " + OpenFailureText(code, facts.File);
        return false;
    }
    std::int64_t size = 0;
    std::array<std::uint8_t, kDbfHeaderSize> header{};
    std::size_t done = 0;
    if (DosFileSize(table.H, size) != 0 ||
        DosReadAt(table.H, 0, header.data(), header.size(), done) != 0) {
        failure = path + ": read failed";
        return false;
    }
    // A reference into `facts`, so what the parsers below store in `h` is what the caller gets.
    TDbfHeader& h = facts.Header;
    h = ParseDbfHeader(header.data(), done);
    if (!h.Whole) {
        failure = path + ": header cannot be read: the file is shorter than 32 bytes";
        return false;
    }
    facts.DateValid = ValidDate(h.Month, h.Day, static_cast<std::uint16_t>(1900 + h.Year));
    // Taken from the file size because the header's own count may disagree with it; both numbers
    // are reported.
    const std::int64_t held = h.RecordsBySize(size);
    const bool tooMany = held > kMaxRecNo;
    if (h.RecordLen == 0)
        facts.RecordsBySizeProblem = "cannot be told (record length 0)";
    else if (tooMany)
        facts.RecordsBySizeProblem = TooManyRecordsText(held);
    else
        facts.RecordsBySize = held;
    // Deleted records and the end mark: the first byte of each record, up to the end mark.
    TRecordFlags flags;
    // The order of the tests matters: ScanRecords may run only once the record length is known not
    // to be 0 and the count fits a record number.
    const bool scanned = h.RecordLen != 0 && !tooMany && ScanRecords(table.H, h, held, flags);
    if (scanned) facts.EndMark = flags.EndMark;

    // The descriptors, as many as the table library reads for its versions, up to the end byte
    // for any other.
    const std::size_t area = h.DescriptorBytes();
    std::vector<std::uint8_t> bytes(area);
    if (h.HeaderLen <= kDbfHeaderSize) {
        facts.FieldsProblem = "the header length " + std::to_string(h.HeaderLen) + " is below 33";
    } else {
        // A failed read is passed on as 0 bytes, so the parser never takes the zero-filled buffer
        // for descriptors.
        if (DosReadAt(table.H, kDbfHeaderSize, bytes.data(), area, done) != 0) done = 0;
        ParseDbfDescriptors(h, bytes.data(), done);
        if (!h.FieldsRead)
            facts.FieldsProblem = "the header length " + std::to_string(h.HeaderLen) +
                                  " reaches past the end of the file";
    }
    ReadMemo(facts.Memo, h, base, memo);

    // Follows the conditions of `scanned` above, so the last branch is reached only when the scan
    // ran and a read failed.
    if (h.RecordLen == 0)
        facts.DeletedProblem = "cannot be counted (record length 0)";
    else if (tooMany)
        facts.DeletedProblem = "not counted (more records than a record number holds)";
    else if (scanned)
        facts.Deleted = flags.Deleted;
    else
        facts.DeletedProblem = "cannot be counted (read failed)";
    return true;
}

std::string TableInfoText(const TTableFacts& facts) {
    const TDbfHeader& h = facts.Header;
    std::string out;
    Key(out, "Table", facts.Table);
    // Shown only when the lookup ended at another name than the one given, for instance through
    // the added extension.
    if (facts.File != facts.Table) Key(out, "Found as", facts.File);
    Key(out, "Version", Hex(h.Version) + " (" + VersionMeaning(h.Version) + ")");
    Key(out, "Date", DateText(h) + (facts.DateValid ? "" : " (no valid date)"));
    Key(out, "Records in the header", GroupedNumber(h.Records));
    Key(out, "Records by the file size",
        facts.RecordsBySizeProblem.empty()
            ? GroupedNumber(static_cast<std::uint64_t>(facts.RecordsBySize))
            : facts.RecordsBySizeProblem);
    // An end mark at record 8 means 7 records are read, even if the file size has room for more.
    if (facts.EndMark > 0) {
        Key(out, "Records read",
            GroupedNumber(static_cast<std::uint64_t>(facts.EndMark - 1)) +
                " (the end mark 0x1A where record " +
                GroupedNumber(static_cast<std::uint64_t>(facts.EndMark)) +
                " starts ends the table)");
    }
    Key(out, "Header length", std::to_string(h.HeaderLen));
    Key(out, "Record length", std::to_string(h.RecordLen));
    Key(out, "Language driver", std::to_string(h.LanguageDriver));
    Key(out, "Fields",
        facts.FieldsProblem.empty() ? std::to_string(h.Fields.size())
                                    : "cannot be read (" + facts.FieldsProblem + ")");
    DescribeMemo(out, facts.Memo);
    Key(out, "Deleted records",
        facts.DeletedProblem.empty() ? GroupedNumber(static_cast<std::uint64_t>(facts.Deleted))
                                     : facts.DeletedProblem);
    if (!h.Fields.empty()) {
        // The 1 is the deletion flag that opens each record: fields of 10 and 8 bytes make 19. The
        // line appears only when the sum and the header disagree.
        if (const std::size_t total = 1 + h.FieldsLength(); total != h.RecordLen) {
            Key(out, "Field lengths",
                std::to_string(total) + " with the deletion flag, not the record length");
        }
        // The column widths are those of the Padded calls below, 11, 4, 6 and 8 with two blanks
        // between; change them together.
        out += "Name         Type  Length  Decimals\n";
        for (const TDbfField& f : h.Fields) {
            // Unsigned, because a plain char may be negative from 0x80 up and would then compare
            // wrongly with the printable range.
            const auto type = static_cast<std::uint8_t>(f.Type);
            // The name escaped before it is padded, so that its column stays in place.
            out +=
                Padded(SafeText(f.NameText(), false), 11, false) + "  " +
                Padded(type >= 0x20 && type < 0x7F ? std::string(1, f.Type) : Hex(type), 4, false) +
                "  " + Padded(std::to_string(f.Length), 6, true) + "  " +
                Padded(std::to_string(f.Decimals), 8, true) + "\n";
        }
    }
    return out;
}

TJson TableInfoJson(const TTableFacts& facts) {
    const TDbfHeader& h = facts.Header;
    TJson o = JsonObject("info");
    // Filled along the way and attached at the end, so a reader of the JSON can tell a null that
    // has a reason from a plain absence.
    TJson notRead = TJson::object();
    PutText(o, "table", facts.Table);
    PutText(o, "file", facts.File);
    o["version"] = h.Version;
    o["version_meaning"] = VersionMeaning(h.Version);
    o["date"] = DateText(h);
    o["date_valid"] = facts.DateValid;
    o["records_in_header"] = h.Records;
    if (facts.RecordsBySizeProblem.empty())
        o["records_by_size"] = facts.RecordsBySize;
    else
        NotRead(o, notRead, "records_by_size", facts.RecordsBySizeProblem);
    if (facts.EndMark > 0) {
        o["end_mark_record"] = facts.EndMark;
        o["records_read"] = facts.EndMark - 1;
    } else {
        // Null rather than the internal 0, which could be mistaken for a record number. Without an
        // end mark, the count by file size stands as the records read.
        o["end_mark_record"] = nullptr;
        o["records_read"] =
            facts.RecordsBySizeProblem.empty() ? TJson(facts.RecordsBySize) : TJson(nullptr);
    }
    o["header_length"] = h.HeaderLen;
    o["record_length"] = h.RecordLen;
    o["language_driver"] = h.LanguageDriver;
    if (facts.FieldsProblem.empty()) {
        TJson fields = TJson::array();
        for (const TDbfField& f : h.Fields) {
            TJson field = TJson::object();
            PutText(field, "name", f.NameText());
            PutText(field, "type", std::string_view(&f.Type, 1));
            field["length"] = f.Length;
            field["decimals"] = f.Decimals;
            fields.push_back(std::move(field));
        }
        o["fields"] = std::move(fields);
        // Includes the deletion flag, so it can be compared directly with "record_length".
        o["field_lengths"] = 1 + h.FieldsLength();
    } else {
        NotRead(o, notRead, "fields", facts.FieldsProblem);
        o["field_lengths"] = nullptr;
    }
    const TMemoFacts& m = facts.Memo;
    // A table without a memo file gives null and no entry in "not_read", since nothing failed.
    if (m.Layout == TMemoLayout::None) {
        o["memo"] = nullptr;
    } else {
        TJson memo = TJson::object();
        if (m.File.empty())
            memo["file"] = nullptr;
        else
            PutText(memo, "file", m.File);
        memo["layout"] = m.Layout == TMemoLayout::III  ? "dBASE III"
                         : m.Layout == TMemoLayout::IV ? "dBASE IV"
                                                       : "FoxPro";
        // True when the file was opened, even if its header could not be read; hence the further
        // test of NextFreeRead for the next free block alone.
        const bool open = m.Layout != TMemoLayout::NotRead && m.OpenFailure.empty();
        memo["block_size"] = open ? TJson(kMemoBlockSize) : TJson(nullptr);
        memo["next_free_block"] = open && m.NextFreeRead ? TJson(m.NextFree) : TJson(nullptr);
        memo["size_in_blocks"] = open ? TJson(m.Blocks) : TJson(nullptr);
        o["memo"] = std::move(memo);
        if (m.Layout == TMemoLayout::NotRead)
            notRead["memo"] = "not read (FoxPro memo file)";
        else if (!m.OpenFailure.empty())
            notRead["memo"] = m.OpenFailure;
        else if (!m.NextFreeRead)
            notRead["memo_next_free_block"] = m.NextFreeProblem;
    }
    if (facts.DeletedProblem.empty())
        o["deleted_records"] = facts.Deleted;
    else
        NotRead(o, notRead, "deleted_records", facts.DeletedProblem);
    // Present even when empty, so readers need not test for the key.
    o["not_read"] = std::move(notRead);
    return o;
}

// `out` is replaced on both paths: by the whole description, or by one escaped line with the
// reason when the result is false. The memo file is the one found beside the table, as no name is
// passed for it.
bool DescribeTable(const std::string& path, std::string& out) {
    TTableFacts facts;
    std::string failure;
    if (!ReadTableFacts(path, facts, failure)) {
        out = SafeText(failure, false) + "\n";
        return false;
    }
    out = TableInfoText(facts);
    return true;
}

} // namespace merk
