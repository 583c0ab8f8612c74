// The converters' walk over a table, with record blocks formatted in batches by helper threads.
#include "extract/table_walk.h"

#include "dbase/work_area.h"
#include "extract/progress.h"
#include "platform/runtime.h"
#include "platform/text_file.h"
#include "platform/threads.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace merk {

namespace {

// The sizes of the walks to come (SetWalkSizes).
TWalkSizes gSizes;
// Batches handed on whose blocks the file may still be writing.
constexpr std::size_t kMaxWriting = 3;
// How often a thread waiting for a batch looks for a user break.
constexpr auto kBreakPoll = std::chrono::milliseconds(10);

int gJobs = 0;

int JobsFromEnvironment() {
    const char* text = std::getenv("MERKEXT_JOBS");
    if (text == nullptr) return 0;
    int jobs = 0;
    const char* end = text + std::char_traits<char>::length(text);
    // Not a number, or outside 0 to kMaxConversionJobs: the default (the command line warns).
    if (std::from_chars(text, end, jobs).ptr != end || jobs < 1 || jobs > kMaxConversionJobs)
        return 0;
    return jobs;
}

// Records copied from the table, in order, and the blocks formatted from them. A batch of a
// range (Last > 0) is read by the thread that formats it, a part at a time into that
// thread's own TRangeReading: the records First to Last, or those up to where End says the
// reading stopped; it keeps their numbers and their blocks.
struct TBatch : TRecordRun {
    std::int32_t First = 0;
    std::int32_t Last = 0;
    TRunEnd End;
    std::size_t ReadBytes = 0; // of records and memo texts read for the range
    TTextBuffer Out;
    // The run-time error of the first record that failed; Out ends before its block.
    bool Faulted = false;
    TRunFault Fault;
    // A walk that collects problems: those of its records, in the order they were found,
    // each with its record; and whether its reading failed so that nothing after it can be
    // read.
    std::vector<TProblem> Problems;
    bool Stopped = false;
    // A walk that salvages: what it did about records of the batch, in record order.
    std::vector<std::pair<std::int32_t, TLoss>> Losses;
    bool Done = false;         // formatted: guarded by the walk's mutex while helpers run
    std::uint64_t Written = 0; // the file's number of its held blocks

    bool Empty() const { return RecNos.empty() && Last == 0; }
    bool Full(const TWalkSizes& sizes) const {
        return RecNos.size() >= sizes.BatchRecords ||
               Records.size() + Memo.size() >= sizes.BatchBytes;
    }
    void Clear() {
        TRecordRun::Clear();
        First = 0;
        Last = 0;
        End = TRunEnd{};
        ReadBytes = 0;
        Out.Clear();
        Faulted = false;
        Problems.clear();
        Stopped = false;
        Losses.clear();
        Done = false;
    }
};

// What one thread reads the parts of a range with, and into.
struct TRangeReading {
    std::unique_ptr<TTableReader> Reader;
    TRecordRun Part;
};

// A problem found where the walk is: its record and file those of the error context of the
// thread that found it, unless it names its own or is about the file's header or opening.
void PlaceProblem(TProblem& problem) {
    const TErrorContext& context = RunErrorContext();
    if (problem.Record == 0 && !problem.Header && !problem.NotOpened)
        problem.Record = context.Record;
    if (problem.File.empty()) problem.File = context.File;
}

// The problem of a run-time error that ended a step at `record`, listed there: its record is
// named once, by the problem, and the rest of what its detail line says is what is wrong.
TProblem FaultProblem(const TRunFault& fault, std::int32_t record) {
    TProblem problem;
    problem.Code = fault.Code;
    problem.Addr = fault.Addr;
    problem.Record = record;
    problem.File = fault.File.empty() ? RunErrorContext().File : fault.File;
    problem.NotOpened = fault.NotOpened;
    TProblem said = fault;
    if (said.Record == record && said.Block < 0) said.Record = 0;
    problem.What = DetailText(said);
    return problem;
}

// The sink in force, on the thread that reads or formats a batch, of a walk that collects
// problems: each is kept in the batch, placed where the thread is, and the work goes on.
class TBatchSink final : public TProblemSink {
  public:
    explicit TBatchSink(std::vector<TProblem>& problems) : Problems_(problems) {}
    void Report(const TProblem& problem) override {
        Problems_.push_back(problem);
        PlaceProblem(Problems_.back());
    }

  private:
    std::vector<TProblem>& Problems_;
};

// Puts a batch's sink in force on this thread while it lives, in a walk that collects.
class TCollectScope {
  public:
    TCollectScope(bool collect, std::vector<TProblem>& problems) : Sink_(problems) {
        if (collect) Scope_.emplace(Sink_);
    }

