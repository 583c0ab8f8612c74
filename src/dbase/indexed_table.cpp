// TIndexedTable: memo file, accept test, go-to and skip, index slots and read-ahead.
#include "dbase/indexed_table.h"

#include "dbase/dbf_header.h"
#include "dbase/memo_wrap.h"
#include "dbase/text_utils.h"
#include "platform/runtime.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace merk {

bool IncludeDeleted = true;

namespace {

bool IsMoveCode(std::int32_t n) {
    return n >= mvLast && n <= mvNext;
}

} // namespace

TIndexedTable::TIndexedTable(const std::string& name, TErrorRoute route, bool readOnly,
                             const std::string& memoFile)
    : TDbfTable(name, route, readOnly) {
    if (!HasMemo) return;
    if (MemoLayoutOf(Version) == TMemoLayout::III) {
        Memo = std::make_unique<TMemoFile>(name, Version, route, readOnly, memoFile);
    } else if (MemoLayoutOf(Version) == TMemoLayout::IV) {
        Memo = std::make_unique<TMemoFile4>(name, Version, route, readOnly, memoFile);
    }
}

// The memo file, the indexes and the read-ahead buffer go with their members; the file is
// closed quietly by the bases.
TIndexedTable::~TIndexedTable() {
    CurrentIndex = nullptr;
}

void TIndexedTable::Open() {
    TDbfTable::Open();
    if (HasMemo && Memo) Memo->OpenMemo();
}

void TIndexedTable::Close() {
    if (HasMemo && Memo) Memo->Close();
    CurrentIndex = nullptr;
    for (auto& index : Indexes)
        index.reset();
    IndexOrder = -1;
    ReleaseReadBuffer();
    BufferStart = -1;
    ReadAhead = false;
    TDbfTable::Close();
}

void TIndexedTable::ReleaseReadBuffer() {
    ReadBuffer.reset();
    BufferSize = 0;
}

void TIndexedTable::Read(std::int64_t pos, void* buf, std::uint32_t count) {
    // Only whole-record reads are served from the buffer: a copy of RecordLen bytes into a
    // smaller request would run past the caller's buffer.
    if (!ReadAhead || !ReadBuffer || pos < HeaderLen || count != RecordLen) {
        TDbfTable::Read(pos, buf, count);
        return;
    }
    if (BufferStart == -1 || pos < BufferStart || pos > BufferLast) {
        TDiskFile::Read(pos, ReadBuffer.get(), static_cast<std::uint32_t>(BufferSize));
        BufferStart = pos;
        BufferLast = pos + static_cast<std::int64_t>(Transferred) - RecordLen;
    }
    Position = pos + count;
    if (pos > BufferLast) {
        Transferred = 0;
        return;
    }
    std::memcpy(buf, ReadBuffer.get() + (pos - BufferStart), RecordLen);
    Transferred = RecordLen;
}

void TIndexedTable::Write(std::int64_t pos, const void* buf, std::uint32_t count) {
    TDbfTable::Write(pos, buf, count);
    if (ReadAhead) BufferStart = -1;
}

void TIndexedTable::SetReadAhead(bool on) {
    if (on && ReadAhead) return;
    ReadAhead = on;
    if (!on) {
        ReleaseReadBuffer();
        return;
    }
    // The host's heap always has far more than the largest buffer free.
    BufferSize = kMaxReadAhead;
    if (RecordLen == 0) {
        BufferSize = 0;
        return;
    }
    BufferSize -= BufferSize % RecordLen;
    if (BufferSize < RecordLen) BufferSize = RecordLen;
    ReadBuffer = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(BufferSize));
    BufferStart = -1;
    BufferRecords = static_cast<std::uint16_t>(BufferSize / RecordLen);
}

void TIndexedTable::RefreshKeys(std::int32_t n, bool isNew) {
    if (IndexOrder <= 0) return;
    for (auto& index : Indexes) {
        if (index) UpdateIndexKey(n, index->KeyDesc, isNew, *index);
    }
}

void TIndexedTable::AppendRecord() {
    TDbfTable::AppendRecord();
    RefreshKeys(RecNo, true);
}

void TIndexedTable::WriteRecord(std::int32_t n) {
    // A number outside the table appends instead, and the append refreshes the keys itself.
    const bool appends = n > RecCount || n < 1;
    TDbfTable::WriteRecord(n);
    if (!appends) RefreshKeys(n, false);
}

