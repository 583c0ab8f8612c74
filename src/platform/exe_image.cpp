// The executable's integrity stamp: ELF program and section headers, the digest, the check.
#include "platform/exe_image.h"

#include "platform/image_hash.h"
#include "platform/little_endian.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

extern "C" char __executable_start; // NOLINT: provided by the linker

namespace merk {

namespace {

// ELF64 layout: offsets into the file header, a program header and a section header.
constexpr std::size_t kEhdrSize = 64;
constexpr std::size_t kEiClass = 4;
constexpr std::size_t kEiData = 5;
constexpr std::uint8_t kElfClass64 = 2;
constexpr std::uint8_t kElfDataLsb = 1;
// The two table offsets are 8-byte fields and the sizes and counts from 0x36 on are 2-byte fields;
// the widths passed to Le must agree.
constexpr std::size_t kEPhoff = 0x20;
constexpr std::size_t kEShoff = 0x28;
constexpr std::size_t kEPhentsize = 0x36;
constexpr std::size_t kEPhnum = 0x38;
constexpr std::size_t kEShentsize = 0x3A;
constexpr std::size_t kEShnum = 0x3C;
constexpr std::size_t kEShstrndx = 0x3E;
constexpr std::size_t kPhdrSize = 56;
constexpr std::size_t kPType = 0;
constexpr std::size_t kPFlags = 4;
constexpr std::size_t kPOffset = 8;
constexpr std::size_t kPFilesz = 32;
constexpr std::size_t kShdrSize = 64;
constexpr std::size_t kShName = 0;
constexpr std::size_t kShOffset = 0x18;
constexpr std::size_t kShSize = 0x20;
constexpr std::uint32_t kPtLoad = 1;
constexpr std::uint32_t kPtDynamic = 2;
constexpr std::uint32_t kPtGnuRelro = 0x6474E552;
constexpr std::uint32_t kPfWrite = 2;
// ELF uses this count to say that the real number of program headers is stored elsewhere;
// ForEachLoadSegment refuses such a file.
constexpr std::uint16_t kPnXnum = 0xFFFF;

using TBytes = std::span<const std::uint8_t>;

// Makes no bounds check: callers must already have shown that at + width lies inside `b`, by the
// header size test or by Within.
std::uint64_t Le(TBytes b, std::size_t at, int width) {
    return GetLE(b.data() + at, width);
}

// [offset, offset + size) lies within a file of `fileSize` bytes.
bool Within(std::uint64_t offset, std::uint64_t size, std::size_t fileSize) {
    // Subtracting avoids a sum that could wrap. With a 100-byte file, offset 90 and size 2^64 - 1,
    // the sum would wrap to 89 and pass, whereas here the size is compared with 10 and refused.
    return offset <= fileSize && size <= fileSize - offset;
}

// A range of bytes in the file, not in memory: Size comes from the file size field, so zero-filled
// memory beyond the stored data is not part of it.
struct TSegment {
    std::uint64_t Offset, Size;
    bool Writable;
    // Bytes of a writable segment that the loader only relocates and the program never
    // writes: the dynamic table, the offset tables, init arrays and relocated constants.
    bool Sealed = false;
};

// Checks the file header and hands each loadable segment, and each range of one that is
// sealed after loading, to `each`.
template <typename F> bool ForEachLoadSegment(TBytes file, std::string& problem, F each) {
    static constexpr std::uint8_t kMagic[4] = {0x7F, 'E', 'L', 'F'};
    // The size test comes first because the fixed-offset header reads that follow rely on these 64
    // bytes being present.
    if (file.size() < kEhdrSize || std::memcmp(file.data(), kMagic, 4) != 0) {
        problem = "not an ELF executable";
        return false;
    }
    if (file[kEiClass] != kElfClass64 || file[kEiData] != kElfDataLsb) {
        problem = "not a 64-bit little-endian ELF executable";
        return false;
    }
    const std::uint64_t phoff = Le(file, kEPhoff, 8);
    const std::uint64_t phnum = Le(file, kEPhnum, 2);
    if (Le(file, kEPhentsize, 2) != kPhdrSize || phnum == 0 || phnum == kPnXnum) {
        problem = "damaged program headers";
        return false;
    }
    // The count is a 2-byte value, so the product stays below 4 MB and cannot overflow.
    if (!Within(phoff, phnum * kPhdrSize, file.size())) {
        problem = "program headers cut short";
        return false;
    }
    for (std::uint64_t i = 0; i < phnum; ++i) {
        const std::size_t ph = static_cast<std::size_t>(phoff + i * kPhdrSize);
        const std::uint64_t type = Le(file, ph + kPType, 4);
        if (type != kPtLoad && type != kPtDynamic && type != kPtGnuRelro) continue;
        // The dynamic and relro headers describe ranges that normally lie inside a loadable
        // segment, so `each` may see the same bytes twice, once as part of the segment and once as
        // a sealed range.
        TSegment s{Le(file, ph + kPOffset, 8), Le(file, ph + kPFilesz, 8),
                   (Le(file, ph + kPFlags, 4) & kPfWrite) != 0, type != kPtLoad};
        // A bad range stops the walk after earlier segments have already been handed to `each`, so
        // a caller must discard what it gathered when the result is false.
        if (!Within(s.Offset, s.Size, file.size())) {
            problem = "a loadable segment lies outside the file (cut short?)";
            return false;
        }
        each(s);
    }
    return true;
}

// The stamp the build writes; volatile, so that its unstamped start value is never folded
// into the code that reads it.
[[gnu::section(".merk_stamp"), gnu::used]] volatile std::uint8_t OwnStamp[kStampSize] = {
    'm', 'e', 'r', 'k', 'e', 'x', 't', '-', 's', 't', 'a', 'm', 'p', '-', 'v', '2'};

// The device and inode of the file the running program's own image was mapped from, as
// /proc/self/maps names them (which, unlike /proc/self/map_files, any user may read).
bool MappedProgramFile(dev_t& dev, ino_t& ino) {
    const auto image = reinterpret_cast<std::uintptr_t>(&__executable_start);
    std::FILE* maps = std::fopen("/proc/self/maps", "re");
    if (maps == nullptr) return false;
    bool found = false;
    char line[4096 + 128];
    while (!found && std::fgets(line, sizeof line, maps) != nullptr) {
        unsigned long long from = 0, to = 0, offset = 0, inode = 0;
        unsigned int major = 0, minor = 0;
        char perms[8];
        if (std::sscanf(line, "%llx-%llx %7s %llx %x:%x %llu", &from, &to, perms, &offset, &major,
                        &minor, &inode) == 7 &&
            from <= image && image < to) {
            dev = makedev(major, minor);
            ino = static_cast<ino_t>(inode);
            found = inode != 0;
        }
    }
    std::fclose(maps);
    return found;
}

// The whole file, mapped read-only; unmapped when it goes.
class TMappedFile {
  public:
    // `mapped`: the file must be the one the running program was mapped from.
    bool Open(const std::string& path, bool mapped, std::string& problem) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            Errno = errno;
            problem = std::strerror(errno);
            return false;
        }
        struct stat st {};
        bool ok = fstat(fd, &st) == 0;
        dev_t dev = 0;
        ino_t ino = 0;
        if (ok && (!S_ISREG(st.st_mode) || st.st_size == 0)) {
            problem = "not a regular file";
            ok = false;
        } else if (ok && mapped &&
                   (!MappedProgramFile(dev, ino) || dev != st.st_dev || ino != st.st_ino)) {
            problem = "it is not the file the program was started from (replaced meanwhile?)";
            ok = false;
        } else if (ok) {
            void* p =
                mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (p != MAP_FAILED) {
                Data_ = static_cast<const std::uint8_t*>(p);
                Size_ = static_cast<std::size_t>(st.st_size);
            }
            ok = Data_ != nullptr;
        }
        if (!ok && problem.empty()) {
            Errno = errno;
            problem = std::strerror(errno);
        }
        close(fd);
        return ok;
    }
    ~TMappedFile() {
        if (Data_ != nullptr) munmap(const_cast<std::uint8_t*>(Data_), Size_);
    }
    TBytes Bytes() const { return {Data_, Size_}; }

