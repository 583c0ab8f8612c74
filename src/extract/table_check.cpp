// The check of a table: a conversion's steps on every record with a sink that keeps every
// problem, and the lines it gives.
#include "extract/table_check.h"

#include "dbase/table_reader.h"
#include "dbase/text_utils.h"
#include "dbase/work_area.h"
#include "extract/import_writer.h"
#include "extract/progress.h"
#include "platform/text_buffer.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace merk {

namespace {

// The check's writer keeps no text and writes none; should a text come all the same, this
// buffer of no room takes it nowhere, so memory stays flat whatever is written.
class TDiscardBuffer final : public TTextBuffer {
  protected:
    void Overflow(std::string_view) override {}
};

// A file that is not there to be read at all.
bool OpenFailed(const TProblem& p) {
    return p.Kind == TProblemKind::Error && p.NotOpened && p.Record == 0 && !p.Header;
}

std::string Plural(std::int64_t n, std::string_view one, std::string_view many) {
    return GroupedNumber(static_cast<std::uint64_t>(n)) + " " + std::string(n == 1 ? one : many);
}

// Keeps every problem of one table, puts them in record order, drops repeats and writes
// their lines.
class TCheckSink final : public TProblemSink {
  public:
    TCheckSink(const std::string& path, TCheckReport& report, TCheckCounts& counts)
        : Path_(path), Report_(report), Counts_(counts) {}

    // The file of the table as its object names it: shown as the path given.
    void SetTableFile(std::string name) { TableFile_ = std::move(name); }

    // Problems are held until the walk reaches their record (a scan before the walk meets
    // later records first).
    void Hold(bool on) { Holding_ = on; }

