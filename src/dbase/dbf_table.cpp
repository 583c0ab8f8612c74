// TDbfTable: header checks, moves, record writes, appends and region locks.
#include "dbase/dbf_table.h"

#include "dbase/dbf_header.h"
#include "dbase/text_utils.h"
#include "platform/dos_files.h"
#include "platform/little_endian.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <limits>
#include <vector>

namespace merk {

namespace {

// The part of the header a write rewrites: version, date and record count.
constexpr std::uint32_t kHeaderWriteLen = 8;

constexpr std::uint8_t kTableMode = 0x42;    // read and write, deny none
constexpr std::uint8_t kReadOnlyMode = 0x40; // read, deny none
constexpr std::uint8_t kLiveFlag = ' ';

// Atomic, so that a test may set it while readers on other threads run.
std::atomic<TRecordReadLimit> gReadLimit = nullptr;

// The records of a read of `count` from `first` on that the file gave, as the test limit
// leaves them.
std::int32_t Limited(std::int32_t first, std::int32_t count, std::int32_t got) {
    const TRecordReadLimit limit = gReadLimit.load(std::memory_order_relaxed);
    return limit != nullptr ? std::clamp(limit(first, count), 0, got) : got;
}

// Tries `lock` once and then up to LockRetries more times.
template <typename F> bool Attempt(F lock) {
    for (int i = 0; i <= LockRetries; ++i) {
        if (lock()) return true;
    }
    return false;
}

} // namespace

std::string TooManyRecordsText(std::int64_t n) {
    return std::to_string(n) + " records do not fit a record number (at most " +
           std::to_string(kMaxRecNo) + ")";
}

TDbfTable::TDbfTable(const std::string& name, TErrorRoute route, bool readOnly)
    : TDiskFile(name + ".DBF", readOnly ? kReadOnlyMode : kTableMode, route) {
    if (!Exists) {
        State = tsFailed;
        RaiseNotFound(whOpenTable);
        return;
    }
    TDiskFile::Reset(1);
    if (!ReadHeader()) return;
    TDiskFile::Close();
    RecBuf = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(RecordLen) + 1);
    RecBuf[RecordLen] = kEndMark;
    FileLocked = false;
    LockCount = 0;
    State = tsClosed;
    std::size_t offset = 1;
    for (std::uint16_t i = 0; i < FieldCount; ++i) {
        Fields[i].Number = static_cast<std::uint16_t>(i + 1);
        Fields[i].Data = RecBuf.get() + offset;
        offset += Fields[i].Length;
    }
    HasMemo = DbfVersionHasMemo(Version);
    Deleted = false;
}