    int Errno = 0; // of a failed open or mapping

  private:
    const std::uint8_t* Data_ = nullptr;
    std::size_t Size_ = 0;
};

bool HasReadOnlySegment(std::uint64_t readOnly, std::string& problem) {
    if (readOnly == 0) problem = "no read-only loadable segment";
    return readOnly != 0;
}

} // namespace

bool DigestLoadedImage(TBytes file, std::size_t stampAt, TImageDigest& digest,
                       std::string& problem) {
    TImageHash hash;
    // The header with strip's fields cleared stands for the file's first bytes wherever a
    // segment covers them, and zeros for the stamp, which holds the digest.
    std::uint8_t header[kEhdrSize] = {};
    if (file.size() >= kEhdrSize) {
        std::memcpy(header, file.data(), kEhdrSize);
        std::memset(header + kEShoff, 0, 8);
        std::memset(header + kEShentsize, 0, kEhdrSize - kEShentsize);
    }
    static constexpr std::uint8_t kNoStamp[kStampSize] = {};
    auto update = [&](const std::uint8_t* bytes, std::uint64_t size) {
        hash.Update({bytes, static_cast<std::size_t>(size)});
    };
    auto feed = [&](std::uint64_t offset, std::uint64_t size) {
        if (offset < kEhdrSize) {
            const std::uint64_t n = std::min<std::uint64_t>(size, kEhdrSize - offset);
            update(header + offset, n);
            offset += n;
            size -= n;
        }
        const std::uint64_t end = offset + size;
        if (stampAt < end && stampAt + kStampSize > offset) {
            const std::uint64_t from = std::max<std::uint64_t>(stampAt, offset);
            const std::uint64_t to = std::min<std::uint64_t>(stampAt + kStampSize, end);
            update(file.data() + offset, from - offset);
            update(kNoStamp, to - from);
            offset = to;
        }
        update(file.data() + offset, end - offset);
    };
    std::uint64_t readOnly = 0;
    std::vector<TSegment> writable; // after the read-only ones, whatever the headers' order
    const bool parsed = ForEachLoadSegment(file, problem, [&](const TSegment& s) {
        if (s.Sealed) return; // within a writable segment, digested with it
        if (s.Writable) {
            writable.push_back(s);
            return;
        }
        if (readOnly++ == 0) {
            feed(0, kEhdrSize);
            feed(Le(file, kEPhoff, 8), Le(file, kEPhnum, 2) * kPhdrSize);
        }
        feed(s.Offset, s.Size);
    });
    if (!parsed || !HasReadOnlySegment(readOnly, problem)) return false;
    // The file's bytes of the writable segments too: the initial values of the data, the
    // dynamic table and the ranges sealed after relocation. The check reads the file, never
    // the memory the program writes.
    for (const TSegment& s : writable)
        feed(s.Offset, s.Size);
    static_assert(kImageDigestSize == kImageHashSize);
    digest = hash.Final();
    return true;
}

