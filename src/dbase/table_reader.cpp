// Runs of records and their memo texts read with positioned reads, for any thread.
#include "dbase/table_reader.h"

#include "platform/runtime.h"

#include <algorithm>
#include <cstring>

namespace merk {

namespace {

// Records read with one positioned read.
constexpr std::int32_t kChunkRecords = 256;

} // namespace

TTableReader::TTableReader(TIndexedTable& table, const TFieldDesc* memoField)
    : Table_(table), RecordLen_(table.RecordLen), IncludeDeleted_(IncludeDeleted) {
    if (memoField == nullptr || !table.Memo) return;
    // Data points into the table's own record buffer, so the difference is the field's offset,
    // which holds for every record in Chunk_ too.
    MemoOffset_ = static_cast<std::size_t>(memoField->Data - table.RecBuf.get());
    MemoLength_ = memoField->Length;
    Memo_ = table.Memo->OpenCopy();
    Memo_->ForField = table.NameOf(*memoField);
}

TTableReader::~TTableReader() = default;

TRunEnd TTableReader::Read(std::int32_t first, std::int32_t last, std::size_t byteLimit,
                           std::size_t memoLimit, TRecordRun& run) {
    if (!Chunk_)
        Chunk_ = std::make_unique_for_overwrite<std::uint8_t[]>(kChunkRecords * RecordLen_);
    for (std::int32_t r = first; r <= last;) {
        // A run that stopped inside the last chunk goes on from it without reading it again.
        if (r < ChunkFirst_ || r >= ChunkFirst_ + ChunkGot_) {
            // Records 1 to 600 are read as 256, 256 and 88.
            const std::int32_t count = std::min(last - r + 1, kChunkRecords);
            // Emptied first: a read that fails leaves nothing to take again.
            ChunkGot_ = 0;
            ChunkFirst_ = r;
            // A failure names the record the read starts at.
            RunErrorContext().Record = r;
            const std::int32_t got = Table_.ReadRecordsAt(r, count, Chunk_.get());
            if (got < 0) return {TRunEnd::kReadFailed, r};
            ChunkGot_ = got;
            // Kept with the chunk, because a later call may resume inside it without a read that
            // would show the file's end again.
            ChunkShort_ = ChunkGot_ < count;
            if (ChunkGot_ == 0) return {TRunEnd::kTableEnd, r};
        }
        const std::int32_t from = r - ChunkFirst_;
        // A chunk kept from an earlier call may reach past this call's last record: with records 1
        // to 256 held and `last` 100, upTo is 100.
        const std::int32_t upTo = std::min(ChunkGot_, last - ChunkFirst_ + 1);
        for (std::int32_t i = from; i < upTo; ++i) {
            const std::int32_t recNo = ChunkFirst_ + i;
            const auto* rec =
                reinterpret_cast<const char*>(Chunk_.get()) + std::size_t(i) * RecordLen_;
            if (static_cast<std::uint8_t>(rec[0]) == kEndMark) {
                Table_.EndMarkMet(recNo);
                return {TRunEnd::kTableEnd, recNo};
            }
            if (rec[0] == kDeletedFlag && !IncludeDeleted_) continue;
            TMemoSpan span;
            if (Memo_) {
                // Offsets stay good when the shared string reallocates as later memos are
                // appended.
                span.Begin = run.Memo.size();
                TMemoTextCopy copy(run.Memo, memoLimit);
                const std::string_view number(rec + MemoOffset_, MemoLength_);
                Memo_->ForRecord = recNo;
                RunErrorContext().Record = recNo;
                Table_.NoticeMemoNumber(recNo, Memo_->ForField, number);
                Memo_->ReadMemoText(MemoBlockNumber(number), copy);
                // The record itself is appended only further down, so cutting the memo store back
                // leaves the run ending with the record before.
                if (copy.Cut) {
                    run.Memo.resize(span.Begin);
                    return {TRunEnd::kLongMemo, recNo};
                }
                span.End = run.Memo.size();
                span.Width = copy.Width;
            }
            run.Records.append(rec, RecordLen_);
            run.RecNos.push_back(recNo);
            run.Memos.push_back(span);
            // Tested after the record is in, so a run may pass byteLimit by one record and its
            // memo, but even a limit of 0 makes progress. The last record falls through to kDone
            // instead.
            if (run.Bytes() >= byteLimit && recNo < last) return {TRunEnd::kFull, recNo + 1};
        }
        r = ChunkFirst_ + upTo;
        // A short chunk that is used up means no more records: 40 of 256 got from record 513 gives
        // kTableEnd with Next 553, without another read.
        if (upTo == ChunkGot_ && ChunkShort_ && r <= last) return {TRunEnd::kTableEnd, r};
    }
    return {TRunEnd::kDone, last + 1};
}

} // namespace merk
