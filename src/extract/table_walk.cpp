// The converters' walk over a table, with record blocks formatted in batches by helper threads.
#include "extract/table_walk.h"

#include "dbase/work_area.h"
#include "extract/progress.h"
#include "platform/runtime.h"
#include "platform/text_file.h"
#include "platform/threads.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace merk {

namespace {

// A batch is handed on when it holds this many records or bytes of records and memo texts:
// large enough that a hand-off (some tens of microseconds) costs little beside formatting it,
// small enough that the batches in flight stay within a few MiB.
constexpr std::size_t kBatchRecords = 2048;
constexpr std::size_t kBatchBytes = 512 * 1024;
// A longer memo is not copied: its record is written from the table, streaming its lines,
// once every record before it has been handed on.
constexpr std::size_t kKeptMemoLimit = 256 * 1024;
// Records of a table without memos taken at a time, between two looks for a user break.
constexpr std::size_t kRunRecords = 256;
// The room a batch's output starts with: a full batch's blocks mostly fit.
constexpr std::size_t kOutputRoom = 2 * kBatchBytes;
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

// The text of a kept record's memo: where it lies in the batch's store, and its width (0:
// nothing to wrap).
struct TMemoSpan {
    std::size_t Begin = 0;
    std::size_t End = 0;
    std::uint16_t Width = 0;
};

// Records copied from the table, in order, and the blocks formatted from them.
struct TBatch {
    std::vector<std::int32_t> RecNos;
    std::string Records; // RecNos.size() records of the table's record length
    std::string Memo;
    std::vector<TMemoSpan> Memos;
    TTextBuffer Out;
    // The run-time error of the first record that failed; Out ends before its block.
    bool Faulted = false;
    TRunFault Fault;
    bool Done = false;         // formatted: guarded by the walk's mutex while helpers run
    std::uint64_t Written = 0; // the file's number of its held blocks

    bool Empty() const { return RecNos.empty(); }
    bool Full() const {
        return RecNos.size() >= kBatchRecords || Records.size() + Memo.size() >= kBatchBytes;
    }
    void Clear() {
        RecNos.clear();
        Records.clear();
        Memo.clear();
        Memos.clear();
        Out.Clear();
        Faulted = false;
        Done = false;
    }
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
    TBatchWalk(TTextFile& file, TConversion& conversion, int jobs)
        : File_(file), Conversion_(conversion), RecordLen_(AreaRecordView().size()),
          ContextFile_(RunErrorContext().File) {
        if (jobs > 1) StartHelpers(jobs);
    }
    // After a normal end every batch is written; a walk that ends the program gives the
    // file up, so that nothing writes from its batches any more.
    ~TBatchWalk() {
        StopHelpers();
        if (!Writing_.empty()) File_.Abandon();
    }
    TBatchWalk(const TBatchWalk&) = delete;
    TBatchWalk& operator=(const TBatchWalk&) = delete;