  private:
    TBatchSink Sink_;
    std::optional<TThreadProblemSinkScope> Scope_;
};

// The buffer of a walk that writes nothing: it keeps no text, and takes what comes nowhere.
class TDiscardBuffer final : public TTextBuffer {
  protected:
    void Overflow(std::string_view) override {}
};

// One walk of the table in the current area, from its current record to its end.
//
// The program's thread reads: it polls the user break, shows the counter, copies each record
// and its memo text into the batch being filled and hands full batches to the helpers. It
// also hands the formatted batches on to the file, in the order they were filled, and raises
// the run-time error of a batch when its turn comes: every record before the failing one has
// then been handed on, and nothing after it. A failure of its own reading (a damaged memo)
// waits in the same way for the batches before it. With no helpers, the program's thread
// formats each batch itself as it is full.
class TBatchWalk {
  public:
    // The helpers start with the first full batch: a table of one batch or less is
    // converted on the program's thread alone, without a thread start.
    // `file`: where the blocks go, null for a walk that writes nothing. `collect`: where
    // every problem goes, for a walk that goes on after one (null: the first error in record
    // order ends the walk).
    TBatchWalk(TTextFile* file, TConversion& conversion, int jobs, TWalkProblems* collect)
        : File_(file), Collect_(collect), Salvage_(file != nullptr && collect != nullptr),
          Conversion_(conversion), Sizes_(gSizes), RecordLen_(AreaRecordView().size()),
          ContextFile_(RunErrorContext().File), Jobs_(jobs) {
        // A salvage of a table whose memo file is not open: every memo reads as none.
        if (const TWorkAreaTable* table = AreaTable(CurrentArea); Salvage_ && table)
            MemoLost_ = Conversion_.MemoField() && (!table->Memo || !table->Memo->FileVar.IsOpen());
    }
    // After a normal end every batch is written; a walk that ends the program gives the
    // file up, so that nothing writes from its batches any more.
    ~TBatchWalk() {
        StopHelpers();
        if (File_ && (!Writing_.empty() || Raised_)) File_->Abandon();
    }

    // Records read, and whether a failure stopped the reading.
    TWalkEnd End() const { return {Visited_, Stopped_}; }
    TBatchWalk(const TBatchWalk&) = delete;
    TBatchWalk& operator=(const TBatchWalk&) = delete;

    void Run() {
        bool first = true;
        bool ranges = true;
        for (;;) {
            TRunFault fault;
            bool moving = false;   // the failure came in the move to the next record
            bool inRanges = false; // or while the ranges were read
            const bool failed = CaptureRunError(
                [&] {
                    while (!AreaEof() && !Refused()) {
                        CheckBreak();
                        RunErrorContext().Record = AreaRecNo();
                        if (!first && ranges && (ranges = StartRanges())) {
                            inRanges = true;
                            RunRanges(AreaRecNo(), AreaRecCount());
                            inRanges = false;
                            break;
                        }
                        if (!first && !Conversion_.MemoField()) {
                            TakeRun();
                            continue;
                        }
                        Count(AreaRecNo());
                        if (first || !Keep()) {
                            HandOnAll();
                            WriteLive();
                            first = false;
                        }
                        moving = true;
                        AreaSkip(1);
                        moving = false;
                    }
                },
                fault);
            // After a failure of the reading here the batch holds the records before the
            // failing one; a failure raised while handing on is the first in record order.
            if (!Raised_) HandOnAll();
            if (!failed) break;
            if (!Collect_) RaiseRunFault(fault);
            // A walk that collects lists the failure where it happened and goes on after
            // the record it ended, unless it ended the move to the next one.
            const std::int32_t at = RunErrorContext().Record;
            if (!fault.Reported) Collect(FaultProblem(fault, at));
            first = false;
            if (moving || inRanges || !Step([] { AreaSkip(1); })) {
                Stopped_ = true;
                break;
            }
        }
        // A break that came while the last batches were handed on ends the walk as one that
        // came between two records: the output is not put in place.
        CheckBreak();
        // Nothing is formatted any more: while the file writes the last batches, the helpers
        // end and the memory of the batches and readers goes, each batch once it is written.
        StopHelpers();
        Readers_.clear();
        Free_.clear();
        while (!Writing_.empty()) {
            if (File_) File_->WaitHeld(Writing_.front()->Written);
            Writing_.pop_front();
        }
    }

    // Runs a step of a walk that collects; a run-time error that ends it is listed. False
    // then.
    bool Step(const std::function<void()>& body) {
        TRunFault fault;
        if (!CaptureRunError(body, fault)) return true;
        if (!fault.Reported) Collect(FaultProblem(fault, RunErrorContext().Record));
        return false;
    }

  private:
    // Whether the rest of the table can be read in ranges, by the threads that format them:
    // so when its records are visited in the order of its file.
    bool StartRanges() {
        Reader_ = MakeReader();
        return Reader_ != nullptr;
    }

    // A reader of the table for one thread, with room for a part; null where none can be
    // made (no memory, no descriptor left for the memo file's copy): the walk then goes on
    // without it, as it would have without threads.
    std::unique_ptr<TRangeReading> MakeReader() {
        TRecordField* memo = Conversion_.MemoField();
        auto reading = std::make_unique<TRangeReading>();
        TRunFault fault;
        if (CaptureRunError(
                [&] {
                    reading->Reader = AreaTableReader(memo ? &memo->Area : nullptr);
                    reading->Part.Records.reserve(Sizes_.PartBytes + RecordLen_);
                    if (memo) reading->Part.Memo.reserve(Sizes_.PartBytes);
                },
                fault) ||
            !reading->Reader)
            return nullptr;
        return reading;
    }