// Looks a section up by its full name; the first match wins. `offset` and `size` mean something
// only when the result is true, as they are already overwritten when the range check fails.
bool FindSection(TBytes file, std::string_view name, std::uint64_t& offset, std::uint64_t& size,
                 std::string& problem) {
    if (file.size() < kEhdrSize) {
        problem = "not an ELF executable";
        return false;
    }
    const std::uint64_t shoff = Le(file, kEShoff, 8);
    const std::uint64_t shnum = Le(file, kEShnum, 2);
    const std::uint64_t shstrndx = Le(file, kEShstrndx, 2);
    // The index test also refuses a file with no sections, since 0 >= 0. Checking the whole table
    // here is what allows the unchecked reads of single headers below.
    if (Le(file, kEShentsize, 2) != kShdrSize || shstrndx >= shnum ||
        !Within(shoff, shnum * kShdrSize, file.size())) {
        problem = "damaged section headers";
        return false;
    }
    const std::size_t strtab = static_cast<std::size_t>(shoff + shstrndx * kShdrSize);
    const std::uint64_t namesAt = Le(file, strtab + kShOffset, 8);
    const std::uint64_t namesSize = Le(file, strtab + kShSize, 8);
    if (!Within(namesAt, namesSize, file.size())) {
        problem = "damaged section names";
        return false;
    }
    const std::string_view names(reinterpret_cast<const char*>(file.data() + namesAt),
                                 static_cast<std::size_t>(namesSize));
    for (std::uint64_t i = 0; i < shnum; ++i) {
        const std::size_t sh = static_cast<std::size_t>(shoff + i * kShdrSize);
        const std::uint64_t at = Le(file, sh + kShName, 4);
        // A name offset outside the name table skips that section and does not fail the search.
        if (at >= names.size()) continue;
        const std::string_view rest = names.substr(static_cast<std::size_t>(at));
        // The name runs to its zero byte, or to the end of the table if there is none, and is
        // compared whole, so a longer name with the same beginning does not match.
        if (rest.substr(0, rest.find('\0')) != name) continue;
        offset = Le(file, sh + kShOffset, 8);
        size = Le(file, sh + kShSize, 8);
        if (!Within(offset, size, file.size())) {
            problem = "section " + std::string(name) + " lies outside the file";
            return false;
        }
        return true;
    }
    problem = "no section " + std::string(name);
    return false;
}

