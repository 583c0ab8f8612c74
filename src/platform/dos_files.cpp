// DOS file services over open(2), pread/pwrite and open-file-description locks.
#include "platform/dos_files.h"

#include "platform/dos_error.h"
#include "platform/dos_names.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace merk {

namespace {

// Turns file requests with DOS names and DOS result codes into Linux system calls. Opening and
// creating both go through OpenResolved, which resolves the name, refuses what is not a regular
// file and yields a plain descriptor as the handle; the positioned reads and writes then work on
// it without a shared file position. Locking keeps two records in step: the system's locks, and a
// process-wide table of regions per handle that DosLock fills, DosUnlock consults and DosClose
// clears. The table has no mutex of its own.
std::uint16_t Code(int err) {
    return static_cast<std::uint16_t>(DosErrorFromErrno(err));
}

struct TRegion {
    std::int64_t Pos;
    std::int64_t Len;
};

// Regions locked through each handle. The system merges and splits the locks of one open
// file; DOS keeps them apart, refusing overlaps and unlocking only what was locked, so the
// regions are tracked here.
std::map<int, std::vector<TRegion>>& HeldRegions() {
    static std::map<int, std::vector<TRegion>> regions;
    return regions;
}

// Regions are half-open, so neighbours may touch: position 0 length 10 and position 10 length 5 do
// not overlap, because 10 < 10 fails. The sums cannot overflow, since DosLock lets in just the
// regions that pass Expressible.
bool Overlaps(const TRegion& a, const TRegion& b) {
    return a.Pos < b.Pos + b.Len && b.Pos < a.Pos + a.Len;
}

// A region the system can express: a length of 0 means "to the end" there, so it is kept
// out of the system altogether.
bool Expressible(std::int64_t pos, std::int64_t len) {
    // Subtracting from the maximum tests whether pos + len fits without computing a sum that could
    // itself overflow.
    return pos >= 0 && len >= 0 && len <= LLONG_MAX - pos;
}

// A conflict with another open file arrives as EAGAIN or EACCES and becomes 33; the next group
// means that locking itself is unavailable here and becomes 1. EACCES needs its own case because
// the general mapping would make it 5.
std::uint16_t LockErrorCode(int err) {
    switch (err) {
    case EAGAIN:
    case EACCES:
        return 33;
    case EINVAL:
    case ENOLCK:
    case EOPNOTSUPP:
    case ENOSYS:
        return 1;
    default:
        return Code(err);
    }
}

std::uint16_t SetLock(int handle, short type, std::int64_t pos, std::int64_t len) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = pos;
    fl.l_len = len;
    // Open-file-description locks require a zero pid; the system rejects the request otherwise.
    fl.l_pid = 0;
    while (fcntl(handle, F_OFD_SETLK, &fl) != 0) {
        if (errno != EINTR) return LockErrorCode(errno);
    }
    return 0;
}

std::uint16_t OpenResolved(const std::string& name, int flags, int& handle) {
    handle = -1;
    const std::string path = ResolveDosName(name);
    int fd;
    // Not blocking, so that opening a named pipe returns at once and is refused below.
    do {
        fd = open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // Saved first, because the stat below may overwrite errno.
        const int err = errno;
        // A directory opened for writing, a socket: refused as not found like the others.
        struct stat st {};
        if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return 2;
        return DosPathError(err, path);
    }
    // Only a regular file has an end a reader can rely on: a directory, pipe, device or
    // socket counts as not found (NonRegularKind says what it is).
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return 2;
    }
    // The flag was needed just for the open; later reads and writes get the ordinary blocking
    // mode.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    handle = fd;
    return 0;
}

} // namespace

std::uint16_t DosOpen(const std::string& name, std::uint8_t mode, int& handle) {
    int flags;
    switch (mode & omAccessMask) {
    case omRead:
        flags = O_RDONLY;
        break;
    case omWrite:
        flags = O_WRONLY;
        break;
    case omReadWrite:
        flags = O_RDWR;
        break;
    default:
        handle = -1;
        return 12;
    }
    return OpenResolved(name, flags, handle);
}

std::uint16_t DosCreate(const std::string& name, int& handle) {
    // Opened for reading too, so the new file can be read back through the same handle.
    return OpenResolved(name, O_RDWR | O_CREAT | O_TRUNC, handle);
}

std::uint16_t DosClose(int handle) {
    // The system reuses descriptor numbers, so regions left under this one would make the next
    // file opened with it refuse locks it could have.
    HeldRegions().erase(handle);
    // The descriptor is gone after close even when it reports EINTR; never retry.
    return close(handle) == 0 || errno == EINTR ? 0 : Code(errno);
}