    // The walk is at `record`: what was held for it and the records before it comes first.
    void AtRecord(std::int32_t record) {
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

    void Report(const TProblem& problem) override {
        TProblem p = problem;
        if (p.Record == 0 && !p.Header && !OpenFailed(p)) p.Record = RunErrorContext().Record;
        if (p.File.empty()) p.File = Path_;
        if (Holding_) {
            const auto at = std::upper_bound(
                Held_.begin(), Held_.end(), p.Record,
                [](std::int32_t r, const TProblem& held) { return r < held.Record; });
            Held_.insert(at, std::move(p));
            return;
        }
        Emit(p);
    }

    // A run-time error that ended a step: reported unless the sink had it before it was
    // raised. It is listed at the record the walk is at, as what its detail line says there.
    void Fault(const TRunFault& fault) {
        if (fault.Reported) return;
        TProblem p;
        p.Code = fault.Code;
        p.Addr = fault.Addr;
        p.Record = RunErrorContext().Record;
        p.File = fault.File.empty() ? Path_ : fault.File;
        p.NotOpened = fault.NotOpened;
        TProblem said = fault;
        if (said.Record == p.Record && said.Block < 0) said.Record = 0;
        p.What = DetailText(said);
        Report(p);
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
        if (p.Kind == TProblemKind::Error)
            ++Counts_.Errors;
        else
            ++Counts_.Notices;
        Report_.Problem(p, p.File == TableFile_ || p.File == Path_ ? Path_ : p.File);
    }

    using TKey = std::tuple<TProblemKind, int, std::string, std::int32_t, std::string, std::int64_t,
                            std::string>;

    const std::string& Path_;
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

// Records copied from the table a run at a time, for a walk that writes them from their
// copies: read straight from the table's file by a table reader where one can be made (the
// table visits its records in file order), else taken through the work area. Taking them
// must report nothing: the moves of a run that meets a problem (an end mark, a failed read)
// are made again one record at a time, each problem then in its place.
class TRecordRuns {
  public:
    struct TTaken {
        std::size_t Count = 0;
        const std::int32_t* RecNos = nullptr;
        std::string_view Records;
        std::size_t RecordLen = 0;

        std::string_view Record(std::size_t i) const {
            return Records.substr(i * RecordLen, RecordLen);
        }
    };

    explicit TRecordRuns(bool on) : On_(on) {}

    // Whether the walk takes a run at `recNo`, the current record.
    bool Due(std::int32_t recNo) const { return On_ && recNo > LiveThrough_; }

    // Takes the current record, number `recNo`, and those after it, and leaves the table on
    // the record after them. None where taking them met a problem: the table is then back on
    // `recNo`, and the records up to the one the problem came at are walked live.
    TTaken Take(std::int32_t recNo) {
        Run_.Clear();
        TQuietSink quiet;
        TRunFault fault;
        bool shortRun = false;
        bool failed = false;
        {
            TProblemSinkScope scope(quiet);
            failed = CaptureRunError([&] { shortRun = !TakeRun(recNo); }, fault);
        }
        failed = failed || shortRun;
        if (failed || quiet.Reported || Run_.RecNos.empty()) {
            LiveThrough_ = Run_.RecNos.empty() ? recNo : Run_.RecNos.back() + 1;
            AreaGoTo(recNo);
            return {};
        }
        return {Run_.RecNos.size(), Run_.RecNos.data(), Run_.Records,
                Run_.Records.size() / Run_.RecNos.size()};
    }

    // The reader goes before the table it reads is closed.
    void Done() { Reader_.reset(); }

  private:
    // Keeps only that something was reported.
    struct TQuietSink final : TProblemSink {
        void Report(const TProblem&) override { Reported = true; }
        bool Reported = false;
    };

    // False where the reader stopped short of the records asked for (the file or its end
    // mark came first).
    bool TakeRun(std::int32_t recNo) {
        if (!Reader_ && !NoReader_) {
            Reader_ = AreaTableReader(nullptr);
            NoReader_ = !Reader_;
        }
        if (!Reader_) {
            AreaTakeRecords(kRunRecords, Run_.Records, Run_.RecNos);
            return true;
        }
        const std::int32_t last = static_cast<std::int32_t>(
            std::min<std::int64_t>(AreaRecCount(), std::int64_t{recNo} + kRunRecords - 1));
        const TRunEnd end = Reader_->Read(recNo, last, std::numeric_limits<std::size_t>::max(),
                                          std::numeric_limits<std::size_t>::max(), Run_);
        if (end.Stop != TRunEnd::kDone || Run_.RecNos.empty()) return false;
        // On from the last record taken as the walk moves on from it.
        AreaGoTo(Run_.RecNos.back());
        AreaSkip(1);
        return true;
    }

    static constexpr std::int32_t kRunRecords = 256;

    const bool On_;
    std::int32_t LiveThrough_ = 0;
    std::unique_ptr<TTableReader> Reader_;
    bool NoReader_ = false;
    TRecordRun Run_;
};

// Runs one step of the check; a run-time error that ends it is reported. False then.
bool Step(TCheckSink& sink, const std::function<void()>& body) {
    TRunFault fault;
    if (!CaptureRunError(body, fault)) return true;
    sink.Fault(fault);
    return false;
}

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
    {
        TProblemSinkScope scope(sink);
        TErrorContextScope context(path);
        const TTablePath table = SplitTablePath(path);
        const std::string name =
            table.Dir.empty() && table.Name.empty() ? "./" : table.Dir + table.Name;
        sink.SetTableFile(name + ".DBF");
        AreaSelect(1);
        bool readable = Step(sink, [&] { AreaUseReadOnly(name); });
        const TWorkAreaTable* opened = AreaTable(1);
        readable = readable && opened && opened->State != tsFailed;
        if (readable) readable = Step(sink, [] { AreaSetReadAhead(true); });
        if (readable) {
            Progress().Start(AreaRecCount());
            sink.Hold(true);
            Step(sink, [&] { conversion.Prepare(); });
            sink.Hold(false);
            readable = Step(sink, [] { AreaGoTop(); });
        }
        TDiscardBuffer discard;
        TImportWriter out(discard, false);
        // Records run on inside one capture until one fails: a capture per record would cost
        // more than many a record's work. A failure ends the record it is in (or, in the move
        // to the next record, the table); the walk then goes on from there.
        bool moving = false;
        // A table whose records the conversion reads without a memo is taken in runs of
        // copies (TakeRun), each copy written as long as it reads as the live record would.
        TRecordRuns runs(conversion.MemoField() == nullptr);
        std::int32_t copied = 0; // the copy being written, 0: the current record
        // Record `n` is begun: what was held for it is listed, the counter shows it.
        const auto begin = [&](std::int32_t n) {
            RunErrorContext().Record = n;
            sink.AtRecord(n);
            Progress().Counter(n);
            ++counts.Records;
            moving = false;
        };
        while (readable && !AreaEof()) {
            const bool walked = Step(sink, [&] {
                while (!AreaEof()) {
                    CheckBreak();
                    const std::int32_t recNo = AreaRecNo();
                    if (runs.Due(recNo)) {
                        const TRecordRuns::TTaken taken = runs.Take(recNo);
                        for (std::size_t i = 0; i < taken.Count; ++i) {
                            const std::int32_t n = taken.RecNos[i];
                            if (i > 0) CheckBreak();
                            begin(n);
                            copied = n;
                            try {
                                conversion.WriteRecord(TRecordView::Checked(n, taken.Record(i)),
                                                       out);
                            } catch (const TRecordView::TNotCopied&) {
                                // Written live: the table goes back to it, and on from there.
                                copied = 0;
                                AreaGoTo(n);
                                conversion.WriteRecord(TRecordView::Current(n), out);
                                moving = true;
                                AreaSkip(1);
                                break;
                            }
                        }
                        copied = 0;
                        moving = true;
                        if (taken.Count > 0) continue;
                    }
                    begin(recNo);
                    conversion.WriteRecord(TRecordView::Current(recNo), out);
                    moving = true;
                    AreaSkip(1);
                }
            });
            if (!walked && copied > 0) {
                // A copy's record failed: the walk goes on after it, as from the record itself.
                const std::int32_t failed = std::exchange(copied, 0);
                readable = Step(sink, [failed] {
                    AreaGoTo(failed);
                    AreaSkip(1);
                });
            } else if (!walked) {
                readable = !moving && Step(sink, [] { AreaSkip(1); });
            }
        }
        runs.Done();
        sink.FlushHeld(std::numeric_limits<std::int32_t>::max());
        counts.Stopped = !readable;
        RunErrorContext().Record = 0;
        Step(sink, [] { AreaCloseAll(); });
        Progress().Finish();
    }
    report.Summary(path, counts);
    return counts;
}

} // namespace merk
