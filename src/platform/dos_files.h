// DOS file services on Linux: handles, positioned I/O, region locks, commit, directories.
//
// Every service returns 0 on success or a DOS error number (2 not found, 5 access denied,
// 6 invalid handle, 33 lock violation, ..., 101 for a write the disk could not take). Names
// that do not exist as written are found regardless of case (ResolveDosName).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace merk {

// Bits 0-2 of an open mode: the access. Bits 4-6 (sharing) are kept by callers but not
// enforced by the system.
enum : std::uint8_t {
    omRead = 0x00,
    omWrite = 0x01,
    omReadWrite = 0x02,
    omAccessMask = 0x07,
};

// Opens an existing regular file with the access of `mode`. Anything else that exists there
// (directory, pipe, device, socket) is refused with 2 before it is read; an access code
// above 2 with 12. A missing directory part is 3.
std::uint16_t DosOpen(const std::string& name, std::uint8_t mode, int& handle);
// Creates `name`, or empties an existing file, and opens it for reading and writing.
std::uint16_t DosCreate(const std::string& name, int& handle);
// Closes a handle; region locks held through it go with it.
std::uint16_t DosClose(int handle);

// Reads up to `count` bytes at byte offset `pos`; `done` is what was read (fewer at the end
// of the file, which is no failure).
std::uint16_t DosReadAt(int handle, std::int64_t pos, void* buf, std::size_t count,
                        std::size_t& done);
// Writes `count` bytes at `pos`; a write the disk cannot take whole gives 101.
std::uint16_t DosWriteAt(int handle, std::int64_t pos, const void* buf, std::size_t count,
                         std::size_t& done);
std::uint16_t DosFileSize(int handle, std::int64_t& size);
// Cuts or extends the file to `size` bytes.
std::uint16_t DosTruncate(int handle, std::int64_t size);
// Makes the system write the file's buffers and its directory entry to disk.
std::uint16_t DosCommit(int handle);

std::uint16_t DosDelete(const std::string& name);
// Renames `from` to `to`, replacing an existing file `to` (found regardless of case).
std::uint16_t DosRename(const std::string& from, const std::string& to);

// Byte-range locks that exclude other open files, in this process or another; never
// blocking. 0 granted, 33 held by another open file or overlapping a region already locked
// through this handle, 1 where the file system has no region locks (or the position or
// length cannot be expressed). A handle open for reading only takes a shared lock, which
// still excludes the locks of writers. Unlock releases exactly a region locked through the
// same handle, else 33.
std::uint16_t DosLock(int handle, std::int64_t pos, std::int64_t len);
std::uint16_t DosUnlock(int handle, std::int64_t pos, std::int64_t len);

std::uint16_t DosChDir(const std::string& dir);
std::uint16_t DosGetDir(std::string& dir);
// Whether files can be created in the directory `dir`: empty when they can, else what is
// wrong ("no such directory", "not a directory", "permission denied", ...).
std::string DirectoryWriteProblem(const std::string& dir);
// A path naming the same directory as `dir` wherever it was reached from (links and "..",
// resolved); `dir` itself when it cannot be resolved.
std::string ResolvedDirectory(const std::string& dir);

} // namespace merk
