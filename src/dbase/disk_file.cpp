// TDiskFile over the DOS file services, OpenFiles and the end handler releasing locks.
#include "dbase/disk_file.h"

#include "platform/dos_error.h"
#include "platform/dos_files.h"
#include "platform/runtime.h"

#include <cerrno>
#include <limits>
#include <utility>

namespace merk {

namespace {

// Carries out record-addressed reads, writes, locks and opens on one file through the DOS file
// services, counting positions in units of the record size given at open. An object is bound to a
// name first, then opened by Reset or Rewrite, which set the record size that later position
// arithmetic relies on. Operations leave their result in LastError and pass it to Report, which
// turns a nonzero code into a problem and sends it through Raise to the virtual Error. Error may
// return, so the code after a report must cope with a failed operation. Live objects sit in one
// list, which the end handler walks to release region locks.
bool gShareActive = false;
TExitProc gSavedExitProc = nullptr;

constexpr std::uint8_t kFindAttrMask = faReadOnly | faHidden | faSysFile | faArchive;
constexpr std::uint8_t kReadDenyWrite = 0x20;
constexpr std::uint8_t kReadCompatible = 0x00;

// The constructor inserts each object as a TObject pointer, so the entry is taken back as that
// type before it is narrowed.
TDiskFile* FileAt(TPtrList& list, int index) {
    return static_cast<TDiskFile*>(static_cast<TObject*>(list.Items[index]));
}

void ReleaseHeldLocks() {
    // The saved handler goes back first, so the exit chain continues with it even if the loop
    // below does not finish.
    ExitProc = gSavedExitProc;
    TPtrList& files = OpenFiles();
    for (int i = 0; i < files.Count; ++i) {
        TDiskFile* f = FileAt(files, i);
        if (f->Locked) UnlockRegion(f->Handle, f->LockPos, f->LockLen);
    }
}

// The code a seek to a record that cannot be addressed gives.
std::uint16_t SeekError() {
    return static_cast<std::uint16_t>(DosErrorFromErrno(EINVAL));
}

} // namespace

TPtrList& OpenFiles() {
    // Never freed: the list does not own the files it holds, and files may outlive any
    // static destruction order.
    static TPtrList* list = std::make_unique<TPtrList>(32, 16).release();
    return *list;
}

bool ShareActive() {
    return gShareActive;
}

std::uint16_t LockRegion(int handle, std::int64_t pos, std::int64_t len) {
    return DosLock(handle, pos, len);
}

std::uint16_t UnlockRegion(int handle, std::int64_t pos, std::int64_t len) {
    return DosUnlock(handle, pos, len);
}

std::uint16_t CommitHandle(int handle) {
    // Narrows the system's code to the two the callers know: 6, an invalid handle, becomes 1, and
    // any other failure becomes 2.
    const std::uint16_t code = DosCommit(handle);
    if (code == 0) return 0;
    return code == 6 ? 1 : 2;
}

void InitDiskFiles() {
    OpenFiles();
    // The handler that was in force is kept in gSavedExitProc, which ReleaseHeldLocks puts back
    // when it runs.
    InstallExitProc(gSavedExitProc, ReleaseHeldLocks);
}

TDiskFile::TDiskFile(const std::string& name, std::uint8_t mode, TErrorRoute aRoute) {
    Route = aRoute;
    OpenMode = mode;
    // A mode above 8 carries sharing bits: 0x02 gives an unshared file, 0x42 a shared one. This
    // must be settled before AssignName, which picks the mode for a read-only file by Shared.
    Shared = OpenMode > 8;
    gShareActive = true;
    AssignName(name);
    Handle = -1;
    RecSize = 0;
    Locked = false;
    FlushMode = 0;
    OpenFiles().Insert(static_cast<TObject*>(this));
}

// Failures are dropped here, since no report is made. The object must leave the list, or the end
// handler would follow a dangling pointer.
TDiskFile::~TDiskFile() {
    if (FileVar.IsOpen()) {
        if (Locked) DosUnlock(FileVar.Handle, LockPos, LockLen);
        DosClose(FileVar.Handle);
    }
    TPtrList& files = OpenFiles();
    const int index = files.IndexOf(static_cast<TObject*>(this));
    if (index >= 0) files.AtDelete(index);
}

// Kept out of line so that the return address is that of the real caller. It is stored before the
// other Raise runs, which would otherwise record an address inside this function.
[[gnu::noinline]] void TDiskFile::Raise(std::uint16_t code, std::uint16_t where,
                                        std::string_view what) {
    TProblem problem;
    problem.Code = code;
    problem.Where = where;
    problem.What = what;
    problem.Addr = ErrorAddrOf(__builtin_return_address(0));
    Raise(std::move(problem));
}

[[gnu::noinline]] void TDiskFile::Raise(TProblem problem) {
    problem.Kind = TProblemKind::Error;
    if (problem.File.empty()) problem.File = FileName;
    if (!problem.Addr.Set) problem.Addr = ErrorAddrOf(__builtin_return_address(0));
    // The end of the Error chain reports it whole; kept for the chain's length only, and
    // given back should the chain raise it.
    struct TRaising {
        const TProblem*& Slot;
        const TProblem* Saved;
        // The guard restores the previous problem however Error is left, by return or by
        // exception, so Raising_ never points at a dead local and nested raises unwind in order.
        ~TRaising() { Slot = Saved; }
    } raising{Raising_, std::exchange(Raising_, &problem)};
    Error(problem.Code, problem.Where);
}

[[gnu::noinline]] void TDiskFile::RaiseNotFound(std::uint16_t where) {
    TProblem problem;
    problem.Code = NotFoundCode;
    problem.Where = where;
    problem.What = OpenFailure(NotFoundCode);
    problem.NotOpened = true;
    problem.Addr = ErrorAddrOf(__builtin_return_address(0));
    Raise(std::move(problem));
}

void TDiskFile::ReportRaised(std::uint16_t code, std::uint16_t where) {
    TProblem problem;
    if (Raising_ != nullptr) {
        problem = *Raising_;
        // Reported once: a chain that calls back into this file's Error reports a plain code.
        Raising_ = nullptr;
    } else {
        problem.Addr = ErrorAddrOf(__builtin_return_address(0));
    }
    // The chain may have passed on other codes than the problem was raised with; the ones given
    // here win.
    problem.Code = code;
    problem.Where = where;
    ReportProblem(std::move(problem));
}

[[gnu::noinline]] void TDiskFile::Notice(TProblem problem) {
    problem.Kind = TProblemKind::Notice;
    problem.Code = 0;
    if (problem.File.empty()) problem.File = FileName;
    problem.Addr = ErrorAddrOf(__builtin_return_address(0));
    ReportProblem(std::move(problem));
}

void TDiskFile::Report(std::uint16_t where) {
    // Success ends here, so operations can call this unconditionally after setting LastError.
    if (LastError == 0) return;
    std::string what;
    switch (where) {
    case whRead:
        what = "read failed";
        break;
    case whWrite:
        what = "write failed";
        break;
    case whClose:
        what = "close failed";
        break;
    case whErase:
        what = "cannot be erased";
        break;
    case whFileSize:
        what = "size unknown";
        break;
    case whRename:
        what = "cannot be renamed";
        break;
    case whReset:
        what = OpenFailure(LastError);
        break;
    case whRewrite:
        what = "cannot be created";
        break;
    case whTruncate:
        what = "cannot be truncated";
        break;
    case whFlush:
        what = "cannot be written to disk";
        break;
    case whWriteAtEnd:
        what = "append failed";
        break;
    default:
        what = "failed";
        break;
    }
    TProblem problem;
    problem.Code = LastError;
    problem.Where = where;
    problem.What = std::move(what);
    // A file that is not open fails the same way at every record.
    problem.Structural = LastError == deFileNotOpen;
    problem.NotOpened = where == whReset || where == whRewrite;
    Raise(std::move(problem));
}

std::string OpenFailureText(std::uint16_t code, const std::string& fileName) {
    switch (code) {
    case 2:
        // Code 2 also stands for a name that exists but is no regular file, so the kind is looked
        // up again to tell the two apart.
        if (std::string_view kind = NonRegularKind(fileName); !kind.empty())
            return "not a regular file (" + std::string(kind) + ")";
        return "file not found";
    case 3:
        return "path not found";
    case 4:
        return "too many open files";
    case 5:
        return "access denied";
    default:
        return "cannot be opened";
    }
}

std::string TDiskFile::OpenFailure(std::uint16_t code) const {
    return OpenFailureText(code, FileName);
}

void TDiskFile::Error(std::uint16_t code, std::uint16_t where) {
    if (Route != nullptr) {
        Route(*this, code, where);
        return;
    }
    ReportRaised(code, where);
}

void TDiskFile::AssignName(const std::string& name) {
    // Kept whole: a path cut short may name another file.
    FileName = name;
    DirEntry = TSearchRec{};
    const std::uint16_t found = name.empty() ? 2 : FindFirst(name, kFindAttrMask, DirEntry);
    Exists = found == 0 && NonRegularKind(name).empty();
    // A name that was found but is not a regular file gives 2, as does 18 (no more files); other
    // codes, such as 3 for a missing path, stay as they are.
    NotFoundCode = Exists ? 0 : found == 0 || found == 18 ? 2 : found;
    // Cleared so that the attributes of something that is not a regular file cannot influence the
    // open mode below.
    if (!Exists) DirEntry = TSearchRec{};
    if (DirEntry.Attr & faReadOnly) OpenMode = Shared ? kReadDenyWrite : kReadCompatible;
    if (FileVar.IsOpen()) {
        DosClose(FileVar.Handle);
        Handle = -1;
        Locked = false;
    }
    FileVar = TFileVar{name, -1};
    Position = 0;
}

void TDiskFile::OpenFileVar(bool create, std::uint16_t size, std::uint16_t where) {
    if (FileVar.IsOpen()) {
        DosClose(FileVar.Handle);
        FileVar.Handle = -1;
        Locked = false;
    }
    int h = -1;
    LastError = create ? DosCreate(FileVar.Name, h) : DosOpen(FileVar.Name, OpenMode, h);
    FileVar.Handle = h;
    Report(where);
    Position = 0;
    // A record size of 0 would make every position the same byte; count in bytes instead.
    RecSize = size == 0 ? 1 : size;
    Handle = FileVar.Handle;
    if (FileVar.IsOpen() && Shared) {
        // Locking one byte probes for region locks. Code 1 means there are none, so the file
        // counts as unshared from here on and Truncate, Erase and Rename are no longer refused.
        // Code 33 means another holds the byte, which proves that locks work: nothing is held
        // then, so Unlock returns 0 and LastError is cleared.
        if (Lock(0, 1) == deNoLocks) {
            Shared = false;
        } else {
            LastError = Unlock();
        }
    }
}

void TDiskFile::Reset(std::uint16_t size) {
    OpenFileVar(false, size, whReset);
}

void TDiskFile::Rewrite(std::uint16_t size) {
    OpenFileVar(true, size, whRewrite);
}

void TDiskFile::Close() {
    if (!FileVar.IsOpen()) return;
    // The region is released while the handle is still valid; the failure report waits until the
    // object is fully marked closed, because Error may not return.
    if (Locked) Unlock();
    LastError = DosClose(FileVar.Handle);
    FileVar.Handle = -1;
    // The descriptor number is free for the next file opened; nothing may lock or commit
    // through it any more, and the system has dropped the lock with it.
    Handle = -1;
    Locked = false;
    Report(whClose);
}

// Moves `count` records at record position `pos` with `io` (a positioned read or write of the
// DOS services), then keeps the result as Read and Write both do.
template <typename TIo>
void TDiskFile::Transfer(std::int64_t pos, std::uint32_t count, std::uint16_t where, TIo io) {
    if (!FileVar.IsOpen()) {
        // Testing for an open file first also protects the division below, as RecSize is 0 until
        // the first open.
        LastError = deFileNotOpen;
    } else if (pos < 0 || pos > std::numeric_limits<std::int64_t>::max() / RecSize) {
        LastError = SeekError();
    } else {
        std::size_t done = 0;
        LastError = io(pos * RecSize, static_cast<std::size_t>(count) * RecSize, done);
        // Only whole records count, while Position moves by the number asked for. With RecSize 32,
        // position 3 and count 2, the transfer starts at byte 96 for 64 bytes; if 40 arrive,
        // Transferred is 1 and Position 5.
        Transferred = static_cast<std::uint32_t>(done / RecSize);
        Position = pos + count;
    }
    Report(where);
}

void TDiskFile::Read(std::int64_t pos, void* buf, std::uint32_t count) {
    Transfer(Resolve(pos), count, whRead, [&](std::int64_t at, std::size_t n, std::size_t& done) {
        return DosReadAt(FileVar.Handle, at, buf, n, done);
    });
}

void TDiskFile::WriteRecords(std::int64_t pos, const void* buf, std::uint32_t count,
                             std::uint16_t where) {
    Transfer(pos, count, where, [&](std::int64_t at, std::size_t n, std::size_t& done) {
        return DosWriteAt(FileVar.Handle, at, buf, n, done);
    });
}

void TDiskFile::Write(std::int64_t pos, const void* buf, std::uint32_t count) {
    WriteRecords(Resolve(pos), buf, count, whWrite);
    if (FlushMode == 1) Flush();
}

void TDiskFile::WriteAtEnd(const void* buf, std::uint32_t count, std::int64_t back) {
    // WriteRecords does not resolve -1 as the current position, so a `back` one larger than the
    // file size is refused as a bad seek. With RecSize 1, size 1000 and `back` 1, writing starts
    // at byte 999 and replaces the last byte.
    const std::int64_t pos = FileSize() - back;
    WriteRecords(pos, buf, count, whWriteAtEnd);
    if (FlushMode == 1 || FlushMode == 2) Flush();
}

std::int64_t TDiskFile::FileSize() {
    std::int64_t size = 0;
    LastError = FileVar.IsOpen() ? DosFileSize(FileVar.Handle, size)
                                 : static_cast<std::uint16_t>(deFileNotOpen);
    Report(whFileSize);
    // A partial record at the end is not counted: 100 bytes at RecSize 32 give 3. Before the first
    // open RecSize is 0, hence the guard.
    return RecSize == 0 ? 0 : size / RecSize;
}

void TDiskFile::Flush() {
    LastError = CommitHandle(FileVar.Handle);
    Report(whFlush);
}

void TDiskFile::Truncate(std::int64_t pos) {
    // Shared is tested before anything is touched; if Error returns, the file is left as it was.
    if (Shared) {
        Raise(deAccessDenied, whTruncate, "shared: cannot be truncated");
        return;
    }
    const std::int64_t p = Resolve(pos);
    if (!FileVar.IsOpen()) {
        LastError = deFileNotOpen;
    } else if (p < 0 || p > std::numeric_limits<std::int64_t>::max() / RecSize) {
        LastError = SeekError();
    } else {
        LastError = DosTruncate(FileVar.Handle, p * RecSize);
    }
    Report(whTruncate);
}

void TDiskFile::Erase() {
    if (Shared) {
        Raise(deAccessDenied, whErase, "shared: cannot be erased");
        return;
    }
    LastError = DosDelete(FileVar.Name);
    Report(whErase);
}

void TDiskFile::Rename(const std::string& newName) {
    if (Shared) {
        Raise(deAccessDenied, whRename, "shared: cannot be renamed");
        return;
    }
    LastError = DosRename(FileVar.Name, newName);
    if (LastError == 0) FileVar.Name = newName;
    FileName = newName;
    Report(whRename);
}

void TDiskFile::SetFlushMode(std::uint8_t mode) {
    FlushMode = mode;
}

// An object holds one region at a time. Asking again for the same region succeeds without being
// counted, so a single Unlock releases it; a different region gives 33. The code is returned and
// never raised, which lets a caller retry.
std::uint16_t TDiskFile::Lock(std::int64_t pos, std::int64_t len) {
    std::uint16_t code;
    if (!Shared) {
        code = deNoLocks;
    } else if (Locked) {
        code = pos == LockPos && len == LockLen ? 0 : deLockViolation;
    } else {
        LockPos = pos;
        LockLen = len;
        code = LockRegion(FileVar.Handle, pos, len);
        Locked = code == 0;
    }
    LastError = code;
    return code;
}

std::uint16_t TDiskFile::LockWhole() {
    // FileSize counts records but Lock takes bytes, hence the multiplication.
    return Lock(0, FileSize() * RecSize);
}

std::uint16_t TDiskFile::Unlock() {
    if (!Locked) return 0;
    const std::uint16_t code = UnlockRegion(FileVar.Handle, LockPos, LockLen);
    // A release that fails keeps Locked set, so the region still counts as held and the destructor
    // tries once more.
    Locked = code != 0;
    if (FlushMode == 3) Flush();
    return code;
}

} // namespace merk
