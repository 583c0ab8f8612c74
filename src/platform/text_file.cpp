// Checked output text files with an atomic replace.
#include "platform/text_file.h"

#include "platform/dos_error.h"
#include "platform/dos_names.h"
#include "platform/posix_io.h"
#include "platform/runtime.h"
#include "platform/threads.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace merk {

namespace {

constexpr std::size_t kBufferSize = 2 * 1024 * 1024;
constexpr int kWriteError = 101;
constexpr int kNotOpen = 103;

// The temporary file of the atomic file being written, for the emergency hook: its
// directory's descriptor and its name there. A conversion writes one output file at a time.
int gTempDir = -1;
char gTempLeaf[256];

void RemoveTempOnKill() {
    if (gTempLeaf[0] != '\0') unlinkat(gTempDir, gTempLeaf, 0);
}

void SetEmergencyTemp(int dir, const std::string& leaf) {
    if (leaf.size() >= sizeof gTempLeaf) return;
    gTempDir = dir;
    std::memcpy(gTempLeaf, leaf.c_str(), leaf.size() + 1);
    AddEmergencyHook(RemoveTempOnKill);
}

void ClearEmergencyTemp() {
    RemoveEmergencyHook(RemoveTempOnKill);
    gTempLeaf[0] = '\0';
}

constexpr int kDirFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// A descriptor of the directory `dir`; -1 with errno on failure. A path longer than the
// system takes in one call is opened component by component.
int OpenDirectory(const std::string& dir) {
    if (dir.size() < PATH_MAX) return ::open(dir.c_str(), kDirFlags);
    int fd = ::open(dir[0] == '/' ? "/" : ".", kDirFlags);
    std::size_t at = 0;
    while (fd >= 0 && at < dir.size()) {
        std::size_t end = dir.find('/', at);
        if (end == std::string::npos) end = dir.size();
        if (end > at) {
            const int next = ::openat(fd, dir.substr(at, end - at).c_str(), kDirFlags);
            const int err = errno;
            ::close(fd);
            errno = err;
            fd = next;
        }
        at = end + 1;
    }
    return fd;
}

// Ends the program with run-time error `code` raised at `caller` (a return address), the
// detail naming the file, what failed and the system's reason for `err`.
[[noreturn]] void FailAt(const void* caller, int code, const std::string& path,
                         std::string_view what, int err) {
    std::string text(what);
    if (err != 0) text += std::string(" (") + std::strerror(err) + ")";
    TProblem problem;
    problem.Code = code;
    problem.File = path;
    problem.What = std::move(text);
    problem.Addr = ErrorAddrOf(caller);
    RaiseProblem(std::move(problem));
}

// The two ways a failure is raised. The error address is that of their caller, the place
// that found the failure, so that each fault has its own; never inlined, so that the return
// address is the caller's.
[[noreturn, gnu::noinline]] void Fail(int code, const std::string& path, std::string_view what,
                                      int err) {
    FailAt(__builtin_return_address(0), code, path, what, err);
}

// Fail for a create, open or rename of `tried` that the system refused with errno.
[[noreturn, gnu::noinline]] void FailPath(const std::string& tried, const std::string& path,
                                          std::string_view what) {
    const int err = errno;
    FailAt(__builtin_return_address(0), DosPathError(err, tried), path, what, err);
}

// A name for a temporary file beside the file being written that always fits a file name,
// however long the file's own name is.
std::string TempName(unsigned attempt) {
    return ".cvt" + std::to_string(::getpid()) + "_" + std::to_string(attempt) + ".tmp";
}

// A name TempName gives: ".cvt", digits, "_", digits, ".tmp".
bool IsTempName(std::string_view name) {
    constexpr std::string_view kStart = ".cvt";
    constexpr std::string_view kEnd = ".tmp";
    if (!name.starts_with(kStart) || !name.ends_with(kEnd)) return false;
    name = name.substr(kStart.size(), name.size() - kStart.size() - kEnd.size());
    const std::size_t sep = name.find('_');
    auto digits = [](std::string_view d) {
        return !d.empty() &&
               std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    return sep != std::string_view::npos && digits(name.substr(0, sep)) &&
           digits(name.substr(sep + 1));
}

bool gNamedTemps = false; // tests: atomic files through a named temporary

// The lock a writer holds on its temporary for as long as it may write it: an
// open-file-description lock, so that it also holds between two runs in one process and across
// hosts on a network share. False when another holds a lock on it; true, without a lock, on a
// file system that has no locks (whose temporaries are then never taken for stale).
bool LockTemp(int fd, short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return true;
    return errno != EAGAIN && errno != EACCES;
}

// Whether the entry `name` of `dir` is still the file open as `fd`.
bool SameEntry(int dir, const char* name, int fd) {
    struct stat byName {};
    struct stat open {};
    return ::fstatat(dir, name, &byName, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &open) == 0 &&
           byName.st_dev == open.st_dev && byName.st_ino == open.st_ino;
}

// Removes from `dir` the temporaries that runs of this program left behind when they were
// killed: regular files named as TempName names them whose writer's lock can be taken, since
// a writer holds it until its file is in place. Anything else is left alone.
void RemoveStaleTemps(int dir) {
    const int list = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (list < 0) return;
    DIR* d = ::fdopendir(list);
    if (d == nullptr) {
        ::close(list);
        return;
    }
    while (const dirent* e = ::readdir(d)) {
        if (!IsTempName(e->d_name)) continue;
        const int fd =
            ::openat(dir, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        struct flock fl {};
        fl.l_type = F_RDLCK;
        fl.l_whence = SEEK_SET;
        // Taken only when no writer holds it; dropped with the descriptor.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::fcntl(fd, F_OFD_SETLK, &fl) == 0 &&
            SameEntry(dir, e->d_name, fd))
            ::unlinkat(dir, e->d_name, 0);
        ::close(fd);
    }
    ::closedir(d);
}

// The file being replaced keeps its permission bits, and its group where the system lets the
// new file have it, as an edit in place keeps them; a new file has the umask's. Without the
// group, the group's bits are not given to another group.
void KeepModeOf(int dir, const std::string& leaf, int fd) {
    struct stat old {};
    if (::fstatat(dir, leaf.c_str(), &old, 0) != 0 || !S_ISREG(old.st_mode)) return;
    mode_t mode = old.st_mode & 0777;
    struct stat now {};
    if (::fstat(fd, &now) != 0) return;
    if (now.st_gid != old.st_gid && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0)
        mode &= ~static_cast<mode_t>(S_IRWXG);
    ::fchmod(fd, mode);
}

} // namespace

// A thread that writes texts in the order they were given while the caller fills the next.
// Each text is numbered from 1; it stays untouched until it is written. The signals of a
// user break stay with the caller's thread, which sees them between lines.
class TTextFile::TWriteBehind {
  public:
    // Throws std::system_error when the system has no thread to give.
    explicit TWriteBehind(int fd) : Fd_(fd) {
        Thread_ = StartQuietThread([this] { Run(); });
    }
    // Lets a write in progress end, drops the texts not begun, then ends the thread.
    ~TWriteBehind() {
        {
            std::lock_guard lock(Mutex_);
            Stop_ = true;
        }
        Changed_.notify_all();
        Thread_.join();
    }
    TWriteBehind(const TWriteBehind&) = delete;
    TWriteBehind& operator=(const TWriteBehind&) = delete;

