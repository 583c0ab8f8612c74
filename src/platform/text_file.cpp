// Checked output text files with an atomic replace.
#include "platform/text_file.h"

#include "platform/dos_error.h"
#include "platform/dos_names.h"
#include "platform/runtime.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace merk {

namespace {

constexpr std::size_t kBufferSize = 256 * 1024;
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

} // namespace

TTextFile::~TTextFile() {
    Discard();
}

void TTextFile::Discard() {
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

void TTextFile::WriteAll(const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(Fd_, data + done, size - done);
        if (n < 0 && errno == EINTR) {
            CheckBreak();
            continue;
        }
        if (n <= 0) RunError(kWriteError);
        done += static_cast<std::size_t>(n);
    }
}

void TTextFile::FlushBuffer() {
    const std::size_t size = Fill_;
    // Emptied first: after a failed write nothing of it is written again.
    Fill_ = 0;
    WriteAll(Buf_.get(), size);
}

void TTextFile::WriteThrough(std::string_view text) {
    if (Fd_ < 0) RunError(kNotOpen);
    if (text.size() > Cap_ - Fill_) {
        FlushBuffer();
        if (text.size() > Cap_) {
            WriteAll(text.data(), text.size());
            return;
        }
    }
    std::copy_n(text.data(), text.size(), Buf_.get() + Fill_);
    Fill_ += text.size();
}

void TTextFile::Close() {
    if (Fd_ < 0) RunError(kNotOpen);
    FlushBuffer();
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