std::uint16_t DosReadAt(int handle, std::int64_t pos, void* buf, std::size_t count,
                        std::size_t& done) {
    done = 0;
    if (pos < 0) return Code(EINVAL);
    auto* out = static_cast<unsigned char*>(buf);
    // A single pread may return less than asked, so the loop continues from pos + done. With 100
    // bytes wanted and 60 delivered, the next call asks for 40 at pos + 60. A result of 0 is the
    // end of the file and leaves done short; on an error, done still tells what arrived before it.
    while (done < count) {
        const ssize_t n = pread(handle, out + done, count - done,
                                static_cast<off_t>(pos + static_cast<std::int64_t>(done)));
        if (n < 0) {
            if (errno == EINTR) continue;
            return Code(errno);
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

std::uint16_t DosWriteAt(int handle, std::int64_t pos, const void* buf, std::size_t count,
                         std::size_t& done) {
    done = 0;
    if (pos < 0) return Code(EINVAL);
    const auto* in = static_cast<const unsigned char*>(buf);
    while (done < count) {
        const ssize_t n = pwrite(handle, in + done, count - done,
                                 static_cast<off_t>(pos + static_cast<std::int64_t>(done)));
        if (n < 0) {
            if (errno == EINTR) continue;
            return Code(errno);
        }
        // No progress and no error would repeat forever, so it counts as a full disk, which maps
        // to 101.
        if (n == 0) return Code(ENOSPC);
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

std::uint16_t DosFileSize(int handle, std::int64_t& size) {
    struct stat st {};
    if (fstat(handle, &st) != 0) {
        size = 0;
        return Code(errno);
    }
    size = st.st_size;
    return 0;
}

std::uint16_t DosTruncate(int handle, std::int64_t size) {
    if (size < 0) return Code(EINVAL);
    while (ftruncate(handle, static_cast<off_t>(size)) != 0) {
        if (errno != EINTR) return Code(errno);
    }
    return 0;
}

std::uint16_t DosCommit(int handle) {
    while (fsync(handle) != 0) {
        if (errno != EINTR) return Code(errno);
    }
    return 0;
}

std::uint16_t DosDelete(const std::string& name) {
    const std::string path = ResolveDosName(name);
    struct stat st {};
    // lstat looks at the name itself, so a symbolic link to a directory is not refused here and
    // unlink removes the link, not its target.
    if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 5;
    return unlink(path.c_str()) == 0 ? 0 : DosPathError(errno, path);
}

std::uint16_t DosRename(const std::string& from, const std::string& to) {
    const std::string source = ResolveDosName(from);
    const std::string target = ResolveDosName(to);
    return rename(source.c_str(), target.c_str()) == 0 ? 0 : DosPathError(errno, source);
}

std::uint16_t DosLock(int handle, std::int64_t pos, std::int64_t len) {
    if (!Expressible(pos, len)) return 1;
    // Checks the handle before the table is touched, so a bad one leaves no entry behind, and
    // supplies the access mode used below.
    const int flags = fcntl(handle, F_GETFL);
    if (flags < 0) return Code(errno);
    auto& held = HeldRegions()[handle];
    const TRegion wanted{pos, len};
    if (std::any_of(held.begin(), held.end(),
                    [&](const TRegion& r) { return Overlaps(r, wanted); }))
        return 33;
    if (len > 0) {
        // The system grants an exclusive lock just to a descriptor open for writing, so a
        // read-only handle has to ask for a shared one.
        const short type = (flags & O_ACCMODE) == O_RDONLY ? F_RDLCK : F_WRLCK;
        if (std::uint16_t code = SetLock(handle, type, pos, len)) {
            // The lookup above created an empty list if this handle had none; it is dropped again
            // when the lock is refused.
            if (held.empty()) HeldRegions().erase(handle);
            return code;
        }
    }
    held.push_back(wanted);
    return 0;
}

std::uint16_t DosUnlock(int handle, std::int64_t pos, std::int64_t len) {
    auto it = HeldRegions().find(handle);
    // With nothing recorded, a closed or invalid handle gets its own error, while a valid one gets
    // 33 for a region it never locked.
    if (it == HeldRegions().end()) return fcntl(handle, F_GETFL) < 0 ? Code(errno) : 33;
    auto& held = it->second;
    auto r = std::find_if(held.begin(), held.end(),
                          [&](const TRegion& x) { return x.Pos == pos && x.Len == len; });
    if (r == held.end()) return 33;
    if (len > 0) {
        // The system lock goes first: if releasing it fails, the region stays recorded and the
        // table still matches what is held.
        if (std::uint16_t code = SetLock(handle, F_UNLCK, pos, len)) return code;
    }
    held.erase(r);
    if (held.empty()) HeldRegions().erase(it);
    return 0;
}

std::uint16_t DosChDir(const std::string& dir) {
    const std::string path = ResolveDosName(dir);
    return chdir(path.c_str()) == 0 ? 0 : DosPathError(errno, path);
}

std::string DirectoryWriteProblem(const std::string& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) return std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return std::strerror(ENOTDIR);
    // Creating a file in a directory takes write permission on it and search permission to reach
    // names inside.
    if (::access(dir.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
    return {};
}

std::string ResolvedDirectory(const std::string& dir) {
    // An empty name stands for the current directory. With a null buffer realpath allocates the
    // result, which is freed once copied.
    char* resolved = ::realpath(dir.empty() ? "." : dir.c_str(), nullptr);
    if (resolved == nullptr) return dir;
    std::string result(resolved);
    std::free(resolved);
    return result;
}

std::uint16_t DosGetDir(std::string& dir) {
    std::vector<char> buf(256);
    // ERANGE means the path did not fit, so the buffer doubles, 256 to 512 to 1024, until it does;
    // another error ends the loop with dir empty.
    while (getcwd(buf.data(), buf.size()) == nullptr) {
        if (errno != ERANGE) {
            dir.clear();
            return Code(errno);
        }
        buf.resize(buf.size() * 2);
    }
    dir = buf.data();
    return 0;
}

} // namespace merk
