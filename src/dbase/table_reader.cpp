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
}

TTableReader::~TTableReader() = default;

TRunEnd TTableReader::Read(std::int32_t first, std::int32_t last, std::size_t byteLimit,
                           std::size_t memoLimit, TRecordRun& run) {
    std::string& records = run.Records;
    // Records read but not yet taken are dropped again however the read ends, a failure
    // included: the run holds exactly the records of RecNos.
    struct TTrim {
        std::string& Records;
        std::size_t Taken;
        ~TTrim() { Records.resize(Taken); }
    } trim{records, records.size()};
    for (std::int32_t r = first; r <= last;) {
        const std::int32_t count = std::min(last - r + 1, kChunkRecords);
        const std::size_t at = records.size();
        records.resize(at + std::size_t(count) * RecordLen_);
        const std::int32_t got =
            Table_.ReadRecordsAt(r, count, reinterpret_cast<std::uint8_t*>(records.data() + at));
        for (std::int32_t i = 0; i < got; ++i) {
            const char* rec = records.data() + at + std::size_t(i) * RecordLen_;
            if (static_cast<std::uint8_t>(rec[0]) == kEndMark) return {TRunEnd::kTableEnd, r + i};
            if (rec[0] == kDeletedFlag && !IncludeDeleted_) continue;
            TMemoSpan span;
            if (Memo_) {
                span.Begin = run.Memo.size();
                TMemoTextCopy copy(run.Memo, memoLimit);
                Memo_->ForRecord = r + i;
                Memo_->ReadMemoText(
                    MemoBlockNumber(std::string_view(rec + MemoOffset_, MemoLength_)), copy);
                if (copy.Cut) {
                    run.Memo.resize(span.Begin);
                    return {TRunEnd::kLongMemo, r + i};
                }
                span.End = run.Memo.size();
                span.Width = copy.Width;
            }
            char* to = records.data() + trim.Taken;
            if (to != rec) std::memmove(to, rec, RecordLen_);
            trim.Taken += RecordLen_;
            run.RecNos.push_back(r + i);
            run.Memos.push_back(span);
            if (trim.Taken + run.Memo.size() >= byteLimit && r + i < last)
                return {TRunEnd::kFull, r + i + 1};
        }
        if (got < count) return {TRunEnd::kTableEnd, r + got};
        r += count;
    }
    return {TRunEnd::kDone, last + 1};
}

} // namespace merk