    // Waits until text `number` and those before it are written (0: none); false once any
    // write has failed.
    bool WaitFor(std::uint64_t number) {
        std::unique_lock lock(Mutex_);
        Changed_.wait(lock, [&] { return Written_ >= number || Failed_ != 0; });
        return Failed_ == 0;
    }
    // The errno of the failed write.
    int Failure() {
        std::lock_guard lock(Mutex_);
        return Failed_;
    }
    // Waits until every text given is written.
    bool Wait() { return WaitFor(Given_); }
    // Starts writing data[0 .. size) after the texts before it; returns its number.
    std::uint64_t Start(const char* data, std::size_t size) {
        {
            std::lock_guard lock(Mutex_);
            Queue_.push_back({data, size});
        }
        Changed_.notify_all();
        return ++Given_;
    }

  private:
    struct TText {
        const char* Data;
        std::size_t Size;
    };

    void Run() {
        std::unique_lock lock(Mutex_);
        for (;;) {
            Changed_.wait(lock, [this] { return Stop_ || !Queue_.empty(); });
            if (Stop_) return;
            const TText text = Queue_.front();
            lock.unlock();
            // No break check here: the signals are the caller's. After a failed write the
            // texts after it are not written.
            int failed = Failed_;
            if (failed == 0 && !WriteAll(Fd_, text.Data, text.Size)) failed = errno;
            lock.lock();
            Queue_.pop_front();
            if (failed != 0 && Failed_ == 0) Failed_ = failed;
            ++Written_;
            Changed_.notify_all();
        }
    }

