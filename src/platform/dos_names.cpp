// Case-insensitive name look-up, DOS wildcards and find first over opendir / stat.
#include "platform/dos_names.h"

#include "platform/ascii.h"
#include "platform/dos_error.h"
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

// Uses lstat, so a symbolic link counts as present under its own name even when its target is
// gone.
bool ExistsAsWritten(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// The name in `dir` that equals `name` regardless of case, or empty.
std::string MatchInDirectory(const std::string& dir, std::string_view name) {
    // An empty `dir` stands for the current directory, as when ResolveDosName looks up the first
    // component of a relative path.
    TDirPtr d(opendir(dir.empty() ? "." : dir.c_str()));
    if (!d) return {};
    std::string best;
    while (const dirent* e = readdir(d.get())) {
        std::string_view entry = e->d_name;
        // readdir gives no useful order, so the whole directory is read and the smallest name in
        // byte order kept; with "Cust" and "cust" both present, "CUST" yields "Cust".
        if (EqualNoCase(entry, name) && (best.empty() || entry < best)) best = entry;
    }
    return best;
}

// The bytes of the character at `i` of a name: a well-formed UTF-8 sequence, or one byte
// where the name is no valid UTF-8 (a byte of another code page stays a character of its own).
std::size_t CharLength(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    // The caller must pass `i` below s.size(), as nothing is checked before this read.
    const unsigned lead = byte(i);
    std::size_t len = 0;
    unsigned low = 0x80, high = 0xBF; // the allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        len = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        len = 3;
        if (lead == 0xE0) low = 0xA0;  // no overlong form
        if (lead == 0xED) high = 0x9F; // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        len = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F; // nothing above U+10FFFF
    } else {
        return 1;
    }
    // The length test must come first: it keeps the reads of the following bytes within the name.
    if (s.size() - i < len || byte(i + 1) < low || byte(i + 1) > high) return 1;
    for (std::size_t k = 2; k < len; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) return 1;
    return len;
}

// "*" any run of characters, "?" one character; letters regardless of case. The text is
// stepped through by characters, so that "?" takes a whole one and "*" never ends inside one.
bool GlobMatch(std::string_view pattern, std::string_view text) {
    std::size_t p = 0, t = 0;
    // The last "*" met and the place in the text where its run currently ends. Remembering only
    // the last one is enough, since a later star can absorb whatever an earlier one might have
    // taken.
    std::size_t starP = pattern.npos, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starT = t;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            t += CharLength(text, t);
        } else if (p < pattern.size() && AsciiUpper(pattern[p]) == AsciiUpper(text[t])) {
            ++p;
            ++t;
        } else if (starP != pattern.npos) {
            // On a mismatch the last star takes one more character and matching resumes just after
            // it. With "*b" against "abab", the "b" first matches at offset 1, text is left over,
            // and the star grows until "b" matches at offset 3.
            p = starP + 1;
            starT += CharLength(text, starT);
            t = starT;
        } else {
            return false;
        }
    }
    // With the text used up, remaining stars match empty runs; anything else left in the pattern
    // means no match.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// "a.tar.gz" gives "a.tar" and "gz", and ".profile" an empty base and "profile". The results are
// views into `name`, which must outlive them.
void SplitExtension(std::string_view name, std::string_view& base, std::string_view& ext) {
    std::size_t dot = name.rfind('.');
    if (dot == name.npos) {
        base = name;
        ext = {};
    } else {
        base = name.substr(0, dot);
        ext = name.substr(dot + 1);
    }
}

// Local time, with 0 for dates before 1980 or a failed conversion. Example: 2024-03-15 13:45:30
// gives date 44 << 9 | 3 << 5 | 15 = 0x586F and time 13 << 11 | 45 << 5 | 15 = 0x6DAF, together
// 0x586F6DAF.
std::uint32_t PackDosTime(time_t t) {
    struct tm local {};
    if (localtime_r(&t, &local) == nullptr || local.tm_year < 80) return 0;
    const auto date = static_cast<std::uint32_t>(((local.tm_year - 80) << 9) |
                                                 ((local.tm_mon + 1) << 5) | local.tm_mday);
    const auto time = static_cast<std::uint32_t>((local.tm_hour << 11) | (local.tm_min << 5) |
                                                 (local.tm_sec / 2));
    return date << 16 | time;
}

// Describes `path`; false when it cannot be examined.
bool Describe(const std::string& path, std::string_view name, TSearchRec& rec) {
    struct stat st {};
    // stat follows links, so a link to a directory is described as a directory and a dangling link
    // fails. FindFirst reads errno after a failure, so nothing may disturb it before the return.
    if (stat(path.c_str(), &st) != 0) return false;
    std::uint8_t attr = S_ISDIR(st.st_mode)   ? faDirectory
                        : S_ISREG(st.st_mode) ? faArchive
                                              : faSysFile;
    if (!name.empty() && name[0] == '.') attr |= faHidden;
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) attr |= faReadOnly;
    rec.Attr = attr;
    rec.Time = PackDosTime(st.st_mtime);
    rec.Size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size);
    rec.Name = name;
    return true;
}

// Only the hidden, system and directory bits need permission; read-only and archive never exclude
// an entry. A hidden file (0x22) under mask 0x10 leaves 0x02 and is refused.
bool AllowedBy(std::uint8_t attr, std::uint8_t mask) {
    return (attr & (faHidden | faSysFile | faDirectory) & ~mask) == 0;
}

} // namespace