// Reads and checks the header and the descriptors; false when the table was refused. Every
// size the table later reads or writes by is checked here, so a damaged header never makes
// it touch memory outside its buffers.
bool TDbfTable::ReadHeader() {
    TDiskFile::Read(0, Header.data(), kDbfHeaderSize);
    // A read that failed is reported as such: what it did not read is no damage.
    if (LastError != 0) return Unread();
    TDbfHeader head = ParseDbfHeader(Header.data(), Transferred);
    if (!head.Whole) {
        Refuse(dbeBadHeader, "damaged table header: shorter than 32 bytes");
        return false;
    }
    if (!DbfVersionRead(head.Version)) {
        Refuse(dbeBadVersion, "not a table of a known version");
        return false;
    }
    Version = head.Version;
    HeaderLen = head.HeaderLen;
    RecordLen = head.RecordLen;
    if (HeaderLen < kDbfHeaderSize + 1) {
        Refuse(dbeBadHeader, "damaged table header: header length below 33");
        return false;
    }
    if (RecordLen == 0) {
        Refuse(dbeBadHeader, "damaged table header: record length 0");
        return false;
    }
    if (const std::int64_t n = RecordsInFile_(); n > kMaxRecNo) {
        Refuse(dbeBadHeader, TooManyRecordsText(n));
        return false;
    }
    RecCount = CountRecords();
    HeaderRecCount = head.Records;
    RecNo = 0;
    Eof = false;
    Bof = false;

    const std::size_t area = head.DescriptorBytes();
    if (static_cast<std::int64_t>(kDbfHeaderSize + area) > FileSize()) {
        Refuse(dbeBadHeader, "damaged table header: field descriptors beyond the end");
        return false;
    }
    std::vector<std::uint8_t> bytes(area);
    TDiskFile::Read(-1, bytes.data(), static_cast<std::uint32_t>(area));
    if (LastError != 0) return Unread();
    ParseDbfDescriptors(head, bytes.data(), Transferred);
    if (!head.FieldsRead) {
        Refuse(dbeBadHeader, "damaged table header: field descriptors cut short");
        return false;
    }
    FieldCount = static_cast<std::uint16_t>(head.Fields.size());
    Fields = std::make_unique<TFieldDesc[]>(FieldCount);
    NameLen_ = std::make_unique<std::uint8_t[]>(FieldCount);
    for (std::uint16_t i = 0; i < FieldCount; ++i) {
        const TDbfField& d = head.Fields[i];
        TFieldDesc& f = Fields[i];
        f.Name = d.Name;
        NameLen_[i] = static_cast<std::uint8_t>(d.NameText().size());
        f.FieldType = d.Type;
        f.Length = d.Length;
        f.Decimals = d.Decimals;
    }
    if (head.FieldsLength() > static_cast<std::size_t>(RecordLen) - 1) {
        Refuse(dbeBadHeader, "damaged table header: fields longer than the record");
        return false;
    }
    if (HeaderRecCount != static_cast<std::uint32_t>(RecCount)) {
        TProblem notice;
        notice.Header = true;
        notice.What = "header says " + GroupedNumber(HeaderRecCount) + " records, the file holds " +
                      GroupedNumber(static_cast<std::uint32_t>(RecCount));
        Notice(std::move(notice));
    }
    return true;
}

// Construction stops with the file open and the table empty: no fields, no records and no
// record buffer, whatever the handler does next.
void TDbfTable::Refuse(std::uint16_t code, std::string_view what) {
    Unread();
    TProblem problem;
    problem.Code = code;
    problem.Where = whOpenTable;
    problem.Header = true;
    problem.What = what;
    Raise(std::move(problem));
}

bool TDbfTable::Unread() {
    Version = 0;
    HeaderLen = 0;
    RecordLen = 0;
    FieldCount = 0;
    Fields.reset();
    NameLen_.reset();
    RecCount = 0;
    HeaderRecCount = 0;
    State = tsFailed;
    return false;
}

TDbfTable::~TDbfTable() {
    if (State == tsChanged && FileVar.IsOpen()) WriteHeaderQuietly();
}

std::int64_t TDbfTable::RecordOffset(std::int32_t n) const {
    return HeaderLen + static_cast<std::int64_t>(n - 1) * RecordLen;
}

std::int64_t TDbfTable::RecordsInFile_() {
    if (RecordLen == 0) return 0;
    return std::max<std::int64_t>((FileSize() - HeaderLen) / RecordLen, 0);
}

// A table whose file holds more records than a record number counts is refused as damaged:
// the record after the last one could not be numbered.
std::int32_t TDbfTable::CountRecords() {
    const std::int64_t n = RecordsInFile_();
    if (n > kMaxRecNo) {
        Raise(dbeBadHeader, whGoTo, TooManyRecordsText(n));
        return 0;
    }
    return static_cast<std::int32_t>(n);
}

void SetRecordReadLimit(TRecordReadLimit limit) {
    gReadLimit.store(limit, std::memory_order_relaxed);
}

void TDbfTable::Open() {
    if (State != tsClosed) return;
    Reset(1);
    State = tsOpen;
    RecNo = 0;
    LockCount = 0;
}

