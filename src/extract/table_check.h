// The check of a table: everything a conversion does, except writing, with every problem
// reported instead of the first ending the work.
#pragma once

#include "extract/table_walk.h"
#include "platform/problem.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace merk {

// What a check found in one table.
struct TCheckCounts {
    std::int32_t Records = 0; // records read
    int Errors = 0;           // problems that end a conversion
    int Notices = 0;          // damage a conversion works around
    // Nothing more could be read from this point on (a damaged header, a failed read).
    bool Stopped = false;
};

// Where what a check finds goes, one problem at a time, in record order, and the table's
// summary last. By default each becomes its line (ProblemLine, CheckSummaryLine) to Line.
class TCheckReport {
  public:
    // A problem; `file` is the name to show for its file.
    virtual void Problem(const TProblem& problem, std::string_view file);
    // What the check of the table at `file` (the path as given) found, after its problems.
    virtual void Summary(std::string_view file, const TCheckCounts& counts);
    // A line of the check's text.
    virtual void Line(std::string_view text) = 0;

  protected:
    ~TCheckReport() = default;
};

// The line of a problem: `FILE: [header, ][record N, ][field F, ][block B: ]what (run-time
// error C)`, or `(notice)` at the end of a notice; no record for a problem of the table's
// make-up, which is the same at every record. `file` is the name to show for the file.
std::string ProblemLine(const TProblem& problem, std::string_view file);

// `n` and the noun for it: "1 record", "200,000 records".
std::string CountOf(std::int64_t n, std::string_view one, std::string_view many);

// The summary line of a check: records read, errors and notices, and where it stopped.
std::string CheckSummaryLine(std::string_view file, const TCheckCounts& counts);

// Checks the table at `path` (a .DBF file) as `conversion` converts it: the table is opened
// as a conversion opens it, Prepare runs, and every record is written as the conversion
// writes it, but into nothing, so no file is created. Each problem is a line to `report`, in
// record order, the table's own file named `path` as given; the summary line comes last. The
// check goes on after an error wherever the file still allows and stops only where nothing
// more can be read. Ends the program only for a user break.
TCheckCounts CheckTable(const std::string& path, TConversion& conversion, TCheckReport& report,
                        const std::string& memo = {});

} // namespace merk
