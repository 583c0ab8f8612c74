// Runs of records and their memo texts read with positioned reads, for any thread.
#include "dbase/table_reader.h"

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
        const std::int32_t count = std::min(last - r + 1, kChunkRecords);
        const std::int32_t got = Table_.ReadRecordsAt(r, count, Chunk_.get());
        for (std::int32_t i = 0; i < got; ++i) {
            const auto* rec =
                reinterpret_cast<const char*>(Chunk_.get()) + std::size_t(i) * RecordLen_;
            if (static_cast<std::uint8_t>(rec[0]) == kEndMark) {
                Table_.EndMarkMet(r + i);
                return {TRunEnd::kTableEnd, r + i};
            }
            if (rec[0] == kDeletedFlag && !IncludeDeleted_) continue;
            TMemoSpan span;
            if (Memo_) {
                span.Begin = run.Memo.size();
                TMemoTextCopy copy(run.Memo, memoLimit);
                const std::string_view number(rec + MemoOffset_, MemoLength_);
                Memo_->ForRecord = r + i;
                Table_.NoticeMemoNumber(r + i, Memo_->ForField, number);
                Memo_->ReadMemoText(MemoBlockNumber(number), copy);
                if (copy.Cut) {
                    run.Memo.resize(span.Begin);
                    return {TRunEnd::kLongMemo, r + i};
                }
                span.End = run.Memo.size();
                span.Width = copy.Width;
            }
            run.Records.append(rec, RecordLen_);
            run.RecNos.push_back(r + i);
            run.Memos.push_back(span);
            if (run.Bytes() >= byteLimit && r + i < last) return {TRunEnd::kFull, r + i + 1};
        }
        if (got < count) return {TRunEnd::kTableEnd, r + got};
        r += count;
    }
    return {TRunEnd::kDone, last + 1};
}

} // namespace merk
