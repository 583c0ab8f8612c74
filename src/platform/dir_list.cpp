// Directory listing over opendir / stat.
#include "platform/dir_list.h"

#include "platform/dos_error.h"
#include "platform/dos_files.h"
#include "platform/posix_io.h"

#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace merk {

namespace {

// Turns directory entries and single paths into TDirEntry records, with failures as DOS error
// numbers. ListDirectory reads names from an open directory, stats each relative to it and has
// Describe fill in kind, size and local time; StatPath gives a single path to the same Describe.
// CurrentDirectory stands apart and yields only a path.
void Describe(const struct stat& st, TDirEntry& entry) {
    entry.Directory = S_ISDIR(st.st_mode);
    entry.Size = entry.Directory ? 0 : static_cast<std::uint64_t>(st.st_size);
    struct tm local {};
    time_t t = st.st_mtime;
    if (localtime_r(&t, &local) != nullptr) {
        entry.Time = TDirTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                              local.tm_min};
    }
}

} // namespace

int ListDirectory(const std::string& dir, std::vector<TDirEntry>& entries) {
    entries.clear();
    TDirPtr d(opendir(dir.c_str()));
    if (!d) return DosErrorFromErrno(errno);
    const int fd = dirfd(d.get());
    while (true) {
        errno = 0;
        const dirent* e = readdir(d.get());
        if (e == nullptr) {
            if (errno != 0) {
                const int err = DosErrorFromErrno(errno);
                entries.clear();
                return err;
            }
            break;
        }
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        TDirEntry entry;
        entry.Name = name;
        // What cannot be described after its links (a dangling link, a loop of links) cannot
        // be opened either, and a pipe, device or socket is no file to choose: opening one
        // could block.
        struct stat st {};
        if (fstatat(fd, name.c_str(), &st, 0) != 0) continue;
        if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;
        Describe(st, entry);
        entries.push_back(std::move(entry));
    }
    return 0;
}

int StatPath(const std::string& path, TDirEntry& entry) {
    entry = TDirEntry{};
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return DosErrorFromErrno(errno);
    Describe(st, entry);
    return 0;
}

std::string CurrentDirectory() {
    std::string dir;
    return DosGetDir(dir) == 0 ? dir : "/";
}

} // namespace merk