void TIndexedTable::GoTo(std::int32_t n) {
    const bool savedReadAhead = ReadAhead;
    bool accepted = false;
    Eof = false;
    Bof = false;
    std::int32_t first = n;
    // A number below 1 that is no move code is reported by the table; repeating it could
    // never succeed.
    if (n < 1 && !IsMoveCode(n)) {
        TDbfTable::GoTo(n);
        return;
    }
    // The search that starts at the first record goes on forward, the one from the last
    // record backward.
    if (n == mvFirst) n = mvNext;
    if (n == mvLast) n = mvPrev;
    do {
        if (CurrentIndex && n < 0) {
            ReadAhead = false;
            first = CurrentIndex->Move(first);
            Eof = CurrentIndex->Eof;
            Bof = CurrentIndex->Bof;
            // An index that gives no record has run out, whether or not it says so.
            if (first <= 0 && !Eof && !Bof) {
                if (n == mvNext)
                    Eof = true;
                else
                    Bof = true;
            }
        }
        if (!Eof && !Bof) {
            TDbfTable::GoTo(first);
            accepted = n > 0 || Accept();
            first = n;
        }
    } while (!accepted && !Eof && !Bof);
    ReadAhead = savedReadAhead;
}

void TIndexedTable::Skip(std::int32_t n) {
    if (n == 0) return;
    const std::int32_t limit = n < 0 ? mvFirst : mvLast;
    const std::int32_t step = n > 0 ? mvNext : mvPrev;
    const std::int64_t count = std::llabs(static_cast<std::int64_t>(n));
    std::int64_t target = RecNo;
    if (CurrentIndex) {
        for (std::int64_t i = 0; i < count && !Eof && !Bof; ++i) {
            const std::int32_t r = CurrentIndex->Move(step);
            if (r > 0) {
                target = r;
                Eof = CurrentIndex->Eof;
                Bof = CurrentIndex->Bof;
            } else {
                target = CurrentIndex->Move(limit);
                if (target > 0) GoTo(static_cast<std::int32_t>(target));
                Eof = n > 0;
                Bof = n < 0;
            }
        }
    } else {
        target = static_cast<std::int64_t>(RecNo) + n;
        Eof = target > RecCount;
        Bof = target < 1;
        if (target < 1) target = 1;
        if (target > RecCount) target = RecCount;
    }
    const auto t = static_cast<std::int32_t>(target);
    if (Eof) {
        GoTo(t);
        Eof = true;
        return;
    }
    if (Bof) {
        GoTo(t);
        Bof = true;
        return;
    }
    GoTo(t);
    if (Accept()) return;
    do {
        GoTo(step);
    } while (!Eof && !Bof && !Accept());
}

std::int32_t TIndexedTable::TakeRecords(std::int32_t max, std::string& records,
                                        std::vector<std::int32_t>& recNos) {
    std::int32_t taken = 0;
    while (taken < max && !Eof && RecBuf) {
        records.append(reinterpret_cast<const char*>(RecBuf.get()), RecordLen);
        recNos.push_back(RecNo);
        ++taken;
        // Skip(1) without an index, to a record within the table: straight to the table's
        // GoTo, then on past records that are not accepted.
        if (CurrentIndex || Bof || RecNo >= RecCount) {
            Skip(1);
            continue;
        }
        TDbfTable::GoTo(RecNo + 1);
        if (!Accept()) {
            do {
                GoTo(mvNext);
            } while (!Eof && !Bof && !Accept());
        }
    }
    return taken;
}

void TIndexedTable::Notify(std::uint16_t, std::int32_t) {}

bool TIndexedTable::Accept() {
    return !(Deleted && !IncludeDeleted);
}

bool TIndexedTable::HasMemoFile() {
    if (Memo) return true;
    NoMemo(nullptr, {});
    return false;
}