    // The records `first` to `last` in ranges of a batch each, read and formatted by the
    // helpers (or here): this thread only hands them out, and on in order. The first range
    // is read here before any helper starts: what its records take, memo texts included,
    // sizes the ranges after it (PerRange_).
    void RunRanges(std::int32_t first, std::int32_t last) {
        std::int64_t r = first;
        // Ranges after the table's end, once a reader found it, would only be dropped.
        while (r <= last && !TableEnded_ && !Refused() &&
               r < EndAt_.load(std::memory_order_relaxed)) {
            CheckBreak();
            RunErrorContext().Record = static_cast<std::int32_t>(r);
            const bool probe = r == first;
            const std::int64_t count =
                probe ? Sizes_.ProbeRecords : std::max(PerRange_, Sizes_.MinRangeRecords);
            const std::int64_t end = std::min<std::int64_t>(r + count - 1, last);
            Filling_ = NewBatch();
            Filling_->First = static_cast<std::int32_t>(r);
            Filling_->Last = static_cast<std::int32_t>(end);
            if (probe || end == last)
                Submit();
            else
                SubmitFull();
            r = end + 1;
        }
        HandOnAll();
    }

    // Records in a range after the first: about a batch's bytes of records and memo texts, as
    // the first range's records took them.
    void SizeRanges(const TBatch& probe) {
        const std::size_t records = probe.RecNos.size();
        const auto most = static_cast<std::int64_t>(Sizes_.BatchRecords);
        if (records == 0) {
            PerRange_ = most;
            return;
        }
        const std::size_t perRecord = std::max<std::size_t>(probe.ReadBytes / records, 1);
        PerRange_ =
            std::clamp<std::int64_t>(static_cast<std::int64_t>(Sizes_.BatchBytes / perRecord),
                                     std::min(Sizes_.MinRangeRecords, most), most);
    }

    // Reads the range of a batch with `reading` and formats it, in parts of PartBytes of
    // records and memo texts, until its output holds RangeOutput. A failure of the reading
    // ends the batch at its record, after the blocks of the records before it, unless
    // formatting one of those failed first.
    void ReadAndFormat(TBatch& batch, TRangeReading& reading) {
        std::int32_t next = batch.First;
        TRecordRun& part = reading.Part;
        for (;;) {
            part.Clear();
            TRunFault readFault;
            bool readFailed = false;
            const std::size_t readFrom = batch.Problems.size();
            {
                TThreadErrorContext own;
                TCollectScope collecting(Collect_ != nullptr, batch.Problems);
                readFailed = CaptureRunError(
                    [&] {
                        own.Context.File = ContextFile_;
                        own.Context.Record = next;
                        batch.End = reading.Reader->Read(next, batch.Last, Sizes_.PartBytes,
                                                         Sizes_.KeptMemoLimit, part);
                    },
                    readFault);
                if (readFailed && Collect_) KeepFault(batch, readFault, own.Context.Record);
            }
            batch.ReadBytes += part.Bytes();
            if (batch.End.Stop == TRunEnd::kReadFailed) {
                // Only where the sink let the reading go on after the failure (it is listed):
                // the table ends there, short of what it holds.
                batch.End.Stop = TRunEnd::kTableEnd;
                batch.Stopped = true;
            }
            if (batch.End.Stop == TRunEnd::kTableEnd) NoteEnd(batch.End.Next);
            Format(batch, part, readFrom);
            if (batch.Faulted) return;
            if (readFailed && Collect_) {
                // Listed already: what the reading did not reach cannot be read.
                batch.Stopped = true;
                return;
            }
            if (readFailed) {
                batch.Faulted = true;
                batch.Fault = std::move(readFault);
                return;
            }
            if (batch.End.Stop != TRunEnd::kFull || batch.Out.Size() >= Sizes_.RangeOutput) return;
            next = batch.End.Next;
        }
    }

    // The blocks of a batch handed on: its records counted, its failure raised, and the rest
    // of its range after where the reading stopped taken here, a record whose memo is too
    // long to copy written from the table, streaming.
    void FinishRange(TBatch& batch) {
        if (PerRange_ == 0) SizeRanges(batch);
        HandOnRecords(batch);
        if (batch.Faulted) Raise(batch.Fault);
        TRunEnd end = batch.End;
        const std::int32_t last = batch.Last;
        while (end.Stop == TRunEnd::kFull || end.Stop == TRunEnd::kLongMemo) {
            std::int32_t next = end.Next;
            if (end.Stop == TRunEnd::kLongMemo) {
                CheckBreak();
                RunErrorContext().Record = next;
                Count(next);
                AreaGoTo(next);
                // The file has shrunk since the record was read: the table ends there.
                if (AreaEof()) {
                    NoteEnd(next);
                    TableEnded_ = true;
                    return;
                }
                WriteLive();
                if (next++ == last) return;
            }
            std::unique_ptr<TBatch> rest = NewBatch();
            rest->First = next;
            rest->Last = last;
            ReadAndFormat(*rest, *Reader_);
            if (File_) rest->Written = File_->WriteHeld(rest->Out.View());
            end = rest->End;
            TBatch& written = *rest;
            Writing_.push_back(std::move(rest));
            HandOnRecords(written);
            if (written.Faulted) Raise(written.Fault);
            if (written.Stopped) {
                Stopped_ = true;
                end.Stop = TRunEnd::kTableEnd;
            }
            while (Writing_.size() > kMaxWriting)
                Recycle();
        }
        if (end.Stop == TRunEnd::kTableEnd) TableEnded_ = true;
    }