    const int Fd_;
    std::mutex Mutex_;
    std::condition_variable Changed_;
    std::deque<TText> Queue_;
    std::uint64_t Given_ = 0; // the caller's only
    std::uint64_t Written_ = 0;
    int Failed_ = 0; // the errno of the first failed write
    bool Stop_ = false;
    std::thread Thread_;
};

TTextFile::TTextFile() = default;

TTextFile::~TTextFile() {
    Discard();
}

void TTextFile::Discard() {
    Behind_.reset();
    Spare_.reset();
    SpareText_ = 0;
    NoThread_ = false;
    // The temporary goes while its lock is held: no other run removes its name meanwhile.
    if (!TempLeaf_.empty()) {
        ::unlinkat(Dir_, TempLeaf_.c_str(), 0);
        ClearEmergencyTemp();
        TempLeaf_.clear();
    }
    if (Fd_ >= 0) ::close(Fd_);
    Fd_ = -1;
    Unnamed_ = false;
    if (Dir_ >= 0) ::close(Dir_);
    Dir_ = -1;
    Buf_.reset();
    Cap_ = 0;
    Fill_ = 0;
}

void TTextFile::OpenDirectoryOf(const std::string& path) {
    Discard();
    Path_ = ResolveDosName(path);
    const std::size_t slash = Path_.rfind('/');
    Leaf_ = slash == std::string::npos ? Path_ : Path_.substr(slash + 1);
    const std::string dir = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : Path_.substr(0, slash);
    Dir_ = OpenDirectory(dir);
    if (Dir_ < 0) FailPath(Path_, Path_, "cannot be created");
}

void TTextFile::Open(const std::string& path, int flags) {
    OpenDirectoryOf(path);
    const int fd = ::openat(Dir_, Leaf_.c_str(), flags | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) FailPath(Path_, Path_, "cannot be opened");
    Fd_ = fd;
    AllocateBuffer();
}

void TTextFile::Rewrite(const std::string& path) {
    Open(path, O_CREAT | O_TRUNC);
}

std::string_view TTextFile::Append(const std::string& path) {
    OpenDirectoryOf(path);
    const int fd = ::openat(
        Dir_, Leaf_.c_str(),
        O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    struct stat st {};
    if (fd < 0) {
        const int err = errno;
        if (::fstatat(Dir_, Leaf_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
            Discard();
            return S_ISLNK(st.st_mode) ? "symbolic link" : FileKindName(st.st_mode);
        }
        errno = err;
        FailPath(Path_, Path_, "cannot be opened");
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        Discard();
        return FileKindName(st.st_mode);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    Fd_ = fd;
    AllocateBuffer();
    return {};
}

void TTextFile::RewriteAtomic(const std::string& path) {
    OpenDirectoryOf(path);
    RemoveStaleTemps(Dir_);
    // An unnamed file in the target's directory: if the program is killed before Close, the
    // system removes it, and nothing of the conversion is left behind. It is locked from the
    // start, so that it is never taken for stale once Close names it.
    int fd = gNamedTemps ? -1 : ::openat(Dir_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
        Unnamed_ = true;
        LockTemp(fd, F_WRLCK);
    } else if (gNamedTemps || errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
        // A file system without unnamed files: a named temporary beside the target, removed
        // by the destructor and by the emergency hook, or by a later run after a kill. A
        // name some other run took for stale between the create and the lock is given up.
        for (unsigned attempt = 0; fd < 0; ++attempt) {
            const std::string temp = TempName(attempt);
            fd = ::openat(Dir_, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0 && !(LockTemp(fd, F_WRLCK) && SameEntry(Dir_, temp.c_str(), fd))) {
                ::close(fd);
                fd = -1;
                errno = EEXIST;
            }
            if (fd >= 0) {
                TempLeaf_ = temp;
                SetEmergencyTemp(Dir_, temp);
            } else if (errno != EEXIST || attempt > 100) {
                FailPath(Path_, Path_, "cannot be created");
            }
        }
    } else {
        FailPath(Path_, Path_, "cannot be created");
    }
    Fd_ = fd;
    KeepModeOf(Dir_, Leaf_, Fd_);
    AllocateBuffer();
}

void SetNamedTempFiles(bool named) {
    gNamedTemps = named;
}

// Gives the unnamed file a temporary name beside its target, so that rename can put it in
// place over an earlier file in one step.
void TTextFile::NameUnnamed() {
    std::string proc = "/proc/self/fd/" + std::to_string(Fd_);
    for (unsigned attempt = 0;; ++attempt) {
        const std::string temp = TempName(attempt);
        if (::linkat(AT_FDCWD, proc.c_str(), Dir_, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            TempLeaf_ = temp;
            SetEmergencyTemp(Dir_, temp);
            Unnamed_ = false;
            return;
        }
        if (errno != EEXIST || attempt > 100) FailPath(Path_, Path_, "cannot be created");
    }
}

void TTextFile::AllocateBuffer() {
    Buf_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
    Cap_ = kBufferSize;
    Fill_ = 0;
}

void TTextFile::Drain() {
    if (Behind_ && !Behind_->Wait()) Fail(kWriteError, Path_, "write failed", Behind_->Failure());
}

// The file's writing thread, made at the first full buffer; false when the system has none
// to give, and the file writes itself.
bool TTextFile::StartBehind() {
    if (!Behind_ && !NoThread_) {
        try {
            Behind_ = std::make_unique<TWriteBehind>(Fd_);
            Spare_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
        } catch (const std::system_error&) {
            NoThread_ = true;
        } catch (const std::bad_alloc&) {
            // No memory for the thread or its second buffer: the file writes itself.
            Behind_.reset();
            NoThread_ = true;
        }
    }
    return Behind_ != nullptr;
}

// The full buffer goes to the writing thread and the spare one is filled next, once the
// thread is done with it.
void TTextFile::FlushBuffer() {
    if (!StartBehind()) {
        // Without a thread of its own the file writes each full buffer itself.
        const std::size_t size = Fill_;
        Fill_ = 0;
        if (!WriteAll(Fd_, Buf_.get(), size, CheckBreak))
            Fail(kWriteError, Path_, "write failed", errno);
        return;
    }
    WaitHeld(SpareText_);
    const std::uint64_t number = Behind_->Start(Buf_.get(), Fill_);
    std::swap(Buf_, Spare_);
    SpareText_ = number;
    Fill_ = 0;
}

std::uint64_t TTextFile::WriteHeld(std::string_view text) {
    if (Fd_ < 0) Fail(kNotOpen, Path_, "not open", 0);
    if (text.size() < kBufferSize / 8 || !StartBehind()) {
        Write(text);
        return 0;
    }
    if (Fill_ > 0) FlushBuffer();
    return Behind_->Start(text.data(), text.size());
}

void TTextFile::WaitHeld(std::uint64_t number) {
    if (Behind_ && !Behind_->WaitFor(number))
        Fail(kWriteError, Path_, "write failed", Behind_->Failure());
}

void TTextFile::Abandon() {
    Discard();
}

void TTextFile::Overflow(std::string_view text) {
    if (Fd_ < 0) Fail(kNotOpen, Path_, "not open", 0);
    if (text.size() > Cap_ - Fill_) {
        FlushBuffer();
        if (text.size() > Cap_) {
            Drain();
            if (!WriteAll(Fd_, text.data(), text.size(), CheckBreak))
                Fail(kWriteError, Path_, "write failed", errno);
            return;
        }
    }
    std::copy_n(text.data(), text.size(), Buf_.get() + Fill_);
    Fill_ += text.size();
}

void TTextFile::Close() {
    if (Fd_ < 0) Fail(kNotOpen, Path_, "not open", 0);
    Drain();
    const std::size_t rest = Fill_;
    // Emptied first: after a failed write nothing of it is written again.
    Fill_ = 0;
    if (!WriteAll(Fd_, Buf_.get(), rest, CheckBreak))
        Fail(kWriteError, Path_, "write failed", errno);
    // The last look for a user break before the file is put in place: one that came after
    // the last text was handed over still keeps the earlier file.
    CheckBreak();
    Behind_.reset();
    Spare_.reset();
    SpareText_ = 0;
    if (Unnamed_) NameUnnamed();
    int fd = Fd_;
    Fd_ = -1;
    Buf_.reset();
    Cap_ = 0;
    // The temporary's lock is the open file description's: a second descriptor of it keeps
    // the lock until the file is in place, while the close reports a failed write.
    const int locked = TempLeaf_.empty() ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (::close(fd) != 0) {
        const int err = errno;
        if (locked >= 0) ::close(locked);
        Fail(kWriteError, Path_, "write failed", err);
    }
    if (!TempLeaf_.empty()) {
        const bool placed = ::renameat(Dir_, TempLeaf_.c_str(), Dir_, Leaf_.c_str()) == 0;
        const int err = errno;
        if (locked >= 0) ::close(locked);
        errno = err;
        if (!placed) FailPath(Path_, Path_, "cannot be put in place");
        ClearEmergencyTemp();
        TempLeaf_.clear();
    }
    ::close(Dir_);
    Dir_ = -1;
}

} // namespace merk
