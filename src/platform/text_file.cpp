// Checked output text files with an atomic replace.
#include "platform/text_file.h"

#include "platform/dos_error.h"
#include "platform/dos_names.h"
#include "platform/runtime.h"
#include "platform/threads.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace merk {

namespace {

constexpr std::size_t kBufferSize = 2 * 1024 * 1024;
constexpr int kWriteError = 101;
constexpr int kNotOpen = 103;

// The temporary file of the atomic file being written, for the emergency hook; a conversion
// writes one output file at a time.
char gTempPath[4096];

void RemoveTempOnKill() {
    if (gTempPath[0] != '\0') unlink(gTempPath);
}

void SetEmergencyTemp(const std::string& path) {
    if (path.size() >= sizeof gTempPath) return;
    std::memcpy(gTempPath, path.c_str(), path.size() + 1);
    AddEmergencyHook(RemoveTempOnKill);
}

void ClearEmergencyTemp() {
    RemoveEmergencyHook(RemoveTempOnKill);
    gTempPath[0] = '\0';
}

// Writes all of data[0 .. size) to `fd`; false when the system refused it.
bool WriteAll(int fd, const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) {
            CheckBreak();
            continue;
        }
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

// A thread that writes texts in the order they were given while the caller fills the next.
// Each text is numbered from 1; it stays untouched until it is written. The signals of a
// user break stay with the caller's thread, which sees them between lines.
class TTextFile::TWriteBehind {
  public:
    // Throws std::system_error when the system has no thread to give.
    explicit TWriteBehind(int fd) : Fd_(fd) { Thread_ = StartQuietThread([this] { Run(); }); }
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
        Changed_.wait(lock, [&] { return Written_ >= number || Failed_; });
        return !Failed_;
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
            bool ok = !Failed_;
            std::size_t done = 0;
            while (ok && done < text.Size) {
                ssize_t n = ::write(Fd_, text.Data + done, text.Size - done);
                if (n < 0 && errno == EINTR) continue;
                ok = n > 0;
                if (ok) done += static_cast<std::size_t>(n);
            }
            lock.lock();
            Queue_.pop_front();
            if (!ok) Failed_ = true;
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
    bool Failed_ = false;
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
    if (Fd_ >= 0) ::close(Fd_);
    Fd_ = -1;
    Unnamed_ = false;
    if (!TempPath_.empty()) {
        ::unlink(TempPath_.c_str());
        ClearEmergencyTemp();
        TempPath_.clear();
    }
    Buf_.reset();
    Cap_ = 0;
    Fill_ = 0;
}

void TTextFile::Open(const std::string& path, int flags) {
    Discard();
    std::string name = ResolveDosName(path);
    int fd = ::open(name.c_str(), flags | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) RunError(DosErrorFromErrno(errno));
    Fd_ = fd;
    Path_ = name;
    AllocateBuffer();
}

void TTextFile::Rewrite(const std::string& path) {
    Open(path, O_CREAT | O_TRUNC);
}

void TTextFile::Append(const std::string& path) {
    Open(path, O_CREAT | O_APPEND);
}

void TTextFile::RewriteAtomic(const std::string& path) {
    Discard();
    std::string name = ResolveDosName(path);
    std::size_t slash = name.rfind('/');
    std::string dir = slash == std::string::npos ? "." : name.substr(0, slash + 1);
    // An unnamed file in the target's directory: if the program is killed before Close, the
    // system removes it, and nothing of the conversion is left behind.
    int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
        Unnamed_ = true;
    } else if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
        // A file system without unnamed files: a named temporary beside the target, removed
        // by the destructor and by the emergency hook.
        std::string temp = name + ".tmpXXXXXX";
        fd = ::mkstemp(temp.data());
        if (fd < 0) RunError(DosErrorFromErrno(errno));
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask); // mkstemp creates 0600; give the mode of a plain create
        TempPath_ = temp;
        SetEmergencyTemp(temp);
    } else {
        RunError(DosErrorFromErrno(errno));
    }
    Fd_ = fd;
    Path_ = name;
    AllocateBuffer();
}

// Gives the unnamed file a temporary name beside its target, so that rename can put it in
// place over an earlier file in one step.
void TTextFile::NameUnnamed() {
    std::string proc = "/proc/self/fd/" + std::to_string(Fd_);
    for (unsigned attempt = 0;; ++attempt) {
        std::string temp =
            Path_ + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(attempt);
        if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            TempPath_ = temp;
            SetEmergencyTemp(temp);
            Unnamed_ = false;
            return;
        }
        if (errno != EEXIST || attempt > 100) RunError(DosErrorFromErrno(errno));
    }
}

void TTextFile::AllocateBuffer() {
    Buf_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
    Cap_ = kBufferSize;
    Fill_ = 0;
}

void TTextFile::Drain() {
    if (Behind_ && !Behind_->Wait()) RunError(kWriteError);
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
        if (!WriteAll(Fd_, Buf_.get(), size)) RunError(kWriteError);
        return;
    }
    WaitHeld(SpareText_);
    const std::uint64_t number = Behind_->Start(Buf_.get(), Fill_);
    std::swap(Buf_, Spare_);
    SpareText_ = number;
    Fill_ = 0;
}

std::uint64_t TTextFile::WriteHeld(std::string_view text) {
    if (Fd_ < 0) RunError(kNotOpen);
    if (text.size() < kBufferSize / 8 || !StartBehind()) {
        Write(text);
        return 0;
    }
    if (Fill_ > 0) FlushBuffer();
    return Behind_->Start(text.data(), text.size());
}

void TTextFile::WaitHeld(std::uint64_t number) {
    if (Behind_ && !Behind_->WaitFor(number)) RunError(kWriteError);
}

void TTextFile::SettleHeld() {
    if (Behind_) Behind_->Wait();
}

void TTextFile::Overflow(std::string_view text) {
    if (Fd_ < 0) RunError(kNotOpen);
    if (text.size() > Cap_ - Fill_) {
        FlushBuffer();
        if (text.size() > Cap_) {
            Drain();
            if (!WriteAll(Fd_, text.data(), text.size())) RunError(kWriteError);
            return;
        }
    }
    std::copy_n(text.data(), text.size(), Buf_.get() + Fill_);
    Fill_ += text.size();
}

void TTextFile::Close() {
    if (Fd_ < 0) RunError(kNotOpen);
    Drain();
    const std::size_t rest = Fill_;
    // Emptied first: after a failed write nothing of it is written again.
    Fill_ = 0;
    if (!WriteAll(Fd_, Buf_.get(), rest)) RunError(kWriteError);
    Behind_.reset();
    Spare_.reset();
    SpareText_ = 0;
    if (Unnamed_) NameUnnamed();
    int fd = Fd_;
    Fd_ = -1;
    Buf_.reset();
    Cap_ = 0;
    if (::close(fd) != 0) RunError(kWriteError);
    if (!TempPath_.empty()) {
        if (::rename(TempPath_.c_str(), Path_.c_str()) != 0) RunError(DosErrorFromErrno(errno));
        ClearEmergencyTemp();
        TempPath_.clear();
    }
}

} // namespace merk