    // The records of a range's batch handed on: each counted, and in a walk that collects,
    // the problems found with them listed in record order.
    void HandOnRecords(TBatch& batch) {
        ListProblems(batch);
        for (const std::int32_t recNo : batch.RecNos)
            Count(recNo);
    }

    // In a walk that collects, the problems found with the records of a batch handed on, in
    // record order.
    void ListProblems(TBatch& batch) {
        if (!Collect_) return;
        std::stable_sort(batch.Problems.begin(), batch.Problems.end(),
                         [](const TProblem& a, const TProblem& b) { return a.Record < b.Record; });
        auto loss = batch.Losses.begin();
        for (const TProblem& problem : batch.Problems) {
            // What was done about a record comes after its problems.
            for (; loss != batch.Losses.end() && loss->first < problem.Record; ++loss)
                Collect_->Lost(loss->first, loss->second);
            if (problem.Record > 0) Collect_->AtRecord(problem.Record);
            Collect_->Report(problem);
        }
        for (; loss != batch.Losses.end(); ++loss)
            Collect_->Lost(loss->first, loss->second);
        if (!batch.RecNos.empty()) Collect_->AtRecord(batch.RecNos.back());
    }

    bool Refused() const { return Collect_ && Collect_->Refused(); }

    // A record read: the counter shows it.
    void Count(std::int32_t recNo) {
        ++Visited_;
        Progress().Counter(recNo);
    }

    // A problem the walk itself met on the program's thread, in its place.
    void Collect(const TProblem& problem) {
        if (problem.Record > 0) Collect_->AtRecord(problem.Record);
        Collect_->Report(problem);
    }

    // Writes the current record from the table. In a walk that collects, a run-time error
    // that ends it is listed, and the walk goes on.
    void WriteLive() {
        TTextBuffer& out = File_ ? static_cast<TTextBuffer&>(*File_) : Discard_;
        TImportWriter writer(out, File_ != nullptr);
        const auto write = [&] {
            if (AreaRecNo() == 1) Conversion_.WriteHeader(TRecordView::Live(), writer);
            Conversion_.WriteRecord(TRecordView::Live(), writer);
        };
        if (!Collect_) return write();
        Collect_->AtRecord(AreaRecNo());
        if (!Salvage_) {
            Step(write);
            return;
        }
        SalvageLive(writer);
    }

    // Writes the current record from the table in a walk that salvages. It is first written
    // into nothing, its problems listed: where that fails the record is left out, where its
    // memo failed to read it is written with the memo empty; else it is written as in a
    // conversion. A header block that cannot be written refuses the table.
    void SalvageLive(TImportWriter& writer) {
        const std::int32_t recNo = AreaRecNo();
        if (recNo == 1 && !Step([&] { Conversion_.WriteHeader(TRecordView::Live(), writer); })) {
            Collect_->Lost(recNo, TLoss::Refused);
            return;
        }
        std::vector<TProblem> seen;
        TRunFault fault;
        bool failed = false;
        {
            TCollectScope collecting(true, seen);
            TImportWriter none(Discard_, false);
            failed =
                CaptureRunError([&] { Conversion_.WriteRecord(TRecordView::Live(), none); }, fault);
        }
        bool memoFailed = false;
        for (const TProblem& problem : seen) {
            memoFailed = memoFailed || problem.Kind == TProblemKind::Error;
            Collect_->Report(problem);
        }
        if (failed) {
            if (!fault.Reported) Collect(FaultProblem(fault, recNo));
            Collect_->Lost(recNo, TLoss::RecordLeftOut);
            return;
        }
        memoFailed = memoFailed || (MemoLost_ && HasMemo(AreaRecordView()));
        const TRecordView noMemo(recNo, AreaRecordView(), {}, 0);
        // Its problems are listed: written again, they would be twice.
        std::vector<TProblem> again;
        const bool written = Step([&] {
            TCollectScope collecting(true, again);
            Conversion_.WriteRecord(memoFailed ? noMemo : TRecordView::Live(), writer);
        });
        if (!written || memoFailed)
            Collect_->Lost(recNo, written ? TLoss::MemoEmptied : TLoss::RecordLeftOut);
    }

    // Whether the record `bytes` has a memo, by its memo field.
    bool HasMemo(std::string_view bytes) {
        const TRecordField* memo = Conversion_.MemoField();
        if (!memo || !memo->Present) return false;
        return bytes.substr(memo->Offset, memo->Length).find_first_not_of(' ') !=
               std::string_view::npos;
    }

    // The table ends before record `recNo`, as a reader found: its end mark, or the end of
    // its file. The ranges after it are neither read nor handed on.
    void NoteEnd(std::int64_t recNo) {
        std::int64_t seen = EndAt_.load(std::memory_order_relaxed);
        while (recNo < seen && !EndAt_.compare_exchange_weak(seen, recNo))
            ;
    }

    // Raises the first failure in record order; nothing after it is handed on.
    [[noreturn]] void Raise(const TRunFault& fault) {
        Raised_ = true;
        RaiseRunFault(fault);
    }

