// Reading directories for the file dialog: entries with kind, size and local modification time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace merk {

// Local date and time of a file's last modification.
struct TDirTime {
    int Year = 0;
    int Month = 0; // 1..12
    int Day = 0;
    int Hour = 0;
    int Minute = 0;
};

struct TDirEntry {
    std::string Name;
    bool Directory = false; // after following a symbolic link
    std::uint64_t Size = 0;
    TDirTime Time;
};

// Lists the entries of `dir` except "." and ".." and except what is neither a directory nor a
// regular file after its symbolic links (pipes, devices, sockets, dangling links); a link is
// described by its target. Returns 0, or the DOS error number of the failure
// (2 not found, 3 not a directory, 5 access denied, ...); `entries` is then empty.
int ListDirectory(const std::string& dir, std::vector<TDirEntry>& entries);

// Describes the file or directory at `path` (Name is left empty). Returns 0 or an error
// number as ListDirectory does.
int StatPath(const std::string& path, TDirEntry& entry);

// The process's current directory as an absolute path; "/" when it cannot be determined.
std::string CurrentDirectory();

} // namespace merk
