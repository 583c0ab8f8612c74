// A salvage: the conversion's walk under the policy that goes on, and its lines.
#include "extract/table_salvage.h"

#include "dbase/disk_file.h"
#include "extract/problem_list.h"
#include "extract/table_check.h"

#include <utility>
#include <vector>

namespace merk {

namespace {

// Says each problem of a salvaged table with what was done about it, and decides which
// problems refuse the table.
class TSalvageSink final : public TProblemList {
  public:
    TSalvageSink(const std::string& path, TSalvageReport& report, TSalvageCounts& counts)
        : TProblemList(path), Report_(report), Counts_(counts) {}

    void AtRecord(std::int32_t record) override {
        TProblemList::AtRecord(record);
        if (record != PendingRecord_) FlushPending();
        // Past the first record: nothing that refuses a table comes any more.
        if (record > 1) Start();
    }

    void Lost(std::int32_t record, TLoss loss) override {
        switch (loss) {
        case TLoss::MemoEmptied:
            ++Counts_.MemosEmptied;
            break;
        case TLoss::RecordLeftOut:
            ++Counts_.LeftOut;
            break;
        case TLoss::Refused:
            for (const TProblem& p : Pending_)
                if (p.Kind == TProblemKind::Error) return Refuse(p);
            return Refuse({});
        }
        FlushPending(loss == TLoss::MemoEmptied ? "memo text left empty" : "record left out",
                     record);
    }

    bool Refused() const override { return Counts_.Refused; }

    // The walk is over: what is held is said.
    void Finish() {
        FlushHeld();
        FlushPending();
        Start();
    }

  private:
    void Listed(const TProblem& p) override {
        if (Counts_.Refused) return;
        if (p.Kind == TProblemKind::Error && Refuses(p)) return Refuse(p);
        if (p.Kind == TProblemKind::Error && p.NotOpened) {
            // The memo file could not be opened, or the table has a memo field without one:
            // every memo is empty.
            Counts_.MemoFileLost = true;
            return Say(ProblemLine(p, p.File) + "; salvaged: every memo text left empty");
        }
        // An error is said with what was done about its record, which comes after it; what
        // comes for the same record before that waits with it.
        if (p.Kind == TProblemKind::Error || !Pending_.empty()) {
            if (p.Record != PendingRecord_) FlushPending();
            PendingRecord_ = p.Record;
            Pending_.push_back(p);
            return;
        }
        Say(ProblemLine(p, p.File));
    }

    // What cannot be salvaged: a damaged header or a version not read, the table's own file
    // not opened, or a table without a field the conversion needs.
    bool Refuses(const TProblem& p) const {
        if (p.Header) return true;
        // A memo field without its memo file is salvaged; the table's own file not opened
        // is not.
        if (p.NotOpened) return !p.Structural && p.File == Path();
        return p.Structural;
    }

    void Refuse(const TProblem& problem) {
        Counts_.Refused = true;
        Pending_.clear();
        Early_.clear();
        Report_.Refused(problem, problem.File);
    }

    // The errors waiting for what was done about their record, said with `done` (none: the
    // walk said nothing, as after a read of the table that failed).
    void FlushPending(std::string_view done = {}, std::int32_t record = -1) {
        if (Pending_.empty() || (record >= 0 && record != PendingRecord_)) return;
        std::vector<TProblem> pending = std::move(Pending_);
        Pending_.clear();
        for (const TProblem& p : pending) {
            std::string line = ProblemLine(p, p.File);
            if (p.Kind == TProblemKind::Error) {
                if (!done.empty())
                    line += "; salvaged: " + std::string(done);
                else if (p.Where == whRead && p.File == Path())
                    line += "; salvaged: nothing after it can be read";
            }
            Say(line);
        }
    }

    // Lines before the first record is past wait: a table refused there has only the line
    // that refuses it.
    void Say(std::string line) {
        if (!Started_)
            Early_.push_back(std::move(line));
        else
            Report_.Line(line);
    }

    void Start() {
        if (Started_ || Counts_.Refused) return;
        Started_ = true;
        for (const std::string& line : Early_)
            Report_.Line(line);
        Early_.clear();
    }

    TSalvageReport& Report_;
    TSalvageCounts& Counts_;
    std::vector<TProblem> Pending_; // the current record's, from its first error on
    std::int32_t PendingRecord_ = -1;
    bool Started_ = false;
    std::vector<std::string> Early_;
};

} // namespace

std::string SalvageSummaryLine(std::string_view file, const TSalvageCounts& counts) {
    std::string line(file);
    line += ": " + CountOf(counts.Converted, "record", "records") + " converted, " +
            CountOf(counts.MemosEmptied, "memo", "memos") + " left empty, " +
            CountOf(counts.LeftOut, "record", "records") + " left out";
    if (counts.Stopped) line += "; stopped: nothing more can be read";
    return line;
}

TSalvageCounts SalvageAs(const TKindConversion& kind, const std::string& path,
                         TSalvageReport& report, const std::string& memo) {
    const std::unique_ptr<TConversion> conversion = kind.Make();
    TSalvageCounts counts;
    TSalvageSink sink(path, report, counts);
    TWalkEnd end;
    const bool converted = WalkSalvaging(path, *kind.CreatedFile, *conversion, sink, end, memo);
    sink.Finish();
    if (!converted) {
        if (!counts.Refused) report.Refused({}, path);
        counts.Refused = true;
        return counts;
    }
    counts.Records = end.Records;
    counts.Converted = end.Records - counts.LeftOut;
    counts.Stopped = end.Stopped || sink.ReadFailed();
    report.Line(SalvageSummaryLine(path, counts));
    return counts;
}

} // namespace merk