    // Copies the current record, with its memo text, into the batch being filled; false for a
    // record to write from the table instead.
    bool Keep() {
        if (!Filling_) Filling_ = NewBatch();
        TBatch& batch = *Filling_;
        TMemoSpan span;
        if (TRecordField* memo = Conversion_.MemoField()) {
            span.Begin = batch.Memo.size();
            TMemoTextCopy copy(batch.Memo, Sizes_.KeptMemoLimit);
            const std::size_t problems = batch.Problems.size();
            {
                TCollectScope collecting(Collect_ != nullptr, batch.Problems);
                AreaMemoText(memo->Area, copy);
            }
            if (copy.Cut) {
                // Read again from the table as it is written, its problems with it.
                batch.Problems.resize(problems);
                return false;
            }
            span.End = batch.Memo.size();
            span.Width = copy.Width;
        }
        batch.Memos.push_back(span);
        batch.Records.append(AreaRecordView());
        batch.RecNos.push_back(AreaRecNo());
        if (batch.Full(Sizes_)) SubmitFull();
        return true;
    }

    // A table without memos is taken a run of records at a time, the counter shown for each:
    // the records are copied straight on, without the steps of a skip for each.
    void TakeRun() {
        if (!Filling_) Filling_ = NewBatch();
        TBatch& batch = *Filling_;
        const std::size_t first = batch.RecNos.size();
        const std::size_t room = std::min(
            {Sizes_.BatchRecords - first,
             (Sizes_.BatchBytes - std::min(batch.Records.size(), Sizes_.BatchBytes)) / RecordLen_ +
                 1,
             Sizes_.RunRecords});
        {
            TCollectScope collecting(Collect_ != nullptr, batch.Problems);
            AreaTakeRecords(static_cast<std::int32_t>(room), batch.Records, batch.RecNos);
        }
        batch.Memos.resize(batch.RecNos.size());
        for (std::size_t i = first; i < batch.RecNos.size(); ++i)
            Count(batch.RecNos[i]);
        if (batch.Full(Sizes_)) SubmitFull();
    }

    // Room for a full batch at once: growing it step by step would copy it each time. A walk
    // in ranges reads the records into the reading thread's part, not into the batch.
    std::unique_ptr<TBatch> MakeBatch() {
        auto batch = std::make_unique<TBatch>();
        if (!Reader_) {
            batch->Records.reserve(Sizes_.BatchBytes + RecordLen_);
            if (Conversion_.MemoField()) batch->Memo.reserve(Sizes_.BatchBytes);
        }
        // A full batch's blocks mostly fit.
        batch->Out.Reserve(2 * Sizes_.BatchBytes);
        return batch;
    }

    std::unique_ptr<TBatch> NewBatch() {
        if (Free_.empty()) return MakeBatch();
        std::unique_ptr<TBatch> batch = std::move(Free_.back());
        Free_.pop_back();
        return batch;
    }

    // Formats the blocks of a batch; runs on a helper thread, or on the program's. A failure
    // names the record being formatted, whichever thread it is on. Nothing here allocates
    // outside the capture: running out of memory is this batch's failure like any other.
    // `run`: the records to format, the batch's own or a part of its range (whose numbers
    // are then added to the batch's).
    // `readFrom`: where the problems found while reading `run` start among the batch's.
    void Format(TBatch& batch, const TRecordRun& run, std::size_t readFrom) {
        // The problems found while reading the records, for a walk that salvages.
        const std::size_t readTo = batch.Problems.size();
        std::size_t readAt = readFrom;
        TThreadErrorContext own;
        TErrorContext& context = own.Context;
        TCollectScope collecting(Collect_ != nullptr, batch.Problems);
        std::size_t mark = batch.Out.Size();
        batch.Faulted = CaptureRunError(
            [&] {
                context.File = ContextFile_;
                if (&run != &batch && !run.RecNos.empty()) {
                    // No room for the numbers is a failure at the part's first record.
                    context.Record = run.RecNos.front();
                    batch.RecNos.insert(batch.RecNos.end(), run.RecNos.begin(), run.RecNos.end());
                }
            },
            batch.Fault);
        if (batch.Faulted) return StopAt(batch, context.Record);
        TImportWriter out(batch.Out, File_ != nullptr);
        const std::string_view records = run.Records;
        const std::string_view memo = run.Memo;
        // In a walk that collects, a record that fails is listed and the next one follows.
        for (std::size_t next = 0; next < run.RecNos.size();) {
            batch.Faulted = CaptureRunError(
                [&] {
                    for (; next < run.RecNos.size(); ++next) {
                        mark = batch.Out.Size();
                        context.Record = run.RecNos[next];
                        const TMemoSpan& span = run.Memos[next];
                        const std::string_view bytes =
                            records.substr(next * RecordLen_, RecordLen_);
                        const TRecordView rec(run.RecNos[next], bytes,
                                              memo.substr(span.Begin, span.End - span.Begin),
                                              span.Width);
                        if (Salvage_ && MemoFailed(batch, run.RecNos[next], readAt, readTo, bytes))
                            [[unlikely]] {
                            Conversion_.WriteRecord(TRecordView(run.RecNos[next], bytes, {}, 0),
                                                    out);
                            batch.Losses.emplace_back(run.RecNos[next], TLoss::MemoEmptied);
                            continue;
                        }
                        Conversion_.WriteRecord(rec, out);
                    }
                },
                batch.Fault);
            if (!batch.Faulted) break;
            batch.Out.Truncate(mark);
            if (!Collect_) return;
            batch.Faulted = false;
            KeepFault(batch, batch.Fault, context.Record);
            if (Salvage_) KeepLoss(batch, context.Record);
            ++next;
        }
    }