void TDbfTable::GoTo(std::int32_t n) {
    if (RecCount == 0 || !RecBuf) {
        Eof = true;
        Bof = true;
        return;
    }
    Eof = false;
    Bof = false;
    std::int32_t t;
    switch (n) {
    case mvNext:
        t = RecNo + 1;
        break;
    case mvPrev:
        // Without a current record there is nothing before it either.
        if (RecNo <= 1) {
            Bof = true;
            return;
        }
        t = RecNo - 1;
        break;
    case mvFirst:
        t = 1;
        break;
    case mvLast:
        RecCount = CountRecords();
        if (RecCount == 0) {
            Eof = true;
            Bof = true;
            return;
        }
        t = RecCount;
        break;
    default:
        if (n < 1) {
            Raise(dbeBadRecNo, whGoTo, "record number below 1");
            return;
        }
        if (n > RecCount) {
            RecCount = CountRecords();
            if (n > RecCount) {
                Eof = true;
                return;
            }
        }
        t = n;
    }
    Read(RecordOffset(t), RecBuf.get(), RecordLen);
    if (Limited(t, 1, 1) == 0) Transferred = 0;
    // A short read, or the end mark where a record would start, is the end of the table:
    // bytes after the end mark are not records.
    if (Transferred < RecordLen || RecBuf[0] == kEndMark) {
        if (Transferred == RecordLen) EndMarkMet(t);
        Eof = true;
        return;
    }
    RecNo = t;
    Deleted = RecBuf[0] == kDeletedFlag;
}

std::int32_t TDbfTable::ReadRecordsAt(std::int32_t first, std::int32_t count, std::uint8_t* buf) {
    if (first < 1 || count <= 0 || RecordLen == 0) return 0;
    std::size_t done = 0;
    const std::uint16_t code = DosReadAt(Handle, RecordOffset(first), buf,
                                         static_cast<std::size_t>(count) * RecordLen, done);
    if (code != 0) {
        // Straight to the sink in force, as the default end of the Error chain would hand it:
        // the chain keeps the problem it raises in the object, which this read leaves alone.
        TProblem problem;
        problem.Code = code;
        problem.Where = whRead;
        problem.File = FileName;
        problem.What = "read failed";
        ReportProblem(std::move(problem));
        return -1;
    }
    return Limited(first, count, static_cast<std::int32_t>(done / RecordLen));
}

void TDbfTable::EndMarkMet(std::int32_t n) {
    TProblem notice;
    notice.Record = n;
    notice.What = "end mark 0x1A where the record starts: records " + GroupedNumber(n) + " to " +
                  GroupedNumber(RecCount) + " of the file are not read";
    Notice(std::move(notice));
}

void TDbfTable::WriteRecord(std::int32_t n) {
    if (n > RecCount || n < 1) {
        AppendRecord();
        return;
    }
    if (!RecBuf) return;
    const std::int32_t saved = RecNo;
    RecNo = n;
    if (ShareActive() && !Attempt([this] { return LockRecord(); })) {
        Raise(deAccessDenied, whWriteRecord, "record locked by another program");
        RecNo = saved;
        return;
    }
    State = tsChanged;
    Write(RecordOffset(n), RecBuf.get(), RecordLen);
    ReleaseLock();
}

void TDbfTable::WriteCurrent() {
    WriteRecord(RecNo);
}

void TDbfTable::AppendRecord() {
    if (!RecBuf) return;
    if (ShareActive() && !Attempt([this] { return LockAppend(); })) {
        Raise(deAccessDenied, whAppendRecord, "end of table locked by another program");
        return;
    }
    State = tsChanged;
    // The partial tail after the last whole record, normally the end mark, is overwritten.
    // A file that ends inside its header gets the record where the records start.
    const std::int64_t rest = FileSize() - HeaderLen;
    const std::int64_t back = rest < 0 ? rest : rest % RecordLen;
    WriteAtEnd(RecBuf.get(), static_cast<std::uint32_t>(RecordLen) + 1, back);
    ReleaseLock();
    RecNo = RecCount + 1;
    WriteHeader();
}

