// The converters' common walk: open the table, read ahead, convert record after record with
// the counter, close; the record blocks formatted by helper threads where there are cores.
#pragma once

#include "extract/import_writer.h"
#include "extract/record_view.h"

#include <string>

namespace merk {

// What one kind of conversion writes.
class TConversion {
  public:
    // Runs once the table is open in the current area, before the walk: locates the fields,
    // takes the scans the header needs.
    virtual void Prepare() = 0;
    // Writes the block of `rec` (for record 1 the header block first). A kept record may be
    // written on a helper thread: then this may read only `rec` and what Prepare set, and a
    // failure is a run-time error raised as usual, which the walk reports in record order.
    virtual void WriteRecord(const TRecordView& rec, TImportWriter& out) = 0;
    // The field whose memo text the walk keeps with each record (null: none).
    virtual TRecordField* MemoField() = 0;

  protected:
    ~TConversion() = default;
};

// Converts the table at `path` (a .DBF file) into the import text file of its base name in
// the current directory, whose full path goes to `createdFile`. Every record is visited in
// record-number order; the first is written from the table itself, the others from copies of
// their bytes and memo texts, in batches. Failures end the program as run-time errors: the
// first in record order, after the blocks of the records before it, as in a walk on one
// thread; the import text file then keeps its earlier content.
void ConvertTable(const std::string& path, std::string& createdFile, TConversion& conversion);

// The threads that format record blocks: 1 formats them on the program's own thread, between
// reading them (the same code, without helpers); 0, the start value, takes the environment
// variable MERKEXT_JOBS if set, else a number fitted to the machine's cores.
// At most MaxConversionJobs.
constexpr int MaxConversionJobs = 8;
void SetConversionJobs(int jobs);
int ConversionJobs();

} // namespace merk