    // In a walk that salvages, whether the memo of record `recNo` (`bytes`) failed to read:
    // an error found while reading it, among the batch's problems from `at` to `to` (in record
    // order; `at` moves on with the records), or the memo file is not open and it has a memo.
    bool MemoFailed(const TBatch& batch, std::int32_t recNo, std::size_t& at, std::size_t to,
                    std::string_view bytes) {
        if (MemoLost_ && HasMemo(bytes)) return true;
        while (at < to && batch.Problems[at].Record < recNo)
            ++at;
        for (std::size_t i = at; i < to && batch.Problems[i].Record == recNo; ++i)
            if (batch.Problems[i].Kind == TProblemKind::Error) return true;
        return false;
    }

    // A record of a batch left out in a walk that salvages, in place of what was done about
    // it before it failed. Where there is no memory left for that, nothing after it is read.
    static void KeepLoss(TBatch& batch, std::int32_t recNo) {
        if (!batch.Losses.empty() && batch.Losses.back().first == recNo) batch.Losses.pop_back();
        TRunFault none;
        if (CaptureRunError([&] { batch.Losses.emplace_back(recNo, TLoss::RecordLeftOut); }, none))
            batch.Stopped = true;
    }

    // A batch of a walk that collects stops at `record`, its failure listed there; a
    // conversion's keeps its failure to raise.
    void StopAt(TBatch& batch, std::int32_t record) {
        if (!Collect_) return;
        batch.Faulted = false;
        KeepFault(batch, batch.Fault, record);
        batch.Stopped = true;
    }

    // Keeps the failure of a record of a batch, at `record`, unless the batch's sink took it
    // before it was raised. Where there is no memory left even for that, nothing after it
    // is read.
    static void KeepFault(TBatch& batch, const TRunFault& fault, std::int32_t record) {
        if (fault.Reported) return;
        TRunFault none;
        if (CaptureRunError([&] { batch.Problems.push_back(FaultProblem(fault, record)); }, none))
            batch.Stopped = true;
    }

    // A full batch, with records after it to come: the helpers start if they have not.
    void SubmitFull() {
        if (Jobs_ > 1) {
            StartHelpers(Jobs_);
            Jobs_ = 0;
        }
        Submit();
    }

    // The batch being filled goes to the helpers (or is formatted here); finished batches
    // are handed on, waiting for the oldest when too many are in flight. A helper is woken
    // only when one waits for work.
    void Submit() {
        if (!Filling_ || Filling_->Empty()) return;
        TBatch* batch = Filling_.get();
        InFlight_.push_back(std::move(Filling_));
        if (Helpers_.empty()) {
            Work(*batch, Reader_.get());
            batch->Done = true;
        } else {
            bool wake = false;
            {
                std::lock_guard lock(Mutex_);
                Todo_.push_back(batch);
                wake = Idle_ > 0;
            }
            if (wake) WorkReady_.notify_one();
        }
        while (!InFlight_.empty() &&
               (IsDone(*InFlight_.front()) || InFlight_.size() > MaxInFlight_))
            HandOnFront();
    }

    // Hands on every batch, the one being filled included.
    void HandOnAll() {
        Submit();
        while (!InFlight_.empty())
            HandOnFront();
    }

    bool IsDone(const TBatch& batch) {
        if (Helpers_.empty()) return batch.Done;
        std::lock_guard lock(Mutex_);
        return batch.Done;
    }

    // Waits for the oldest batch, writes its blocks and raises its failure.
    void HandOnFront() {
        TBatch& batch = *InFlight_.front();
        if (!Helpers_.empty()) {
            std::unique_lock lock(Mutex_);
            while (!batch.Done) {
                WaitingFor_ = &batch;
                BatchDone_.wait_for(lock, kBreakPoll);
                WaitingFor_ = nullptr;
                if (BreakPending()) {
                    lock.unlock();
                    CheckBreak();
                    lock.lock();
                }
            }
        }
        // A range before this one found the table's end: nothing of this one is the table's,
        // whatever it read (a file cut short while it was read, records after an end mark)
        // and whatever failed there.
        if (TableEnded_ || Refused()) {
            batch.Clear();
            Free_.push_back(std::move(InFlight_.front()));
            InFlight_.pop_front();
            return;
        }
        if (File_) batch.Written = File_->WriteHeld(batch.Out.View());
        if (batch.Stopped) {
            // A walk that collects: the reading failed here, and nothing after it is read.
            Stopped_ = true;
            TableEnded_ = true;
        }
        if (batch.Last > 0 && !batch.Stopped) {
            Writing_.push_back(std::move(InFlight_.front()));
            InFlight_.pop_front();
            // Whatever fails now is the first failure in record order: no batch after this
            // one may be handed on before it is raised.
            Raised_ = true;
            FinishRange(batch);
            Raised_ = false;
        } else {
            // Counted as they were copied, or, in a range, as it is handed on.
            if (batch.Last > 0)
                HandOnRecords(batch);
            else
                ListProblems(batch);
            if (batch.Faulted) Raise(batch.Fault);
            Writing_.push_back(std::move(InFlight_.front()));
            InFlight_.pop_front();
        }
        while (Writing_.size() > kMaxWriting)
            Recycle();
    }