bool FindStamp(TBytes file, std::size_t& offset, std::string& problem) {
    // The program headers first: a file they do not describe has no stamp to find. Only
    // checked here, not digested: the check hashes the file once, after the stamp is found.
    std::uint64_t readOnly = 0;
    if (!ForEachLoadSegment(
            file, problem,
            [&](const TSegment& s) { readOnly += !s.Writable && !s.Sealed ? 1 : 0; }) ||
        !HasReadOnlySegment(readOnly, problem))
        return false;
    std::uint64_t start = 0;
    std::uint64_t size = 0;
    if (!FindSection(file, kStampSection, start, size, problem)) return false;
    if (size < kStampSize) {
        problem = "the stamp section is too small";
        return false;
    }
    bool inWritable = false;
    bool inReadOnly = false;
    if (std::memcmp(file.data() + start, kStampMarker.data(), kStampMarker.size()) != 0) {
        problem = "the stamp section does not start with the stamp marker";
        return false;
    }
    ForEachLoadSegment(file, problem, [&](const TSegment& s) {
        if (start + kStampSize <= s.Offset || start >= s.Offset + s.Size) return;
        (s.Writable && !s.Sealed ? inWritable : inReadOnly) = true;
    });
    if (!inWritable || inReadOnly || start < kEhdrSize) {
        problem = "the stamp section is not in a writable segment of its own";
        return false;
    }
    offset = static_cast<std::size_t>(start);
    return true;
}

namespace {

// Reads `path` and names the file `shown` in the problem; `mapped`: `path` must be the file
// the running program was mapped from.
bool Check(const std::string& path, const std::string& shown, bool mapped, TBytes stamp,
           std::string& problem) {
    const std::string reinstall = "; reinstall merkext";
    if (stamp.size() != kStampSize ||
        std::memcmp(stamp.data(), kStampMarker.data(), kStampMarker.size()) != 0 ||
        Le(stamp, kStampStateOffset, 4) != kStampStamped) {
        problem = shown + " carries no integrity stamp (its build did not stamp it)" + reinstall;
        return false;
    }
    TMappedFile file;
    std::string why;
    if (!file.Open(path, mapped, why)) {
        // A lack of memory or of descriptors is the system's state, not the file's.
        const int err = file.Errno;
        const bool resources = err == ENOMEM || err == EAGAIN || err == EMFILE || err == ENFILE;
        problem = "cannot check the executable " + shown + ": " + why +
                  (resources ? "; try again when the system has more to spare" : reinstall);
        return false;
    }
    std::size_t stampAt = 0;
    TImageDigest digest;
    if (!FindStamp(file.Bytes(), stampAt, why) ||
        !DigestLoadedImage(file.Bytes(), stampAt, digest, why)) {
        problem = "cannot check the executable " + shown + ": " + why + reinstall;
        return false;
    }
    if (std::memcmp(digest.data(), stamp.data() + kStampDigestOffset, kImageDigestSize) != 0) {
        problem =
            shown + " has been altered since it was built (its code or data differ)" + reinstall;
        return false;
    }
    return true;
}

} // namespace

bool CheckExecutable(const std::string& path, TBytes stamp, std::string& problem) {
    return Check(path, path, false, stamp, problem);
}

bool CheckStartedExecutable(const std::string& path, TBytes stamp, std::string& problem) {
    return Check(path, path, true, stamp, problem);
}

bool CheckOwnExecutable(std::string& problem) {
    std::uint8_t stamp[kStampSize];
    for (std::size_t i = 0; i < kStampSize; ++i)
        stamp[i] = OwnStamp[i];
    // Started through the dynamic loader (`ld.so PROGRAM`), the system started the loader:
    // no interpreter was loaded for it, and the loader names the program it loaded.
    const auto* loaded = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
    // The loader opened that name before; what is read now must be the very file it mapped.
    if (getauxval(AT_BASE) == 0 && loaded != nullptr && *loaded != '\0')
        return CheckStartedExecutable(loaded, stamp, problem);
    // The name for the message; the file read is the one the system started.
    char name[4096];
    const ssize_t n = readlink("/proc/self/exe", name, sizeof name - 1);
    const std::string path =
        n > 0 ? std::string(name, static_cast<std::size_t>(n)) : "/proc/self/exe";
    return Check("/proc/self/exe", path, false, stamp, problem);
}

} // namespace merk