    void Run() {
        TRunFault fault;
        bool first = true;
        const bool failed = CaptureRunError(
            [&] {
                while (!AreaEof()) {
                    CheckBreak();
                    RunErrorContext().Record = AreaRecNo();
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
        // After a failure the batch holds the records before the failing one.
        HandOnAll();
        if (failed) RaiseRunFault(fault);
        while (!Writing_.empty())
            Recycle();
    }

  private:
    // Copies the current record, with its memo text, into the batch being filled; false for a
    // record to write from the table instead.
    bool Keep() {
        if (!Filling_) Filling_ = NewBatch();
        TBatch& batch = *Filling_;
        TMemoSpan span;
        if (TRecordField* memo = Conversion_.MemoField()) {
            span.Begin = batch.Memo.size();
            TMemoTextCopy copy(batch.Memo, kKeptMemoLimit);
            AreaMemoText(memo->Area, copy);
            if (copy.Cut) return false;
            span.End = batch.Memo.size();
            span.Width = copy.Width;
        }
        batch.Memos.push_back(span);
        batch.Records.append(AreaRecordView());
        batch.RecNos.push_back(AreaRecNo());
        if (batch.Full()) Submit();
        return true;
    }

    // A table without memos is taken a run of records at a time, the counter shown for each:
    // the records are copied straight on, without the steps of a skip for each.
    void TakeRun() {
        if (!Filling_) Filling_ = NewBatch();
        TBatch& batch = *Filling_;
        const std::size_t first = batch.RecNos.size();
        const std::size_t room =
            std::min({kBatchRecords - first, (kBatchBytes - batch.Records.size()) / RecordLen_ + 1,
                      kRunRecords});
        AreaTakeRecords(static_cast<std::int32_t>(room), batch.Records, batch.RecNos);
        batch.Memos.resize(batch.RecNos.size());
        for (std::size_t i = first; i < batch.RecNos.size(); ++i)
            Progress().Counter(batch.RecNos[i]);
        if (batch.Full()) Submit();
    }

    // Room for a full batch at once: growing it step by step would copy it each time.
    std::unique_ptr<TBatch> MakeBatch() {
        auto batch = std::make_unique<TBatch>();
        batch->Records.reserve(kBatchBytes + RecordLen_);
        if (Conversion_.MemoField()) batch->Memo.reserve(kBatchBytes);
        batch->Out.Reserve(kOutputRoom);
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
    void Format(TBatch& batch) {
        TThreadErrorContext own;
        TErrorContext& context = own.Context;
        std::size_t mark = batch.Out.Size();
        batch.Faulted = CaptureRunError(
            [&] {
                context.File = ContextFile_;
                TImportWriter out(batch.Out);
                const std::string_view records = batch.Records;
                const std::string_view memo = batch.Memo;
                for (std::size_t i = 0; i < batch.RecNos.size(); ++i) {
                    mark = batch.Out.Size();
                    context.Record = batch.RecNos[i];
                    const TMemoSpan& span = batch.Memos[i];
                    const TRecordView rec(
                        batch.RecNos[i], records.substr(i * RecordLen_, RecordLen_),
                        memo.substr(span.Begin, span.End - span.Begin), span.Width);
                    Conversion_.WriteRecord(rec, out);
                }
            },
            batch.Fault);
        if (batch.Faulted) batch.Out.Truncate(mark);
    }

    // The batch being filled goes to the helpers (or is formatted here); finished batches
    // are handed on, waiting for the oldest when too many are in flight.
    void Submit() {
        if (!Filling_ || Filling_->Empty()) return;
        TBatch* batch = Filling_.get();
        InFlight_.push_back(std::move(Filling_));
        if (Helpers_.empty()) {
            Format(*batch);
            batch->Done = true;
        } else {
            {
                std::lock_guard lock(Mutex_);
                Todo_.push_back(batch);
            }
            Changed_.notify_one();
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
                Changed_.wait_for(lock, kBreakPoll);
                if (BreakPending()) {
                    lock.unlock();
                    CheckBreak();
                    lock.lock();
                }
            }
        }
        batch.Written = File_.WriteHeld(batch.Out.View());
        if (batch.Faulted) RaiseRunFault(batch.Fault);
        Writing_.push_back(std::move(InFlight_.front()));
        InFlight_.pop_front();
        while (Writing_.size() > kMaxWriting)
            Recycle();
    }

    // The oldest batch handed on is used again once the file has written its blocks.
    void Recycle() {
        File_.WaitHeld(Writing_.front()->Written);
        Writing_.front()->Clear();
        Free_.push_back(std::move(Writing_.front()));
        Writing_.pop_front();
    }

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
            try {
                Helpers_.push_back(StartQuietThread([this] { Help(); }));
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
        Changed_.notify_all();
        for (std::thread& helper : Helpers_)
            helper.join();
    }

    void Help() {
        std::unique_lock lock(Mutex_);
        for (;;) {
            Changed_.wait(lock, [this] { return Stop_ || !Todo_.empty(); });
            if (Stop_) return;
            TBatch* batch = Todo_.front();
            Todo_.pop_front();
            lock.unlock();
            Format(*batch);
            lock.lock();
            batch->Done = true;
            Changed_.notify_all();
        }
    }

    TTextFile& File_;
    TConversion& Conversion_;
    const std::size_t RecordLen_;
    const std::string ContextFile_; // the file failures name
    std::unique_ptr<TBatch> Filling_;
    std::deque<std::unique_ptr<TBatch>> InFlight_; // in the order they were filled
    std::deque<std::unique_ptr<TBatch>> Writing_;  // handed on, the file writing them
    std::vector<std::unique_ptr<TBatch>> Free_;
    std::size_t MaxInFlight_ = 0;

    std::vector<std::thread> Helpers_;
    std::mutex Mutex_;
    std::condition_variable Changed_;
    std::deque<TBatch*> Todo_;
    bool Stop_ = false;
};

} // namespace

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
