// The salvage of a damaged table: a conversion that goes on where it would fail and the file
// still allows, and says, record by record, what it had to leave out.
#pragma once

#include "extract/kind_conversion.h"
#include "platform/problem.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace merk {

// What a salvage did with one table.
struct TSalvageCounts {
    std::int32_t Records = 0;   // records read
    std::int32_t Converted = 0; // records written
    int MemosEmptied = 0;       // records written with their memo empty
    int LeftOut = 0;            // records not written
    bool MemoFileLost = false;  // the memo file could not be opened: every memo is empty
    bool Stopped = false;       // nothing more could be read from some point on
    bool Refused = false;       // the table is not converted at all

    // Whether the output lacks something of the table.
    bool Lost() const { return MemosEmptied > 0 || LeftOut > 0 || MemoFileLost || Stopped; }
};

// Where the lines of a salvage go, in record order, and the problem that refuses a table.
class TSalvageReport {
  public:
    // A problem's line (an error's followed by what was done about it), or the summary.
    virtual void Line(std::string_view text) = 0;
    // The table cannot be salvaged, for `problem` (of the file `file`, the name to show):
    // nothing else is said of it, and nothing is written.
    virtual void Refused(const TProblem& problem, std::string_view file) = 0;

  protected:
    ~TSalvageReport() = default;
};

// The summary line: `FILE: 36 records converted, 1 memo left empty, 0 records left out`.
std::string SalvageSummaryLine(std::string_view file, const TSalvageCounts& counts);

// Salvages the table at `path` with the kind's conversion into the import text file of its
// base name (as ConvertAs names it): where the conversion would fail, a memo that fails to
// read is left empty, a record that cannot be written is left out, a memo file that cannot be
// opened leaves every memo empty, each loss a line in the check's form followed by what was
// done; damage the conversion works around is its notice. A damaged header, a version not
// read, or a table of other fields is refused, as the conversion refuses it, and nothing is
// written. Failures to write the output end the program as a conversion's do.
TSalvageCounts SalvageAs(const TKindConversion& kind, const std::string& path,
                         TSalvageReport& report, const std::string& memo = {});

} // namespace merk