    // Formats a batch, reading its range first with `reading` when it has one. A range after
    // the table's end is not read: it will be dropped.
    void Work(TBatch& batch, TRangeReading* reading) {
        if (batch.Last > 0 && batch.First >= EndAt_.load(std::memory_order_relaxed))
            batch.End = {TRunEnd::kTableEnd, batch.First};
        else if (batch.Last > 0)
            ReadAndFormat(batch, *reading);
        else
            Format(batch, batch, 0);
    }

    // The oldest batch handed on is used again once the file has written its blocks.
    void Recycle() {
        if (File_) File_->WaitHeld(Writing_.front()->Written);
        Writing_.front()->Clear();
        Free_.push_back(std::move(Writing_.front()));
        Writing_.pop_front();
    }

    // Each helper of a walk in ranges reads through a reader of its own, made here.
    void StartHelpers(int jobs) {
        // The batches that many helpers keep in flight are made first: where memory is short
        // (an address-space limit), fewer helpers run, down to none, rather than the walk
        // failing half-way where one thread would not. Besides those in flight: the one being
        // filled and those the file is writing.
        const std::size_t others = 1 + kMaxWriting;
        const std::size_t wanted = InFlightFor(static_cast<std::size_t>(jobs)) + others;
        // Two batches' worth more must be there for the rest of the walk (the file's buffers,
        // a long record's text): made too, and given back at once.
        constexpr std::size_t kSlack = 2;
        std::size_t room = wanted - others;
        try {
            while (Free_.size() < wanted + kSlack)
                Free_.push_back(MakeBatch());
        } catch (const std::bad_alloc&) {
            room = Free_.size() > others + kSlack ? Free_.size() - others - kSlack : 0;
        }
        while (jobs > 0 && InFlightFor(static_cast<std::size_t>(jobs)) > room)
            --jobs;
        // The batches no helper will use go back, leaving their room to the rest of the walk.
        const std::size_t kept =
            (jobs < 2 ? 0 : InFlightFor(static_cast<std::size_t>(jobs))) + others;
        if (Free_.size() > kept) Free_.resize(kept);
        if (jobs < 2) return; // the program's thread formats each batch itself
        for (int i = 0; i < jobs; ++i) {
            TRangeReading* reader = nullptr;
            if (Reader_) {
                std::unique_ptr<TRangeReading> made = MakeReader();
                if (!made) break; // fewer helpers, or none, as below
                reader = made.get();
                Readers_.push_back(std::move(made));
            }
            try {
                Helpers_.push_back(StartQuietThread([this, reader] { Help(reader); }));
            } catch (const std::system_error&) {
                break; // fewer helpers, or none: the batches are formatted here
            } catch (const std::bad_alloc&) {
                break; // no memory for another thread's stack or state: the same
            }
        }
        MaxInFlight_ = InFlightFor(Helpers_.size());
    }

    // A batch waiting for each helper besides the one it formats, and no more than eight
    // batches in all, so that many helpers do not hold more memory.
    static std::size_t InFlightFor(std::size_t helpers) {
        return std::min<std::size_t>(2 * helpers, 8);
    }

    void StopHelpers() {
        {
            std::lock_guard lock(Mutex_);
            Stop_ = true;
        }
        WorkReady_.notify_all();
        for (std::thread& helper : Helpers_)
            helper.join();
        Helpers_.clear();
    }

    // The program's thread is woken only when it waits for the batch just formatted.
    void Help(TRangeReading* reader) {
        std::unique_lock lock(Mutex_);
        for (;;) {
            ++Idle_;
            WorkReady_.wait(lock, [this] { return Stop_ || !Todo_.empty(); });
            --Idle_;
            if (Stop_) return;
            TBatch* batch = Todo_.front();
            Todo_.pop_front();
            lock.unlock();
            Work(*batch, reader);
            lock.lock();
            batch->Done = true;
            if (WaitingFor_ == batch) BatchDone_.notify_one();
        }
    }

    TTextFile* const File_;        // null: the walk writes nothing
    TWalkProblems* const Collect_; // null: the first error in record order ends the walk
    const bool Salvage_;           // both: a walk that salvages
    bool MemoLost_ = false;        // it salvages a table whose memo file is not open
    TDiscardBuffer Discard_;       // what a walk that writes nothing writes into
    std::int32_t Visited_ = 0;     // records read
    bool Stopped_ = false;         // a failure of the reading ended the walk early
    TConversion& Conversion_;
    const TWalkSizes Sizes_;
    const std::size_t RecordLen_;
    const std::string ContextFile_;         // the file failures name
    std::unique_ptr<TRangeReading> Reader_; // a walk in ranges: the reader of this thread
    std::vector<std::unique_ptr<TRangeReading>> Readers_; // those of the helpers
    // The table's end, one fact for every range: TableEnded_ once a range handed on in order
    // found it; EndAt_, the lowest record before which any reader found it (none: the
    // largest number), only spares reading ranges that will be dropped.
    bool TableEnded_ = false;
    std::atomic<std::int64_t> EndAt_{std::numeric_limits<std::int64_t>::max()};
    std::int64_t PerRange_ = 0; // records in a range after the first (0: not known yet)
    bool Raised_ = false;       // the failure being raised was handed on in its turn
    std::unique_ptr<TBatch> Filling_;
    std::deque<std::unique_ptr<TBatch>> InFlight_; // in the order they were filled
    std::deque<std::unique_ptr<TBatch>> Writing_;  // handed on, the file writing them
    std::vector<std::unique_ptr<TBatch>> Free_;
    std::size_t MaxInFlight_ = 0;
    int Jobs_; // helpers still to start at the first full batch (0: started, or none)

