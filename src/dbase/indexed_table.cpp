// TIndexedTable: memo file, accept test, go-to and skip, index slots and read-ahead.
#include "dbase/indexed_table.h"

#include "dbase/memo_wrap.h"
#include "dbase/text_utils.h"
#include "platform/runtime.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace merk {

bool IncludeDeleted = true;

namespace {

constexpr std::uint8_t VersionMemo3 = 0x83;
constexpr std::uint8_t VersionMemo4 = 0x8B;

bool IsMoveCode(std::int32_t N) {
    return N >= mvLast && N <= mvNext;
}

} // namespace

TIndexedTable::TIndexedTable(const std::string& Name, TErrorRoute Route, bool ReadOnly)
    : TDbfTable(Name, Route, ReadOnly) {
    if (!HasMemo) return;
    if (Version == VersionMemo3) {
        Memo = std::make_unique<TMemoFile>(Name, Version, Route, ReadOnly);
    } else if (Version == VersionMemo4) {
        Memo = std::make_unique<TMemoFile4>(Name, Version, Route, ReadOnly);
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

void TIndexedTable::Read(std::int64_t Pos, void* Buf, std::uint32_t Count) {
    // Only whole-record reads are served from the buffer: a copy of RecordLen bytes into a
    // smaller request would run past the caller's buffer.
    if (!ReadAhead || !ReadBuffer || Pos < HeaderLen || Count != RecordLen) {
        TDbfTable::Read(Pos, Buf, Count);
        return;
    }
    if (BufferStart == -1 || Pos < BufferStart || Pos > BufferLast) {
        TDiskFile::Read(Pos, ReadBuffer.get(), static_cast<std::uint32_t>(BufferSize));
        BufferStart = Pos;
        BufferLast = Pos + static_cast<std::int64_t>(Transferred) - RecordLen;
    }
    Position = Pos + Count;
    if (Pos > BufferLast) {
        Transferred = 0;
        return;
    }
    std::memcpy(Buf, ReadBuffer.get() + (Pos - BufferStart), RecordLen);
    Transferred = RecordLen;
}

void TIndexedTable::Write(std::int64_t Pos, const void* Buf, std::uint32_t Count) {
    TDbfTable::Write(Pos, Buf, Count);
    if (ReadAhead) BufferStart = -1;
}

void TIndexedTable::SetReadAhead(bool On) {
    if (On && ReadAhead) return;
    ReadAhead = On;
    if (!On) {
        ReleaseReadBuffer();
        return;
    }
    // The host's heap always has far more than the largest buffer free.
    BufferSize = MaxReadAhead;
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

void TIndexedTable::RefreshKeys(std::int32_t N, bool IsNew) {
    if (IndexOrder <= 0) return;
    for (auto& index : Indexes) {
        if (index) UpdateIndexKey(N, index->KeyDesc, IsNew, *index);
    }
}

void TIndexedTable::AppendRecord() {
    TDbfTable::AppendRecord();
    RefreshKeys(RecNo, true);
}

void TIndexedTable::WriteRecord(std::int32_t N) {
    // A number outside the table appends instead, and the append refreshes the keys itself.
    const bool appends = N > RecCount || N < 1;
    TDbfTable::WriteRecord(N);
    if (!appends) RefreshKeys(N, false);
}

void TIndexedTable::GoTo(std::int32_t N) {
    const bool savedReadAhead = ReadAhead;
    bool accepted = false;
    Eof = false;
    Bof = false;
    std::int32_t first = N;
    // A number below 1 that is no move code is reported by the table; repeating it could
    // never succeed.
    if (N < 1 && !IsMoveCode(N)) {
        TDbfTable::GoTo(N);
        return;
    }
    // The search that starts at the first record goes on forward, the one from the last
    // record backward.
    if (N == mvFirst) N = mvNext;
    if (N == mvLast) N = mvPrev;
    do {
        if (CurrentIndex && N < 0) {
            ReadAhead = false;
            first = CurrentIndex->Move(first);
            Eof = CurrentIndex->Eof;
            Bof = CurrentIndex->Bof;
            // An index that gives no record has run out, whether or not it says so.
            if (first <= 0 && !Eof && !Bof) {
                if (N == mvNext)
                    Eof = true;
                else
                    Bof = true;
            }
        }
        if (!Eof && !Bof) {
            TDbfTable::GoTo(first);
            accepted = N > 0 || Accept();
            first = N;
        }
    } while (!accepted && !Eof && !Bof);
    ReadAhead = savedReadAhead;
}

void TIndexedTable::Skip(std::int32_t N) {
    if (N == 0) return;
    const std::int32_t limit = N < 0 ? mvFirst : mvLast;
    const std::int32_t step = N > 0 ? mvNext : mvPrev;
    const std::int64_t count = std::llabs(static_cast<std::int64_t>(N));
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
                Eof = N > 0;
                Bof = N < 0;
            }
        }
    } else {
        target = static_cast<std::int64_t>(RecNo) + N;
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

std::int32_t TIndexedTable::TakeRecords(std::int32_t Max, std::string& Records,
                                        std::vector<std::int32_t>& RecNos) {
    std::int32_t taken = 0;
    while (taken < Max && !Eof && RecBuf) {
        Records.append(reinterpret_cast<const char*>(RecBuf.get()), RecordLen);
        RecNos.push_back(RecNo);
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

void TIndexedTable::NoMemo(const TFieldDesc* Field, std::string_view Name) {
    char version[8];
    std::snprintf(version, sizeof version, "0x%02X", Version);
    const std::string noFile = std::string("table version ") + version + " has no memo file";
    std::string what;
    // Asked for memo lines or a memo width without a field: the table's memo field is the
    // one that cannot be read.
    for (std::uint16_t i = 0; Field == nullptr && Name.empty() && i < FieldCount; ++i) {
        if (Fields[i].FieldType == 'M') Field = &Fields[i];
    }
    if (Field != nullptr) {
        const std::string name(Field->Name.data(), strnlen(Field->Name.data(), Field->Name.size()));
        what = Field->FieldType == 'M' ? "memo field \"" + name + "\": " + noFile
                                       : "field \"" + name + "\" of type " +
                                             std::string(1, static_cast<char>(Field->FieldType)) +
                                             " is no memo field (type M needed)";
    } else if (!Name.empty()) {
        what = "no field \"" + std::string(Name) + "\" (memo field needed)";
    } else {
        what = noFile;
    }
    Raise(dbeFieldType, whLoadMemo, what);
}

void TIndexedTable::LoadMemo(std::string_view FieldName) {
    TFieldDesc* field = FieldByName(FieldName);
    if (field == nullptr) {
        CurField = nullptr;
        NoMemo(nullptr, FieldName);
        return;
    }
    if (const std::int32_t block = MemoBlockOf(field); block >= 0) Memo->ReadMemo(block);
}

void TIndexedTable::LoadMemo(TFieldDesc* Field, TMemoLineSink& Sink) {
    if (const std::int32_t block = MemoBlockOf(Field); block >= 0) Memo->ReadMemoLines(block, Sink);
}

void TIndexedTable::LoadMemo(TFieldDesc* Field, TMemoTextCopy& Copy) {
    if (const std::int32_t block = MemoBlockOf(Field); block >= 0) Memo->ReadMemoText(block, Copy);
}

std::int32_t TIndexedTable::MemoBlockOf(TFieldDesc* Field) {
    CurField = Field;
    if (!CurField || CurField->FieldType != 'M' || !Memo) {
        NoMemo(CurField, {});
        return -1;
    }
    // The whole 32-bit number: a 16-bit block number would give every memo past the first
    // 16 MiB of the file another memo's text. A number that reads as negative is no memo.
    std::int32_t block = 0;
    ReadWholeLong(std::string_view(reinterpret_cast<const char*>(CurField->Data), CurField->Length),
                  block);
    Memo->ForRecord = RecNo;
    return block < 0 ? 0 : block;
}

std::string TIndexedTable::MemoLine(std::uint16_t N) {
    if (!HasMemoFile()) return {};
    if (N < 1 || N > MemoLineCount()) RunError(leIndexRange);
    return Memo->GetLine(static_cast<std::int16_t>(N - 1));
}

std::uint16_t TIndexedTable::MemoLineCount() {
    if (!HasMemoFile()) return 0;
    return static_cast<std::uint16_t>(Memo->LineCount());
}

void TIndexedTable::PutMemoLine(std::int16_t N, std::string_view S) {
    if (!HasMemoFile()) return;
    Memo->PutLine(N <= 0 ? std::int16_t{-1} : static_cast<std::int16_t>(N - 1), S);
}

void TIndexedTable::SetMemoWidth(std::uint16_t Width) {
    if (!HasMemoFile()) return;
    Memo->Width = ClampMemoWidth(Width);
}

} // namespace merk