std::string ResolveDosName(const std::string& path) {
    if (path.empty() || ExistsAsWritten(path)) return path;
    std::string result = path[0] == '/' ? "/" : "";
    // Cleared at the first component without a match: nothing below it can exist, so the rest is
    // copied without look-ups.
    bool resolving = true;
    std::size_t i = path[0] == '/' ? 1 : 0;
    while (i <= path.size()) {
        std::size_t j = path.find('/', i);
        if (j == path.npos) j = path.size();
        std::string_view part(path.data() + i, j - i);
        if (!part.empty()) {
            std::string candidate = result + std::string(part);
            if (resolving && part != "." && part != ".." && !ExistsAsWritten(candidate)) {
                // `result` is empty or ends in "/" here, so it names the directory already
                // resolved. For "Data/CUST.dbf" stored as "data/cust.DBF", "Data" becomes "data"
                // first, and "CUST.dbf" is then sought in "data/".
                std::string match = MatchInDirectory(result, part);
                if (match.empty()) {
                    resolving = false;
                } else {
                    candidate = result + match;
                }
            }
            result = std::move(candidate);
        }
        // Empty components add nothing but their slash, so doubled and trailing slashes survive.
        if (j < path.size()) result += '/';
        i = j + 1;
    }
    return result;
}

bool HasWildcards(std::string_view name) {
    return name.find_first_of("*?") != name.npos;
}

bool DosMatch(std::string_view pattern, std::string_view name) {
    std::string_view patBase, patExt, base, ext;
    SplitExtension(pattern, patBase, patExt);
    SplitExtension(name, base, ext);
    return GlobMatch(patBase, base) && GlobMatch(patExt, ext);
}

std::uint16_t DosPathError(int err, const std::string& path) {
    if (err != ENOENT && err != EACCES) return static_cast<std::uint16_t>(DosErrorFromErrno(err));
    const std::size_t slash = path.rfind('/');
    if (slash == path.npos) return static_cast<std::uint16_t>(DosErrorFromErrno(err));
    // For a file directly under the root the part before the slash is empty, hence the explicit
    // "/".
    const std::string dir = slash == 0 ? "/" : path.substr(0, slash);
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0) return errno == EACCES ? 5 : 3;
    if (!S_ISDIR(st.st_mode)) return 3;
    if (access(dir.c_str(), X_OK) != 0) return 5;
    // The directory is there and searchable, so the error concerns the file itself.
    return static_cast<std::uint16_t>(DosErrorFromErrno(err));
}

std::string_view FileKindName(unsigned mode) {
    if (S_ISREG(mode)) return {};
    if (S_ISDIR(mode)) return "directory";
    if (S_ISFIFO(mode)) return "named pipe";
    if (S_ISCHR(mode)) return "character device";
    if (S_ISBLK(mode)) return "block device";
    if (S_ISSOCK(mode)) return "socket";
    return "special file";
}

std::string_view NonRegularKind(const std::string& path) {
    struct stat st {};
    // A path that cannot be examined also gives an empty result, so empty does not prove that a
    // regular file exists.
    if (stat(ResolveDosName(path).c_str(), &st) != 0) return {};
    return FileKindName(st.st_mode);
}

std::uint16_t FindFirst(const std::string& path, std::uint8_t attrMask, TSearchRec& rec) {
    rec = TSearchRec{};
    const std::size_t slash = path.rfind('/');
    // The trailing slash is kept so that an entry's name can be appended directly; empty means the
    // current directory.
    const std::string dirPart = slash == path.npos ? "" : path.substr(0, slash + 1);
    const std::string_view namePart =
        std::string_view(path).substr(slash == path.npos ? 0 : slash + 1);
    if (namePart.empty()) return 2;

    const std::string dir = ResolveDosName(dirPart);
    if (!HasWildcards(namePart)) {
        const std::string resolved = ResolveDosName(path);
        const std::size_t cut = resolved.rfind('/');
        // The name is taken from the resolved path, so `rec` reports the stored spelling rather
        // than the caller's.
        const std::string_view found =
            std::string_view(resolved).substr(cut == resolved.npos ? 0 : cut + 1);
        // Filled apart from `rec`, which must stay zero if the attributes are then refused.
        TSearchRec entry;
        if (!Describe(resolved, found, entry)) return DosPathError(errno, resolved);
        if (!AllowedBy(entry.Attr, attrMask)) return 2;
        rec = std::move(entry);
        return 0;
    }

    TDirPtr d(opendir(dir.empty() ? "." : dir.c_str()));
    if (!d) return errno == ENOENT || errno == ENOTDIR ? 3 : DosPathError(errno, dir);
    TSearchRec best;
    bool any = false;
    while (const dirent* e = readdir(d.get())) {
        const std::string_view name = e->d_name;
        if (name == "." || name == ".." || !DosMatch(namePart, name)) continue;
        // Comparing names first spares examining entries that could not win. `best` is replaced
        // only after the attribute check, so a refused entry never hides a later allowed one.
        if (any && name >= best.Name) continue;
        TSearchRec entry;
        if (!Describe(dir + std::string(name), name, entry) || !AllowedBy(entry.Attr, attrMask))
            continue;
        best = std::move(entry);
        any = true;
    }
    if (!any) return 18;
    rec = std::move(best);
    return 0;
}

} // namespace merk
