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
        Done = false;
    }
};

// What one thread reads the parts of a range with, and into.
struct TRangeReading {
    std::unique_ptr<TTableReader> Reader;
    TRecordRun Part;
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
    TBatchWalk(TTextFile& file, TConversion& conversion, int jobs)
        : File_(file), Conversion_(conversion), Sizes_(gSizes), RecordLen_(AreaRecordView().size()),
          ContextFile_(RunErrorContext().File), Jobs_(jobs) {}
    // After a normal end every batch is written; a walk that ends the program gives the
    // file up, so that nothing writes from its batches any more.
    ~TBatchWalk() {
        StopHelpers();
        if (!Writing_.empty() || Raised_) File_.Abandon();
    }
    TBatchWalk(const TBatchWalk&) = delete;
    TBatchWalk& operator=(const TBatchWalk&) = delete;

    void Run() {
        TRunFault fault;
        bool first = true;
        bool ranges = true;
        const bool failed = CaptureRunError(
            [&] {
                while (!AreaEof()) {
                    CheckBreak();
                    RunErrorContext().Record = AreaRecNo();
                    if (!first && ranges && (ranges = StartRanges())) {
                        RunRanges(AreaRecNo(), AreaRecCount());
                        break;
                    }
                    if (!first && !Conversion_.MemoField()) {
                        TakeRun();
                        continue;
                    }
                    Progress().Counter(AreaRecNo());
                    if (first || !Keep()) {
                        HandOnAll();
                        TImportWriter out(File_);
                        Conversion_.WriteRecord(TRecordView::Live(), out);
                        first = false;
                    }
                    AreaSkip(1);
                }
            },
            fault);
        // After a failure of the reading here the batch holds the records before the
        // failing one; a failure raised while handing on is the first in record order.
        if (!Raised_) HandOnAll();
        if (failed) RaiseRunFault(fault);
        // A break that came while the last batches were handed on ends the walk as one that
        // came between two records: the output is not put in place.
        CheckBreak();
        // Nothing is formatted any more: while the file writes the last batches, the helpers
        // end and the memory of the batches and readers goes, each batch once it is written.
        StopHelpers();
        Readers_.clear();
        Free_.clear();
        while (!Writing_.empty()) {
            File_.WaitHeld(Writing_.front()->Written);
            Writing_.pop_front();
        }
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
        while (r <= last && !TableEnded_ && r < EndAt_.load(std::memory_order_relaxed)) {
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
            {
                TThreadErrorContext own;
                readFailed = CaptureRunError(
                    [&] {
                        own.Context.File = ContextFile_;
                        own.Context.Record = next;
                        batch.End = reading.Reader->Read(next, batch.Last, Sizes_.PartBytes,
                                                         Sizes_.KeptMemoLimit, part);
                    },
                    readFault);
            }
            batch.ReadBytes += part.Bytes();
            if (batch.End.Stop == TRunEnd::kTableEnd) NoteEnd(batch.End.Next);
            Format(batch, part);
            if (batch.Faulted) return;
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
        for (const std::int32_t recNo : batch.RecNos)
            Progress().Counter(recNo);
        if (batch.Faulted) Raise(batch.Fault);
        TRunEnd end = batch.End;
        const std::int32_t last = batch.Last;
        while (end.Stop == TRunEnd::kFull || end.Stop == TRunEnd::kLongMemo) {
            std::int32_t next = end.Next;
            if (end.Stop == TRunEnd::kLongMemo) {
                CheckBreak();
                RunErrorContext().Record = next;
                Progress().Counter(next);
                AreaGoTo(next);
                // The file has shrunk since the record was read: the table ends there.
                if (AreaEof()) {
                    NoteEnd(next);
                    TableEnded_ = true;
                    return;
                }
                TImportWriter out(File_);
                Conversion_.WriteRecord(TRecordView::Live(), out);
                if (next++ == last) return;
            }
            std::unique_ptr<TBatch> rest = NewBatch();
            rest->First = next;
            rest->Last = last;
            ReadAndFormat(*rest, *Reader_);
            rest->Written = File_.WriteHeld(rest->Out.View());
            end = rest->End;
            TBatch& written = *rest;
            Writing_.push_back(std::move(rest));
            for (const std::int32_t recNo : written.RecNos)
                Progress().Counter(recNo);
            if (written.Faulted) Raise(written.Fault);
            while (Writing_.size() > kMaxWriting)
                Recycle();
        }
        if (end.Stop == TRunEnd::kTableEnd) TableEnded_ = true;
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
            AreaMemoText(memo->Area, copy);
            if (copy.Cut) return false;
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
        AreaTakeRecords(static_cast<std::int32_t>(room), batch.Records, batch.RecNos);
        batch.Memos.resize(batch.RecNos.size());
        for (std::size_t i = first; i < batch.RecNos.size(); ++i)
            Progress().Counter(batch.RecNos[i]);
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
    void Format(TBatch& batch, const TRecordRun& run) {
        TThreadErrorContext own;
        TErrorContext& context = own.Context;
        std::size_t mark = batch.Out.Size();
        batch.Faulted = CaptureRunError(
            [&] {
                context.File = ContextFile_;
                if (&run != &batch && !run.RecNos.empty()) {
                    // No room for the numbers is a failure at the part's first record.
                    context.Record = run.RecNos.front();
                    batch.RecNos.insert(batch.RecNos.end(), run.RecNos.begin(), run.RecNos.end());
                }
                TImportWriter out(batch.Out);
                const std::string_view records = run.Records;
                const std::string_view memo = run.Memo;
                for (std::size_t i = 0; i < run.RecNos.size(); ++i) {
                    mark = batch.Out.Size();
                    context.Record = run.RecNos[i];
                    const TMemoSpan& span = run.Memos[i];
                    const TRecordView rec(run.RecNos[i], records.substr(i * RecordLen_, RecordLen_),
                                          memo.substr(span.Begin, span.End - span.Begin),
                                          span.Width);
                    Conversion_.WriteRecord(rec, out);
                }
            },
            batch.Fault);
        if (batch.Faulted) batch.Out.Truncate(mark);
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
        if (TableEnded_) {
            batch.Clear();
            Free_.push_back(std::move(InFlight_.front()));
            InFlight_.pop_front();
            return;
        }
        batch.Written = File_.WriteHeld(batch.Out.View());
        if (batch.Last > 0) {
            Writing_.push_back(std::move(InFlight_.front()));
            InFlight_.pop_front();
            // Whatever fails now is the first failure in record order: no batch after this
            // one may be handed on before it is raised.
            Raised_ = true;
            FinishRange(batch);
            Raised_ = false;
        } else {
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
            Format(batch, batch);
    }

    // The oldest batch handed on is used again once the file has written its blocks.
    void Recycle() {
        File_.WaitHeld(Writing_.front()->Written);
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

    TTextFile& File_;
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

void ConvertTable(const std::string& path, std::string& createdFile, TConversion& conversion) {
    TTablePath table = SplitTablePath(path);
    // Failures of the conversion name the table and the record they happened at.
    TErrorContextScope context(path);
    createdFile = ImportFilePath(table.Name);
    TTextFile file;
    file.RewriteAtomic(createdFile);
    AreaSelect(1);
    // The table is opened by its full path: the current directory stays where it is, so
    // there is nothing to restore and the error log stays in the program's directory.
    // An empty name would only close the area (and end in a 1008 that names nothing): it
    // is the table ".DBF" of the current directory, as a path ending in "/" names one.
    AreaUseReadOnly(table.Dir.empty() && table.Name.empty() ? "./" : table.Dir + table.Name);
    // The walk only reads, record after record and memo after memo.
    AreaSetReadAhead(true);
    Progress().Start(AreaRecCount());
    conversion.Prepare();
    AreaGoTop();
    {
        TBatchWalk walk(file, conversion, ConversionJobs());
        walk.Run();
    }
    Progress().Finish();
    AreaCloseAll();
    file.Close();
}

} // namespace merk
