// The check of a table: the conversion's walk with a policy that keeps every problem, and
// the lines it gives.
#include "extract/table_check.h"

#include "dbase/text_utils.h"
#include "extract/problem_list.h"
#include <tuple>
#include <utility>
#include <vector>

namespace merk {

std::string CountOf(std::int64_t n, std::string_view one, std::string_view many) {
    return GroupedNumber(static_cast<std::uint64_t>(n)) + " " + std::string(n == 1 ? one : many);
}

namespace {

// Writes the lines of the problems of one table and counts them.
class TCheckSink final : public TProblemList {
  public:
    TCheckSink(const std::string& path, TCheckReport& report, TCheckCounts& counts)
        : TProblemList(path), Report_(report), Counts_(counts) {}

  private:
    void Listed(const TProblem& p) override {
        if (p.Kind == TProblemKind::Error)
            ++Counts_.Errors;
        else
            ++Counts_.Notices;
        Report_.Problem(p, p.File);
    }

    TCheckReport& Report_;
    TCheckCounts& Counts_;
};

} // namespace

void TCheckReport::Problem(const TProblem& problem, std::string_view file) {
    Line(ProblemLine(problem, file));
}

void TCheckReport::Summary(std::string_view file, const TCheckCounts& counts) {
    Line(CheckSummaryLine(file, counts));
}

std::string ProblemLine(const TProblem& problem, std::string_view file) {
    std::string line(file);
    line += ": ";
    std::string where;
    const auto add = [&](const std::string& part) {
        if (!where.empty()) where += ", ";
        where += part;
    };
    if (problem.Header) add("header");
    // A problem of the table's make-up is the same at every record: no record is named, as the
    // conversion's detail line names none.
    if (problem.Record > 0 && !problem.Structural) add("record " + std::to_string(problem.Record));
    if (!problem.Field.empty()) add("field " + problem.Field);
    if (problem.Block >= 0) add("block " + std::to_string(problem.Block));
    if (!where.empty()) line += where + ": ";
    line += problem.What;
    if (problem.Kind == TProblemKind::Error)
        line += " (run-time error " + std::to_string(problem.Code) + ")";
    else
        line += " (notice)";
    return line;
}

std::string CheckSummaryLine(std::string_view file, const TCheckCounts& counts) {
    std::string line(file);
    line += ": " + CountOf(counts.Records, "record", "records") + " read, " +
            CountOf(counts.Errors, "error", "errors") + ", " +
            CountOf(counts.Notices, "notice", "notices");
    if (counts.Stopped) line += "; stopped: nothing more can be read";
    return line;
}

TCheckCounts CheckTable(const std::string& path, TConversion& conversion, TCheckReport& report,
                        const std::string& memo) {
    TCheckCounts counts;
    TCheckSink sink(path, report, counts);
    const TWalkEnd end = WalkCollecting(path, conversion, sink, memo);
    sink.FlushHeld();
    counts.Records = end.Records;
    counts.Stopped = end.Stopped || sink.ReadFailed();
    report.Summary(path, counts);
    return counts;
}

} // namespace merk
