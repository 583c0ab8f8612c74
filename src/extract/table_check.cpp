// The check of a table: the conversion's walk with a policy that keeps every problem, and
// the lines it gives.
#include "extract/table_check.h"

#include "dbase/disk_file.h"
#include "dbase/text_utils.h"

#include <algorithm>
#include <limits>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace merk {

namespace {

// A file that is not there to be read at all.
bool OpenFailed(const TProblem& p) {
    return p.Kind == TProblemKind::Error && p.NotOpened && p.Record == 0 && !p.Header;
}

std::string Plural(std::int64_t n, std::string_view one, std::string_view many) {
    return GroupedNumber(static_cast<std::uint64_t>(n)) + " " + std::string(n == 1 ? one : many);
}

// Keeps every problem of one table, puts them in record order, drops repeats and writes
// their lines.
class TCheckSink final : public TWalkProblems {
  public:
    TCheckSink(const std::string& path, TCheckReport& report, TCheckCounts& counts)
        : Path_(path), Report_(report), Counts_(counts) {}

    // The file of the table as its object names it: shown as the path given.
    void SetTableFile(std::string name) override { TableFile_ = std::move(name); }

    // Problems are held until the walk reaches their record (a scan before the walk meets
    // later records first).
    void Hold(bool on) override { Holding_ = on; }

    // The walk is at `record`: what was held for it and the records before it comes first.
    void AtRecord(std::int32_t record) override {
        if (record != Current_ && !CurrentKeys_.empty()) CurrentKeys_.clear();
        Current_ = record;
        FlushHeld(record);
    }

    void FlushHeld(std::int32_t upTo) {
        if (Held_.empty()) return; // as nearly always: no record walks with its problems held
        const auto end = std::find_if(Held_.begin(), Held_.end(),
                                      [&](const TProblem& p) { return p.Record > upTo; });
        for (auto it = Held_.begin(); it != end; ++it)
            Emit(*it);
        Held_.erase(Held_.begin(), end);
    }

    // Whether a read of the table's own file failed.
    bool ReadFailed() const { return ReadFailed_; }

    void Report(const TProblem& problem) override {
        TProblem p = problem;
        if (p.Record == 0 && !p.Header && !OpenFailed(p)) p.Record = RunErrorContext().Record;
        // The table's file is named by the path given, however its object names it.
        if (p.File.empty() || p.File == TableFile_) p.File = Path_;
        if (Holding_) {
            const auto at = std::upper_bound(
                Held_.begin(), Held_.end(), p.Record,
                [](std::int32_t r, const TProblem& held) { return r < held.Record; });
            Held_.insert(at, std::move(p));
            return;
        }
        Emit(p);
    }

  private:
    void Emit(const TProblem& p) {
        if (p.Structural && FailedFiles_.contains(p.File)) return;
        auto key = std::make_tuple(p.Kind, p.Code, p.File, p.Structural ? 0 : p.Record, p.Field,
                                   p.Block, p.What);
        if (p.Structural || p.Record == 0) {
            if (!TableKeys_.insert(std::move(key)).second) return;
        } else if (!CurrentKeys_.insert(std::move(key)).second) {
            return;
        }
        if (OpenFailed(p)) FailedFiles_.insert(p.File);
        // A read of the table's own file that failed: what it holds after that is not known.
        if (p.Kind == TProblemKind::Error && p.Where == whRead && p.File == Path_)
            ReadFailed_ = true;
        if (p.Kind == TProblemKind::Error)
            ++Counts_.Errors;
        else
            ++Counts_.Notices;
        Report_.Problem(p, p.File);
    }

    using TKey = std::tuple<TProblemKind, int, std::string, std::int32_t, std::string, std::int64_t,
                            std::string>;

    const std::string& Path_;
    bool ReadFailed_ = false;
    TCheckReport& Report_;
    TCheckCounts& Counts_;
    std::string TableFile_;
    bool Holding_ = false;
    std::vector<TProblem> Held_; // in record order
    std::int32_t Current_ = 0;
    std::set<TKey> CurrentKeys_;
    std::set<TKey> TableKeys_;
    std::set<std::string> FailedFiles_;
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
    line += ": " + Plural(counts.Records, "record", "records") + " read, " +
            Plural(counts.Errors, "error", "errors") + ", " +
            Plural(counts.Notices, "notice", "notices");
    if (counts.Stopped) line += "; stopped: nothing more can be read";
    return line;
}

TCheckCounts CheckTable(const std::string& path, TConversion& conversion, TCheckReport& report) {
    TCheckCounts counts;
    TCheckSink sink(path, report, counts);
    const TWalkEnd end = WalkCollecting(path, conversion, sink);
    sink.FlushHeld(std::numeric_limits<std::int32_t>::max());
    counts.Records = end.Records;
    counts.Stopped = end.Stopped || sink.ReadFailed();
    report.Summary(path, counts);
    return counts;
}

} // namespace merk
