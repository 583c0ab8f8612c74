// TDbfTable: one .DBF table with its header, field descriptors, record buffer and locks.
#pragma once

#include "dbase/disk_file.h"

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

namespace merk {

// Location codes of the table and its field access.
enum : std::uint16_t {
    whWriteHeader = 1201,
    whWriteRecord = 1202,
    whOpenTable = 1204,
    whAppendRecord = 1206,
    whGoTo = 1207,
    whFieldAccess = 1299,
};

// Error codes of the table library.
enum : std::uint16_t {
    dbeBadVersion = 1001, // version byte not accepted
    dbeBadRecNo = 1002,   // record number below 1
    dbeNoField = 1003,    // no field of that name
    dbeFieldType = 1004,  // the field has another type
    dbeBadHeader = 1007,  // damaged table header
};

// Move codes of GoTo; every `n` above 0 is a record number.
constexpr std::int32_t mvNext = -1;
constexpr std::int32_t mvPrev = -2;
constexpr std::int32_t mvFirst = -3;
constexpr std::int32_t mvLast = -4;

// States of a table.
enum : std::uint8_t {
    tsFailed = 0,  // construction failed
    tsClosed = 1,  // header and descriptors known, file not open
    tsOpen = 2,    // open, no unwritten header change
    tsChanged = 3, // open, the header must be rewritten
};

// Lock regions lie at LockBase plus the file position they protect.
// The highest record number; a table with more records cannot be walked.
constexpr std::int64_t kMaxRecNo = std::numeric_limits<std::int32_t>::max();
// What the table says of a table of `n` records, more than kMaxRecNo.
std::string TooManyRecordsText(std::int64_t n);

constexpr std::int64_t LockBase = 0x40000000;
// A lock is attempted once and retried up to this many times.
constexpr int LockRetries = 1000;
// The byte after the last record, and the last byte of RecBuf.
constexpr std::uint8_t kEndMark = 0x1A;
// The first byte of a record marked as deleted.
constexpr std::uint8_t kDeletedFlag = '*';

// For tests: how many of the `count` records from `first` on a read of a table's records
// gets, as if its file ended earlier for that read (at most `count`); null, the default,
// for what the file holds. Called from any thread that reads records, so that a test can
// cut a table short from a chosen record on, for chosen reads, as a file that shrinks
// while it is read would be.
using TRecordReadLimit = std::int32_t (*)(std::int32_t first, std::int32_t count);
void SetRecordReadLimit(TRecordReadLimit limit);

// One field descriptor in memory. Data and Number are the table's own: the field's first
// byte in RecBuf and its number from 1.
struct TFieldDesc {
    std::array<char, 11> Name{};
    char FieldType = 0;
    std::uint8_t* Data = nullptr;
    std::uint8_t Length = 0;
    std::uint8_t Decimals = 0;
    std::uint16_t Number = 0;
};

// The problem of field `name` sought as of type `type`: no such field (1003) unless `found`,
// else a field of another type (1004). About the table's make-up; the caller adds the
// record, the place and the file.
TProblem FieldProblem(std::string_view name, bool found, char type);
// The notice of the text of numeric field `fieldName` that is no number, which reads as 0;
// the caller adds the record and the file.
TProblem NotANumberNotice(std::string_view fieldName, std::string_view text);

// A table opened by name: the constructor reads and checks the header and the descriptors of
// `Name` + ".DBF" and closes the file again; Open reopens it. Record numbers count from 1;
// the record count comes from the file size. Writes take region locks when the file is
// shared. Field access (by name or number, as text, number, date or logical) works on the
// record buffer only.
//
// Close reports its failures and writes a changed header; the destructor only releases:
// it still rewrites a changed header, but quietly.
class TDbfTable : public TDiskFile {
  public:
    // `readOnly`: opened for reading only (deny none), for a caller that never writes.
    explicit TDbfTable(const std::string& name, TErrorRoute route = nullptr, bool readOnly = false);
    ~TDbfTable() override;

    void Close() override;
    void Flush() override;

