// The converters' common walk: open the table, read ahead, convert record after record with
// the counter, close; the record blocks formatted by helper threads where there are cores.
#pragma once

#include "extract/import_writer.h"
#include "extract/record_view.h"
#include "platform/problem.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace merk {

// What one kind of conversion writes.
class TConversion {
  public:
    // Runs once the table is open in the current area, before the walk: locates the fields,
    // takes the scans the header needs.
    virtual void Prepare() = 0;
    // Writes the header block, before the block of record 1, which `first` reads; only when
    // the walk visits record 1. Always on the program's thread, from the table itself.
    virtual void WriteHeader(const TRecordView& first, TImportWriter& out) = 0;
    // Writes the block of `rec`. A kept record may be written on a helper thread: then this
    // may read only `rec` and what Prepare set, and a failure is a run-time error raised as
    // usual, which the walk reports in record order.
    virtual void WriteRecord(const TRecordView& rec, TImportWriter& out) = 0;
    // The field whose memo text the walk keeps with each record (null: none).
    virtual TRecordField* MemoField() = 0;

    // A kind's conversion is made for each table and owned by whoever runs it.
    virtual ~TConversion() = default;
};

// What a walk that salvages did about a record's errors, or about the table.
enum class TLoss : std::uint8_t {
    MemoEmptied,   // the record is written with its memo empty, as for an empty memo pointer
    RecordLeftOut, // the record is not written
    Refused,       // the table cannot be salvaged (its header block cannot be written)
};

// Where a walk that goes on after a problem puts every problem of the table (the check's and
// the salvage's policies), in record order: as the sink in force on the program's thread it takes
// the problems of the table's opening, of Prepare and of the records read there; those found on a
// helper thread travel with their batch and come to it when the batch is handed on.
class TWalkProblems : public TProblemSink {
  public:
    // The file of the table as its object names it, once the name is known.
    virtual void SetTableFile(std::string name) = 0;
    // Problems are held until the walk reaches their record (Prepare's scans meet later
    // records first).
    virtual void Hold(bool on) = 0;
    // The walk is at `record`: what was held for it and the records before it comes first.
    virtual void AtRecord(std::int32_t record) = 0;
    // A walk that salvages: what it did about `record`, after the record's problems.
    virtual void Lost(std::int32_t, TLoss) {}
    // Whether the table is found not to be salvaged: the walk then ends.
    virtual bool Refused() const { return false; }
};

// What a walk with the policy of TWalkProblems found besides its problems.
struct TWalkEnd {
    std::int32_t Records = 0; // records read
    bool Stopped = false;     // nothing more could be read from some point on
};

// Walks the table at `path` as ConvertTable does, writing nothing, with every problem going
// to `problems` in record order: a run-time error ends the step it happens in (the record,
// or the move to the next), and the walk goes on wherever the file still allows. The helpers
// format and read as in a conversion, their problems kept with their batches. Ends the
// program only for a user break.
TWalkEnd WalkCollecting(const std::string& path, TConversion& conversion, TWalkProblems& problems,
                        const std::string& memo = {});

// Converts the table at `path` as ConvertTable does, with every problem going to `problems`
// as in WalkCollecting, but where a conversion would fail, going on as the file allows: a
// record whose memo fails to read is written with the memo empty, a record that cannot be
// written is left out (TWalkProblems::Lost says which), a memo file that cannot be opened
// leaves every memo empty. A table that `problems` refuses is not converted: the import text
// file then keeps its earlier content. Its full path goes to `createdFile`; false when
// refused.
bool WalkSalvaging(const std::string& path, std::string& createdFile, TConversion& conversion,
                   TWalkProblems& problems, TWalkEnd& end, const std::string& memo = {});

// Converts the table at `path` (a .DBF file) into the import text file of its base name in
// the current directory, whose full path goes to `createdFile`. Every record is visited in
// record-number order; the first is written from the table itself, the others from copies of
// their bytes and memo texts, in batches. Failures end the program as run-time errors: the
// first in record order, after the blocks of the records before it, as in a walk on one
// thread; the import text file then keeps its earlier content.
// `memo`: the memo file's path, when it is not the table's with ".DBT" (the walks above take
// it too).
void ConvertTable(const std::string& path, std::string& createdFile, TConversion& conversion,
                  const std::string& memo = {});

// The threads that format record blocks: 1 formats them on the program's own thread, between
// reading them (the same code, without helpers); 0, the start value, takes the environment
// variable MERKEXT_JOBS if set, else a number fitted to the machine's cores.
// At most kMaxConversionJobs.
constexpr int kMaxConversionJobs = 8;
void SetConversionJobs(int jobs);
int ConversionJobs();

// The sizes the walk hands its work out in. The defaults keep a hand-off cheap beside the
// work it hands on and the batches in flight within a few tens of MiB (a batch of 1 MiB
// measured some 5 % faster on tables with memos than one of 512 KiB, 2 MiB slower again);
// tests make them small, so that helpers run on tables of a few dozen records. The result
// never depends on them.
struct TWalkSizes {
    // A batch is handed on when it holds this many records or bytes of records and memo
    // texts.
    std::size_t BatchRecords = 2048;
    std::size_t BatchBytes = 1024 * 1024;
    // A longer memo is not copied: its record is written from the table, streaming.
    std::size_t KeptMemoLimit = 256 * 1024;
    // Records of a table without memos taken at a time, between two looks for a user break.
    std::size_t RunRecords = 256;
    // The first range, read on the program's thread to size the others, and the fewest
    // records a range after it holds.
    std::int64_t ProbeRecords = 64;
    std::int64_t MinRangeRecords = 16;
    // A range is read in parts of this many bytes, each formatted while it is in the cache,
    // until its output holds RangeOutput; the program's thread reads the rest.
    std::size_t PartBytes = 128 * 1024;
    std::size_t RangeOutput = 4 * 1024 * 1024;
};
// Sizes for the walks after it (TWalkSizes{} for the defaults).
void SetWalkSizes(const TWalkSizes& sizes);

} // namespace merk
