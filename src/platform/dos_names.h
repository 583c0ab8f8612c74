// File names the DOS way on Linux: case-insensitive look-up, wildcard match, find first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace merk {

// Attribute bits of a directory entry.
enum : std::uint8_t {
    faReadOnly = 0x01,
    faHidden = 0x02,
    faSysFile = 0x04,
    faDirectory = 0x10,
    faArchive = 0x20,
};

// What a search found: the attribute bits, the modification time packed the DOS way (date in
// the high word: year − 1980 << 9 | month << 5 | day; time in the low word: hour << 11 |
// minute << 5 | second / 2), the size and the entry's name as stored (no directory part).
struct TSearchRec {
    std::uint8_t Attr = 0;
    std::uint32_t Time = 0;
    std::uint64_t Size = 0;
    std::string Name;
};

// The path under which `path` exists. A path that exists as written is returned unchanged;
// otherwise every component that does not exist as written is looked up in its directory with
// the letters a to z matched regardless of case (the first match in byte order when several
// differ only in case). Components with no match, and all after them, stay as written, so
// the result also names where a new file would be created.
std::string ResolveDosName(const std::string& path);

// Whether `name` matches the DOS wildcard `pattern`, letters compared regardless of case.
// Both are split at their last "." into a base and an extension, matched separately: "?"
// matches one character (of a UTF-8 name; one byte where the name is not valid UTF-8), "*"
// any run of characters. So "*.*" matches every name, and a
// pattern without a point matches only names without one.
bool DosMatch(std::string_view pattern, std::string_view name);

// Whether `name` holds a wildcard ("*" or "?").
bool HasWildcards(std::string_view name);

// Finds the first directory entry matching `path`, whose last component may hold wildcards
// (entries in byte order of their names). Entries that are hidden, system files or
// directories are found only when `attrMask` allows them. Returns 0 and fills `rec`, or 2
// (no such file), 3 (no such directory) or 18 (nothing matches the wildcards); `rec` is then
// all zero. "Read-only" means this process may not write the entry.
std::uint16_t FindFirst(const std::string& path, std::uint8_t attrMask, TSearchRec& rec);

// The DOS error number of a failed open or search of `path` with `err`: as DosErrorFromErrno,
// except that a missing file whose directory part does not exist (or is no directory) is 3,
// "path not found", and one whose directory may not be searched is 5.
std::uint16_t DosPathError(int err, const std::string& path);

// What `path` is when, after links, it exists but is no regular file: "directory", "named
// pipe", "character device", "block device", "socket" or "special file"; empty otherwise.
// Tables, memo files and help files must be regular files: nothing else has an end that a
// reader can rely on.
std::string_view NonRegularKind(const std::string& path);
// The same for a file of mode `mode` (st_mode); empty for a regular file.
std::string_view FileKindName(unsigned mode);

} // namespace merk
