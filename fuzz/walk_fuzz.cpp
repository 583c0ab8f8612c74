// Fuzz target of the conversion walk on helper threads: a table with its memo file converted
// by the Merkato or the Orvalo converter on one thread, then with 2 and 4 jobs. Every job count
// must end as the one thread does: the same exit code, error address and detail line, the
// import text file there or not, and the same bytes in it. The walk's sizes are made small,
// so that helpers run on tables of a few dozen records. Reads of records may be cut short from
// a record K on, as if the file had shrunk there while helpers read ahead: the result must
// then also be that of the table whose file holds only the records before K.
//
// Input: byte 0 options (bit 0: the Orvalo converter on ORVALO.DBF, else the Merkato converter
// on DBF001.DBF; bit 1: no memo file at all; bits 2-3: the walk sizes; bit 4: reads of records
// that start at or before record K end before K, those that start after it see the whole
// file; bit 5: deleted records rejected by the accept test), bytes 1-2 K (little-endian),
// bytes 3-4 the length of the .DBF part (little-endian, cut to what the input holds), then the
// .DBF part, then the rest as the .DBT part.
#include "fuzz_support.h"

#include "dbase/dbf_table.h"
#include "dbase/indexed_table.h"
#include "extract/converters.h"
#include "extract/import_writer.h"
#include "extract/progress.h"
#include "extract/table_walk.h"
#include "platform/little_endian.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace merk;

// Sizes under which tables of a few dozen records are read in many ranges: batches of a few
// records, parts of a record or two, memos copied or streamed from the table, ranges whose
// rest the program's thread reads.
TWalkSizes Sizes(int choice) {
    TWalkSizes s;
    switch (choice) {
    case 0: // a few records a batch, memos of a block or more streamed
        s.BatchRecords = 4;
        s.BatchBytes = 2048;
        s.KeptMemoLimit = 600;
        s.RunRecords = 3;
        s.ProbeRecords = 4;
        s.MinRangeRecords = 2;
        s.PartBytes = 512;
        s.RangeOutput = 4096;
        break;
    case 1: // larger ranges, every memo copied
        s.BatchRecords = 8;
        s.BatchBytes = 8192;
        s.KeptMemoLimit = 64 * 1024;
        s.RunRecords = 8;
        s.ProbeRecords = 8;
        s.MinRangeRecords = 4;
        s.PartBytes = 4096;
        s.RangeOutput = 64 * 1024;
        break;
    case 2: // one record at a time, parts smaller than a record, most memos streamed
        s.BatchRecords = 2;
        s.BatchBytes = 600;
        s.KeptMemoLimit = 200;
        s.RunRecords = 1;
        s.ProbeRecords = 1;
        s.MinRangeRecords = 1;
        s.PartBytes = 100;
        s.RangeOutput = 300;
        break;
    default: // a long first range, then ranges whose output soon goes to the program's thread
        s.BatchRecords = 16;
        s.BatchBytes = 4096;
        s.KeptMemoLimit = 1024;
        s.RunRecords = 16;
        s.ProbeRecords = 24;
        s.MinRangeRecords = 16;
        s.PartBytes = 2048;
        s.RangeOutput = 1024;
        break;
    }
    return s;
}

constexpr std::array<int, 2> kHelperJobs = {2, 4};

// The record reads are short from this record on, for reads that start at or before it
// (0: none are).
std::int32_t gShortFrom = 0;

std::int32_t ShortReads(std::int32_t first, std::int32_t count) {
    if (first > gShortFrom) return count;
    return std::min(count, gShortFrom - first);
}

class TQuietProgress final : public TProgressSink {
  public:
    void Start(std::int32_t) override {}
    void Counter(std::int32_t) override {}
} gQuiet;

// The files of one input, named as the converter's kind names its tables.
struct TNames {
    std::string Table;
    std::string Memo;
    std::string Output;
};

// How one conversion ended.
struct TResult {
    int Code = 0;
    TErrorAddr Addr;
    std::string Detail;
    bool Written = false; // the import text file is there
    std::string Output;
};

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Converts the table in the fuzz directory with `jobs` threads; the import text file of an
// earlier run is removed first, so that one left in place is seen as written.
TResult Convert(bool orvalo, const TNames& names, int jobs) {
    const fuzz::TFuzzDir& dir = fuzz::TFuzzDir::Get();
    dir.Remove(names.Output);
    SetConversionJobs(jobs);
    const std::string table = dir.Path(names.Table);
    TResult r;
    r.Code = fuzz::RunInput(
        [&] {
            if (orvalo)
                ExtractOrvalo(table);
            else
                ExtractMerkato(table);
        },
        table);
    r.Addr = fuzz::LastErrorAddr();
    r.Detail = fuzz::LastDetail();
    std::error_code ec;
    r.Written = std::filesystem::exists(dir.Path(names.Output), ec);
    if (r.Written) r.Output = ReadWhole(dir.Path(names.Output));
    // The output goes in place whole at the end, or not at all; nothing else is left.
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(dir.Path("")), ec)) {
        const std::string name = entry.path().filename().string();
        if (name != names.Table && name != names.Memo && name != names.Output) {
            std::fprintf(stderr, "%d jobs left %s\n", jobs, name.c_str());
            fuzz::Fail("a conversion left a file beside its output");
        }
    }
    if (r.Written != (r.Code == 0)) {
        std::fprintf(stderr, "%d jobs: exit code %d, import text file %s\n", jobs, r.Code,
                     r.Written ? "written" : "missing");
        fuzz::Fail("the import text file written otherwise than the exit code says");
    }
    return r;
}