    std::vector<std::thread> Helpers_;
    std::mutex Mutex_;
    std::condition_variable WorkReady_; // helpers wait on it for batches
    std::condition_variable BatchDone_; // the program's thread waits on it for WaitingFor_
    std::deque<TBatch*> Todo_;
    int Idle_ = 0;                       // helpers waiting for a batch
    const TBatch* WaitingFor_ = nullptr; // the batch the program's thread waits for
    bool Stop_ = false;
};

} // namespace

void SetWalkSizes(const TWalkSizes& sizes) {
    gSizes = sizes;
}

void SetConversionJobs(int jobs) {
    gJobs = std::clamp(jobs, 0, kMaxConversionJobs);
}

int ConversionJobs() {
    if (gJobs > 0) return gJobs;
    if (int jobs = JobsFromEnvironment(); jobs > 0) return std::min(jobs, kMaxConversionJobs);
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores - 2, 1, 4);
}

namespace {

// The name a table is opened by: its full path, so that the current directory stays where it
// is (nothing to restore, and the error log stays in the program's directory). An empty name
// would only close the area (and end in a 1008 that names nothing): it is the table ".DBF"
// of the current directory, as a path ending in "/" names one.
std::string OpenName(const TTablePath& table) {
    return table.Dir.empty() && table.Name.empty() ? "./" : table.Dir + table.Name;
}

// Opens the table in area 1 for a walk, runs Prepare and goes to its top; each step through
// `step`, which runs it and says whether the walk can go on.
template <class TStep>
bool OpenForWalk(const std::string& name, const std::string& memo, TConversion& conversion,
                 TWalkProblems* collect, TStep&& step) {
    AreaSelect(1);
    if (!step([&] { AreaUseReadOnly(name, memo); })) return false;
    // A conversion raises whatever keeps the table from opening; a walk that collects has
    // it listed and finds the area without a table.
    const TWorkAreaTable* opened = AreaTable(1);
    if (collect && (!opened || opened->State == tsFailed)) return false;
    // The walk only reads, record after record and memo after memo.
    if (!step([] { AreaSetReadAhead(true); })) return false;
    Progress().Start(AreaRecCount());
    if (collect) collect->Hold(true);
    step([&] { conversion.Prepare(); });
    if (collect) collect->Hold(false);
    return step([] { AreaGoTop(); });
}

} // namespace

void ConvertTable(const std::string& path, std::string& createdFile, TConversion& conversion,
                  const std::string& memo) {
    TTablePath table = SplitTablePath(path);
    // Failures of the conversion name the table and the record they happened at.
    TErrorContextScope context(path);
    createdFile = ImportFilePath(table.Name);
    TTextFile file;
    file.RewriteAtomic(createdFile);
    OpenForWalk(OpenName(table), memo, conversion, nullptr, [](auto&& body) {
        body();
        return true;
    });
    {
        TBatchWalk walk(&file, conversion, ConversionJobs(), nullptr);
        walk.Run();
    }
    Progress().Finish();
    AreaCloseAll();
    file.Close();
}

namespace {

// Opens the table at `path` and walks it with `problems` taking every problem, writing into
// `file` (null: nothing); the error context names the table already. Each step that fails is
// listed where the walk is. False when the table could not be opened or `problems` refused it.
bool WalkListing(const std::string& path, TConversion& conversion, TWalkProblems& problems,
                 TTextFile* file, const std::string& memo, TWalkEnd& end) {
    TProblemSinkScope scope(problems);
    const std::string name = OpenName(SplitTablePath(path));
    problems.SetTableFile(name + ".DBF");
    const auto step = [&](auto&& body) {
        TRunFault fault;
        if (!CaptureRunError(body, fault)) return !problems.Refused();
        if (!fault.Reported) problems.Report(FaultProblem(fault, RunErrorContext().Record));
        return false;
    };
    const bool opened = OpenForWalk(name, memo, conversion, &problems, step) && !problems.Refused();
    if (opened) {
        TBatchWalk walk(file, conversion, ConversionJobs(), &problems);
        walk.Run();
        end = walk.End();
    } else {
        end.Stopped = true;
    }
    RunErrorContext().Record = 0;
    Progress().Finish();
    step([] { AreaCloseAll(); });
    return opened && !problems.Refused();
}

} // namespace

bool WalkSalvaging(const std::string& path, std::string& createdFile, TConversion& conversion,
                   TWalkProblems& problems, TWalkEnd& end, const std::string& memo) {
    TErrorContextScope context(path);
    createdFile = ImportFilePath(SplitTablePath(path).Name);
    TTextFile file;
    file.RewriteAtomic(createdFile);
    if (!WalkListing(path, conversion, problems, &file, memo, end)) {
        file.Abandon();
        return false;
    }
    file.Close();
    return true;
}

TWalkEnd WalkCollecting(const std::string& path, TConversion& conversion, TWalkProblems& problems,
                        const std::string& memo) {
    TErrorContextScope context(path);
    TWalkEnd end;
    WalkListing(path, conversion, problems, nullptr, memo, end);
    return end;
}

} // namespace merk