    virtual void AppendRecord();
    virtual void GoTo(std::int32_t n);
    virtual void WriteHeader();
    virtual bool LockAppend();
    virtual bool LockTable();
    virtual void ReleaseLock();
    virtual bool LockRecord();
    virtual void Open();
    virtual void WriteRecord(std::int32_t n);
    // The records the file's size gives; more than a record number holds is error 1007.
    virtual std::int32_t CountRecords();
    virtual void WriteCurrent();
    virtual TFieldDesc* FieldByName(std::string_view name);
    virtual void BlankRecord();
    virtual std::int32_t GetDate(std::string_view name);
    virtual std::int32_t GetDateNo(int n);
    virtual void PutDate(std::string_view name, std::int32_t day);
    virtual void PutDateNo(int n, std::int32_t day);
    virtual void DeleteRecord();
    virtual std::string GetString(std::string_view name);
    virtual std::string GetStringNo(int n);
    virtual void PutString(std::string_view name, std::string_view s);
    virtual void PutStringNo(int n, std::string_view s);
    virtual std::uint16_t FieldDecimals(int n);
    virtual std::uint16_t FieldLength(int n);
    virtual std::string FieldName(int n);
    virtual char FieldType(int n);
    virtual bool GetLogical(std::string_view name);
    virtual bool GetLogicalNo(int n);
    virtual void PutLogical(std::string_view name, bool value);
    virtual void PutLogicalNo(int n, bool value);
    virtual double GetNumber(std::string_view name);
    virtual double GetNumberNo(int n);
    virtual void PutNumber(std::string_view name, double value);
    virtual void PutNumberNo(int n, double value);
    virtual std::string GetText(std::string_view name);
    virtual std::string GetTextNo(int n);
    virtual void PutText(std::string_view name, std::string_view s);
    virtual void PutTextNo(int n, std::string_view s);
    virtual void RecallRecord();

    // Reads up to `count` whole records from record `first` on into `buf` with one
    // positioned read; returns how many the file holds there, -1 when the read failed. A
    // failure goes to the sink in force as the problem Read raises, but not through Error,
    // whose chain may belong to another thread. It changes no member, so that any thread may
    // call it while the table stays open.
    std::int32_t ReadRecordsAt(std::int32_t first, std::int32_t count, std::uint8_t* buf);

    bool TryLock(std::int64_t pos, std::int64_t len);
    // The field `name`, reporting 1003 when there is none and 1004 when its type is not
    // `type`; returns what was found either way.
    TFieldDesc* CheckField(std::string_view name, char type);
    // The value of numeric field `f` in the record buffer, as StrToReal reads it; a text that
    // is no number is reported as a notice (it reads as 0).
    double NumberOf(const TFieldDesc& f);
    // The name of field `f` up to its NUL.
    std::string_view NameOf(const TFieldDesc& f) const;
    // Reports the end mark where record `n` would start: the records from there on are not
    // read. Touches no member but RecCount, so that a reader on another thread may call it.
    void EndMarkMet(std::int32_t n);

    std::array<std::uint8_t, 32> Header{};
    std::uint8_t State = tsFailed;
    std::int32_t RecCount = 0;
    // The record count the header states; RecCount, which the table uses, comes from the
    // file size.
    std::uint32_t HeaderRecCount = 0;
    std::uint16_t HeaderLen = 0;
    std::uint16_t RecordLen = 0;
    std::uint16_t FieldCount = 0;
    bool Deleted = false;
    std::unique_ptr<TFieldDesc[]> Fields;
    std::int32_t RecNo = 0;
    std::unique_ptr<std::uint8_t[]> RecBuf;
    bool Eof = false;
    bool Bof = false;
    std::uint8_t Version = 0;
    bool FileLocked = false;
    std::uint16_t LockCount = 0;
    bool HasMemo = false;
    TFieldDesc* CurField = nullptr;

  private:
    // Length of each field's name up to its NUL: look-ups by name run for every field of
    // every record.
    std::unique_ptr<std::uint8_t[]> NameLen_;

    // The table is refused: left empty and failed, and `code` raised about its header.
    void Refuse(std::uint16_t code, std::string_view what);
    // Left empty and failed after a read of its header that failed (and was reported): false.
    bool Unread();
    bool ReadHeader();
    std::int64_t RecordOffset(std::int32_t n) const;
    void StampHeader(std::int64_t size);
    std::int64_t RecordsInFile_();
    void WriteHeaderQuietly();
    TFieldDesc* FieldNo(int n);
    void Store(TFieldDesc& f, std::string_view s);
    void StoreText(TFieldDesc& f, std::string_view s);
    std::string DisplayText(const TFieldDesc& f);
};

} // namespace merk