void Describe(const char* label, const TResult& r) {
    std::fprintf(stderr, "%s: exit code %d at %04X:%04X%s, \"%s\", %s, %zu bytes\n", label, r.Code,
                 r.Addr.Segment, r.Addr.Offset, r.Addr.Set ? "" : " (none)", r.Detail.c_str(),
                 r.Written ? "written" : "not written", r.Output.size());
}

// Bytes of an output as one line: line ends and other control bytes escaped.
std::string Escaped(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F && c != '\\') {
            out += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        }
    }
    return out;
}

// Where the outputs first differ, for the report of a mismatch.
void DescribeOutputs(const std::string& expected, const std::string& got) {
    std::size_t at = 0;
    while (at < expected.size() && at < got.size() && expected[at] == got[at])
        ++at;
    const std::size_t from = at > 40 ? at - 40 : 0;
    const std::string_view a = std::string_view(expected).substr(from, 80);
    const std::string_view b = std::string_view(got).substr(from, 80);
    std::fprintf(stderr, "outputs differ from byte %zu\n  expected: %s\n  got:      %s\n", at,
                 Escaped(a).c_str(), Escaped(b).c_str());
}

void Compare(const TResult& one, const TResult& other, const char* label, const char* what) {
    const bool same = other.Code == one.Code && other.Addr.Set == one.Addr.Set &&
                      other.Addr.Segment == one.Addr.Segment &&
                      other.Addr.Offset == one.Addr.Offset && other.Detail == one.Detail &&
                      other.Written == one.Written && other.Output == one.Output;
    if (same) return;
    Describe("expected", one);
    Describe(label, other);
    if (other.Output != one.Output) DescribeOutputs(one.Output, other.Output);
    fuzz::Fail(what);
}

// The .DBF part cut before record `k`, as a file that holds only the records before it; the
// whole part where it holds no more, or where its header is refused whatever its size.
std::span<const std::uint8_t> CutBefore(std::span<const std::uint8_t> dbf, std::int32_t k) {
    if (k < 1 || dbf.size() < 12) return dbf;
    const std::uint16_t headerLen = GetLE16(&dbf[8]);
    const std::uint16_t recordLen = GetLE16(&dbf[10]);
    if (headerLen < 33 || recordLen == 0) return dbf;
    const std::uint64_t cut = headerLen + std::uint64_t(k - 1) * recordLen;
    return cut < dbf.size() ? dbf.first(static_cast<std::size_t>(cut)) : dbf;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::TInputReader input(data, size);
    const std::uint8_t options = input.Byte();
    const std::uint16_t k = input.Le16();
    const std::uint16_t dbfSize = input.Le16();
    const std::span<const std::uint8_t> dbf = input.Take(dbfSize);
    const std::span<const std::uint8_t> dbt = input.Rest();
    const bool orvalo = options & 1;
    const bool hasDbt = !(options & 2);
    const bool shortReads = options & 0x10;
    const TNames names = orvalo ? TNames{"ORVALO.DBF", "ORVALO.DBT", "ORVALO.CVT"}
                                : TNames{"DBF001.DBF", "DBF001.DBT", "DBF001.CVT"};

    const fuzz::TFuzzDir& dir = fuzz::TFuzzDir::Get();
    for (const char* name :
         {"DBF001.DBF", "DBF001.DBT", "DBF001.CVT", "ORVALO.DBF", "ORVALO.DBT", "ORVALO.CVT"})
        dir.Remove(name);
    dir.Put(names.Table, dbf);
    if (hasDbt) dir.Put(names.Memo, dbt);

    SetImportFileDir(dir.Path(""));
    SetProgressSink(&gQuiet);
    SetWalkSizes(Sizes((options >> 2) & 3));
    IncludeDeleted = !(options & 0x20);
    gShortFrom = shortReads ? k : 0;
    SetRecordReadLimit(shortReads ? ShortReads : nullptr);

    const TResult one = Convert(orvalo, names, 1);
    for (const int jobs : kHelperJobs) {
        const TResult many = Convert(orvalo, names, jobs);
        char label[32];
        std::snprintf(label, sizeof label, "%d jobs", jobs);
        Compare(one, many, label, "helpers ended otherwise than one thread");
    }
    if (shortReads) {
        // Reads short from K are the end of the table there: the file of the records before
        // K alone converts alike.
        SetRecordReadLimit(nullptr);
        const std::span<const std::uint8_t> cut = CutBefore(dbf, k);
        if (cut.size() < dbf.size()) {
            dir.Put(names.Table, cut);
            const TResult shrunk = Convert(orvalo, names, 1);
            Compare(shrunk, one, "short reads",
                    "reads short from K ended otherwise than the table cut before K");
        }
    }

    SetRecordReadLimit(nullptr);
    gShortFrom = 0;
    IncludeDeleted = true;
    SetWalkSizes(TWalkSizes{});
    SetConversionJobs(0);
    SetProgressSink(nullptr);
    SetImportFileDir("");
    return 0;
}