void TDbfTable::StampHeader(std::int64_t size) {
    const std::time_t now = std::time(nullptr);
    if (const std::tm* t = std::localtime(&now)) {
        Header[hoYear] = static_cast<std::uint8_t>(t->tm_year);
        Header[hoMonth] = static_cast<std::uint8_t>(t->tm_mon + 1);
        Header[hoDay] = static_cast<std::uint8_t>(t->tm_mday);
    }
    const std::int64_t n = RecordLen == 0 ? 0 : (size - HeaderLen) / RecordLen;
    RecCount = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(n, 0, std::numeric_limits<std::int32_t>::max()));
    PutLE32(&Header[hoRecords], static_cast<std::uint32_t>(RecCount));
}

void TDbfTable::WriteHeader() {
    const bool lock = Shared && !FileLocked;
    if (lock && !Attempt([this] { return LockRegion(Handle, 0, kHeaderWriteLen) == 0; })) {
        Raise(deAccessDenied, whWriteHeader, "header locked by another program");
        return;
    }
    StampHeader(FileSize());
    Write(0, Header.data(), kHeaderWriteLen);
    if (lock) UnlockRegion(Handle, 0, kHeaderWriteLen);
    State = tsOpen;
}

// WriteHeader for the destructor, which must not report: what cannot be locked or written
// is left as it is.
void TDbfTable::WriteHeaderQuietly() {
    const int h = FileVar.Handle;
    const bool lock = Shared && !FileLocked;
    if (lock && !Attempt([h] { return LockRegion(h, 0, kHeaderWriteLen) == 0; })) return;
    std::int64_t size = 0;
    if (DosFileSize(h, size) == 0) {
        StampHeader(size);
        std::size_t done = 0;
        DosWriteAt(h, 0, Header.data(), kHeaderWriteLen, done);
    }
    if (lock) UnlockRegion(h, 0, kHeaderWriteLen);
    State = tsOpen;
}

bool TDbfTable::TryLock(std::int64_t pos, std::int64_t len) {
    if (!Shared) return true;
    if (!Locked) LockCount = 0;
    const bool ok = FileLocked || Lock(pos, len) == 0;
    if (ok) ++LockCount;
    return ok;
}

bool TDbfTable::LockAppend() {
    return TryLock(LockBase + FileSize(), static_cast<std::int64_t>(RecordLen) + 1);
}

bool TDbfTable::LockTable() {
    // Every record and append region of a file of any size: from LockBase to the last
    // offset a region can name.
    FileLocked = TryLock(LockBase, std::numeric_limits<std::int64_t>::max() - LockBase);
    return FileLocked;
}

bool TDbfTable::LockRecord() {
    return TryLock(LockBase + RecordOffset(RecNo), RecordLen);
}

void TDbfTable::ReleaseLock() {
    if (!Locked) {
        LockCount = 0;
        return;
    }
    if (LockCount > 0) --LockCount;
    if (LockCount > 0) return;
    Unlock();
    if (FlushMode == 3) WriteHeader();
    FileLocked = false;
}

void TDbfTable::Close() {
    if (State == tsClosed) return;
    if (State == tsChanged) WriteHeader();
    TDiskFile::Close();
    // A table whose construction failed stays failed.
    if (State != tsFailed) State = tsClosed;
}

void TDbfTable::Flush() {
    const std::uint8_t mode = FlushMode;
    FlushMode = 0;
    WriteHeader();
    FlushMode = mode;
    TDiskFile::Flush();
}

void TDbfTable::DeleteRecord() {
    if (!RecBuf) return;
    Deleted = true;
    RecBuf[0] = kDeletedFlag;
    TDbfTable::WriteRecord(RecNo);
}

void TDbfTable::RecallRecord() {
    if (!RecBuf) return;
    Deleted = false;
    RecBuf[0] = kLiveFlag;
    TDbfTable::WriteRecord(RecNo);
}

} // namespace merk
