// Checked output text files: every failure ends the program with the run-time I/O error.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace merk {

// An output text file written through a large buffer. Creating, writing and closing are
// checked; a failure ends the program with RunError (the DOS error number for create/open,
// 101 for a failed write or close, 103 for a write to a file that is not open).
//
// A file made with `RewriteAtomic` is written as an unnamed file in its directory and put in
// place over its name only by `Close`: until then an earlier file of that name stays
// untouched, and if the program ends first (run-time error, user break, even a kill) no
// partial file is left. On a file system without unnamed files a named temporary beside it
// is used, removed by the destructor and by an emergency hook.
//
// A name that does not exist as written but differs from an existing file only in case names
// that file, as the DOS file services do.
class TTextFile {
public:
    TTextFile() = default;
    ~TTextFile();
    TTextFile(const TTextFile&) = delete;
    TTextFile& operator=(const TTextFile&) = delete;

    // Creates (or empties) `path` and opens it for writing.
    void Rewrite(const std::string& path);
    // Opens `path` for appending; creates it when it does not exist.
    void Append(const std::string& path);
    // As Rewrite, through a temporary file renamed over `path` by Close.
    void RewriteAtomic(const std::string& path);

    void Write(std::string_view text);
    void WriteLn(std::string_view text); // text followed by CR LF
    void WriteLn() { WriteLn({}); }

    // Writes what is buffered and closes; for an atomic file, syncs and renames it into place.
    void Close();

    bool IsOpen() const { return Fd_ >= 0; }
    const std::string& Path() const { return Path_; }

private:
    void Open(const std::string& path, int flags);
    void FlushBuffer();
    void Discard();
    void NameUnnamed();

    int Fd_ = -1;
    std::string Path_;
    bool Unnamed_ = false;  // an atomic file that has no name yet
    std::string TempPath_;  // the temporary name of an atomic file until it is renamed
    std::vector<char> Buf_;
};

} // namespace merk
