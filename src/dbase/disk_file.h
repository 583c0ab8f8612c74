// TDiskFile: the record-addressed file under every table and memo file, and its lock region.
#pragma once

#include "dbase/ptr_list.h"
#include "platform/dos_names.h"
#include "platform/problem.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace merk {

// Location codes (`Where`) of the disk-file operations.
enum : std::uint16_t {
    whRead = 1101,
    whWrite = 1102,
    whClose = 1103,
    whErase = 1104,
    whFileSize = 1105,
    whRename = 1106,
    whReset = 1107,
    whRewrite = 1108,
    whTruncate = 1109,
    whFlush = 1111,
    whWriteAtEnd = 1112,
};

// Codes the disk file stores in LastError of its own.
enum : std::uint16_t {
    deNoLocks = 1,        // not shared, or the file system has no region locks
    deAccessDenied = 5,   // erase, rename or truncate of a shared file
    deLockViolation = 33, // another region is held, or another program holds this one
    deFileNotOpen = 103,  // the run-time's "file not open"
};

// The run-time's file variable: the name it is assigned to and, while open, its handle.
struct TFileVar {
    std::string Name;
    int Handle = -1;
    bool IsOpen() const { return Handle >= 0; }
};

// What a failed open of `fileName` with `code` says about the file ("file not found", "not
// a regular file (named pipe)", "path not found", "access denied", ...).
std::string OpenFailureText(std::uint16_t code, const std::string& fileName);

class TDiskFile;

// Where the default Error sends a failure instead of ending the program.
using TErrorRoute = void (*)(TDiskFile& file, std::uint16_t code, std::uint16_t where);

// One file of the table library. Positions, counts and sizes count records of RecSize bytes;
// a position of -1 is the current Position. Failures go to the virtual Error, whose default
// ends the program with run-time error Code (or follows the object's Route); a derived Error
// may return, and the operation then goes on with its remaining steps.
//
// A failure raised while an object is still being constructed reaches the Error of the class
// under construction, never an override in a class derived from it. A derived class that
// sends failures elsewhere therefore passes the same destination as `Route` to the
// constructor, which the default Error follows from the start.
//
// Close reports its failures; the destructor releases a lock and the handle quietly, so close
// a file explicitly where a failure must be seen.
class TDiskFile : public TObject {
  public:
    TDiskFile(const std::string& name, std::uint8_t mode, TErrorRoute route = nullptr);
    ~TDiskFile() override;
    TDiskFile(const TDiskFile&) = delete;
    TDiskFile& operator=(const TDiskFile&) = delete;

    virtual void Error(std::uint16_t code, std::uint16_t where);
    // The default end of the Error chain: hands the problem this file is raising (Raise) to the
    // sink in force, with `code` and `where` as the chain passed them on; a problem of the code
    // alone when Error was called without one being raised.
    void ReportRaised(std::uint16_t code, std::uint16_t where);
    // Writes `count` records at FileSize - `back`.
    virtual void WriteAtEnd(const void* buf, std::uint32_t count, std::int64_t back);
    virtual void AssignName(const std::string& name);
    virtual void Close();
    virtual void Erase();
    virtual std::int64_t FileSize();
    virtual void Flush();
    virtual std::uint16_t LockWhole();
    // Locks `len` bytes from byte offset `pos`: 0 granted, 1 not shared or no locks, 33 held.
    virtual std::uint16_t Lock(std::int64_t pos, std::int64_t len);
    virtual void Read(std::int64_t pos, void* buf, std::uint32_t count);
    virtual void Rename(const std::string& newName);
    virtual void Reset(std::uint16_t recSize);
    virtual void Rewrite(std::uint16_t recSize);
    virtual void SetFlushMode(std::uint8_t mode);
    virtual void Truncate(std::int64_t pos);
    virtual std::uint16_t Unlock();
    virtual void Write(std::int64_t pos, const void* buf, std::uint32_t count);

    int Handle = -1; // -1 while no file is open
    std::uint16_t LastError = 0;
    bool Exists = false;
    std::string FileName;
    std::int64_t Position = 0;
    std::uint16_t RecSize = 0;
    bool Shared = false;
    std::uint8_t OpenMode = 0;
    TFileVar FileVar;
    TSearchRec DirEntry;
    std::uint8_t FlushMode = 0; // 0 never, 1 every write, 2 every WriteAtEnd, 3 every unlock
    std::uint32_t Transferred = 0;
    bool Locked = false;
    std::int64_t LockPos = 0;
    std::int64_t LockLen = 0;
    TErrorRoute Route = nullptr;
    // Why AssignName found no file: 2 not found (or not a regular file), 3 path not found,
    // 5 a directory that may not be searched.
    std::uint16_t NotFoundCode = 0;

  protected:
    // What a failed open with `code` says about the file ("not found", "not a regular file
    // (named pipe)", "path not found", "access denied", ...).
    std::string OpenFailure(std::uint16_t code) const;
    // Error(`code`, `where`) with a sentence on the failure for the error report: the file's name
    // and `what`. The problem carries the caller's error address.
    void Raise(std::uint16_t code, std::uint16_t where, std::string_view what);
    // Error(problem.Code, problem.Where) for a problem the caller has filled in: the file and
    // the address (the caller's, unless given) are added. The default end of the Error chain
    // (ReportRaised) hands the whole value to the sink in force.
    void Raise(TProblem problem);
    // Raises NotFoundCode at `where` for a file AssignName found not there to be opened.
    void RaiseNotFound(std::uint16_t where);
    // Hands a notice about this file to the sink in force; the file is added.
    void Notice(TProblem problem);

  private:
    void Report(std::uint16_t where);
    // The problem Raise is raising through the Error chain, while it runs.
    const TProblem* Raising_ = nullptr;
    std::int64_t Resolve(std::int64_t pos) const { return pos == -1 ? Position : pos; }
    void WriteRecords(std::int64_t pos, const void* buf, std::uint32_t count, std::uint16_t where);
    template <typename TIo>
    void Transfer(std::int64_t pos, std::uint32_t count, std::uint16_t where, TIo io);
    void OpenFileVar(bool create, std::uint16_t size, std::uint16_t where);
};

// Every live TDiskFile, in the order of construction; the list does not own them.
TPtrList& OpenFiles();

// True once any disk file has been constructed.
bool ShareActive();

// Region locks of an open handle beside an object's own region: 0 done, else the system's
// code (1 no region locks, 33 held by another).
std::uint16_t LockRegion(int handle, std::int64_t pos, std::int64_t len);
std::uint16_t UnlockRegion(int handle, std::int64_t pos, std::int64_t len);

// Makes the system write the file's buffers and directory entry: 0, 1 when the handle is not
// valid, 2 when the system failed to write.
std::uint16_t CommitHandle(int handle);

// Sets up OpenFiles and chains the end handler that releases the region locks still held
// when the program ends. Called once at start-up, after the run-time layer.
void InitDiskFiles();

} // namespace merk