void TIndexedTable::NoMemo(const TFieldDesc* field, std::string_view name) {
    char version[8];
    std::snprintf(version, sizeof version, "0x%02X", Version);
    const std::string noFile = std::string("table version ") + version + " has no memo file";
    std::string what;
    // Asked for memo lines or a memo width without a field: the table's memo field is the
    // one that cannot be read.
    for (std::uint16_t i = 0; field == nullptr && name.empty() && i < FieldCount; ++i) {
        if (Fields[i].FieldType == 'M') field = &Fields[i];
    }
    if (field != nullptr) {
        const std::string name(field->Name.data(), strnlen(field->Name.data(), field->Name.size()));
        what = field->FieldType == 'M' ? "memo field \"" + name + "\": " + noFile
                                       : "field \"" + name + "\" of type " +
                                             std::string(1, static_cast<char>(field->FieldType)) +
                                             " is no memo field (type M needed)";
    } else if (!name.empty()) {
        what = "no field \"" + std::string(name) + "\" (memo field needed)";
    } else {
        what = noFile;
    }
    TProblem problem;
    problem.Code = dbeFieldType;
    problem.Where = whLoadMemo;
    problem.Record = RecNo;
    if (field != nullptr) {
        problem.Field = NameOf(*field);
    } else {
        problem.Field = name;
    }
    problem.What = std::move(what);
    problem.Structural = true;
    // A memo field whose memo file is not there: the memo file is what could not be opened.
    problem.NotOpened = field != nullptr && field->FieldType == 'M';
    Raise(std::move(problem));
}

void TIndexedTable::LoadMemo(std::string_view fieldName) {
    TFieldDesc* field = FieldByName(fieldName);
    if (field == nullptr) {
        CurField = nullptr;
        NoMemo(nullptr, fieldName);
        return;
    }
    if (const std::int32_t block = MemoBlockOf(field); block >= 0) Memo->ReadMemo(block);
}

void TIndexedTable::LoadMemo(TFieldDesc* field, TMemoLineSink& sink) {
    if (const std::int32_t block = MemoBlockOf(field); block >= 0) Memo->ReadMemoLines(block, sink);
}

void TIndexedTable::LoadMemo(TFieldDesc* field, TMemoTextTaker& take) {
    if (const std::int32_t block = MemoBlockOf(field); block >= 0) Memo->ReadMemoText(block, take);
}

std::int32_t TIndexedTable::MemoBlockOf(TFieldDesc* field) {
    CurField = field;
    if (!CurField || CurField->FieldType != 'M' || !Memo) {
        NoMemo(CurField, {});
        return -1;
    }
    const std::string_view text(reinterpret_cast<const char*>(CurField->Data), CurField->Length);
    Memo->ForRecord = RecNo;
    Memo->ForField = NameOf(*CurField);
    NoticeMemoNumber(RecNo, Memo->ForField, text);
    return MemoBlockNumber(text);
}

void TIndexedTable::NoticeMemoNumber(std::int32_t recNo, std::string_view field,
                                     std::string_view text) {
    // Blanks are no memo; anything else that is no block number is damage read as none.
    std::int32_t block = 0;
    const bool number = ReadWholeLong(text, block);
    if ((number && block >= 0) || text.find_first_not_of(' ') == text.npos) return;
    TProblem notice;
    notice.Record = recNo;
    notice.Field = std::string(field);
    notice.What = "memo block number \"" + TrimLeft(TrimRight(text)) + "\" is " +
                  (number ? "negative" : "not a number") + " (no memo read)";
    Notice(std::move(notice));
}

std::int32_t MemoBlockNumber(std::string_view fieldText) {
    // The whole 32-bit number: a 16-bit block number would give every memo past the first
    // 16 MiB of the file another memo's text. A number that reads as negative is no memo.
    std::int32_t block = 0;
    ReadWholeLong(fieldText, block);
    return block < 0 ? 0 : block;
}

std::string TIndexedTable::MemoLine(std::uint16_t n) {
    if (!HasMemoFile()) return {};
    if (n < 1 || n > MemoLineCount()) RunError(leIndexRange);
    return Memo->GetLine(static_cast<std::int16_t>(n - 1));
}

std::uint16_t TIndexedTable::MemoLineCount() {
    if (!HasMemoFile()) return 0;
    return static_cast<std::uint16_t>(Memo->LineCount());
}

void TIndexedTable::PutMemoLine(std::int16_t n, std::string_view s) {
    if (!HasMemoFile()) return;
    Memo->PutLine(n <= 0 ? std::int16_t{-1} : static_cast<std::int16_t>(n - 1), s);
}

void TIndexedTable::SetMemoWidth(std::uint16_t width) {
    if (!HasMemoFile()) return;
    Memo->Width = ClampMemoWidth(width);
}

} // namespace merk
