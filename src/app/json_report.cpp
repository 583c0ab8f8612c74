// The check's problems and summaries as JSON objects.
#include "app/json_report.h"

namespace merk {

// Turns a check's findings into JSON Lines: the two builders fill an object, JsonLine makes it one
// line and the report hands that to its writer. File names and texts go through PutText because
// their bytes may not be UTF-8. A value that doesn't apply is written as null rather than left
// out, so scripts can rely on the key.
TJson CheckProblemJson(const TProblem& problem, std::string_view file) {
    TJson o = JsonObject("problem");
    PutText(o, "file", file);
    // As the line has them: a problem of the table's make-up names no record.
    if (problem.Record > 0 && !problem.Structural)
        o["record"] = problem.Record;
    else
        o["record"] = nullptr;
    if (problem.Field.empty())
        o["field"] = nullptr;
    else
        PutText(o, "field", problem.Field);
    // Block 0 is a real value, unlike record 0: 0 is written as 0, and -1 as null.
    o["block"] = problem.Block >= 0 ? TJson(problem.Block) : TJson(nullptr);
    o["header"] = problem.Header;
    const bool error = problem.Kind == TProblemKind::Error;
    o["code"] = error ? TJson(problem.Code) : TJson(nullptr);
    o["severity"] = error ? "error" : "notice";
    PutText(o, "what", problem.What);
    return o;
}

TJson CheckSummaryJson(std::string_view file, const TCheckCounts& counts) {
    TJson o = JsonObject("summary");
    PutText(o, "file", file);
    o["records"] = counts.Records;
    o["errors"] = counts.Errors;
    o["notices"] = counts.Notices;
    o["stopped"] = counts.Stopped;
    return o;
}

void TJsonCheckReport::Problem(const TProblem& problem, std::string_view file) {
    // The line already carries its line end, so the writer must not add one.
    Write_(JsonLine(CheckProblemJson(problem, file)));
}

void TJsonCheckReport::Summary(std::string_view file, const TCheckCounts& counts) {
    Write_(JsonLine(CheckSummaryJson(file, counts)));
}

} // namespace merk
