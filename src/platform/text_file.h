// Checked output text files: every failure ends the program with the run-time I/O error.
#pragma once

#include "platform/short_copy.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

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
//
// Once a file has filled its buffer, each full buffer is written by a thread of the file
// while the caller fills the next one; a failed write is reported by the next write that
// needs a buffer, or by Close.
class TTextFile {
  public:
    TTextFile();
    ~TTextFile();
    TTextFile(const TTextFile&) = delete;
    TTextFile& operator=(const TTextFile&) = delete;

    // Creates (or empties) `path` and opens it for writing.
    void Rewrite(const std::string& path);
    // Opens `path` for appending; creates it when it does not exist. A log planted by
    // someone else must not lead the writes elsewhere or stop the program: a link is not
    // followed and nothing blocks. Returns what the path is when it is no regular file
    // ("symbolic link", "named pipe", ...): the file is then not opened. Empty when it is.
    std::string_view Append(const std::string& path);
    // As Rewrite, through a temporary file renamed over `path` by Close.
    void RewriteAtomic(const std::string& path);

    // A text that fits into the buffer is only copied there: these run for every line.
    void Write(std::string_view text) {
        if (text.size() > Cap_ - Fill_ || Cap_ == 0) return WriteThrough(text);
        Copy(Buf_.get() + Fill_, text);
        Fill_ += text.size();
    }
    // text followed by CR LF
    void WriteLn(std::string_view text) {
        if (text.size() + 2 > Cap_ - Fill_) {
            WriteThrough(text);
            WriteThrough("\r\n");
            return;
        }
        char* at = Buf_.get() + Fill_;
        Copy(at, text);
        at[text.size()] = '\r';
        at[text.size() + 1] = '\n';
        Fill_ += text.size() + 2;
    }
    void WriteLn() { WriteLn({}); }
    // Two texts followed by CR LF.
    void WriteLn(std::string_view first, std::string_view second) {
        if (first.size() + second.size() + 2 > Cap_ - Fill_) {
            Write(first);
            WriteLn(second);
            return;
        }
        char* at = Buf_.get() + Fill_;
        Copy(at, first);
        at += first.size();
        Copy(at, second);
        at[second.size()] = '\r';
        at[second.size() + 1] = '\n';
        Fill_ += first.size() + second.size() + 2;
    }

    // Writes what is buffered and closes; an atomic file is then put in place over its name.
    void Close();

    bool IsOpen() const { return Fd_ >= 0; }
    const std::string& Path() const { return Path_; }

  private:
    static void Copy(char* to, std::string_view text) { CopyShort(to, text.data(), text.size()); }
    void Open(const std::string& path, int flags);
    // Resolves `path`, opens its directory into Dir_ and sets Path_ and Leaf_.
    void OpenDirectoryOf(const std::string& path);
    void AllocateBuffer();
    void FlushBuffer();
    // Waits until no buffer is being written; a failed write is run-time error 101.
    void Drain();
    // Write for a text that does not fit into the buffer, or a file that is not open.
    void WriteThrough(std::string_view text);
    void Discard();
    void NameUnnamed();

    int Fd_ = -1;
    std::string Path_;
    // The file is named relative to a descriptor of its directory, so that the depth of the
    // directory does not matter: Dir_ (kept while the file is open) and Leaf_, its name there.
    int Dir_ = -1;
    std::string Leaf_;
    bool Unnamed_ = false; // an atomic file that has no name yet
    std::string TempLeaf_; // the temporary name of an atomic file until it is renamed
    // The buffer of an open file: Fill_ of its Cap_ bytes are taken; Cap_ is 0 while closed.
    std::unique_ptr<char[]> Buf_;
    std::size_t Cap_ = 0;
    std::size_t Fill_ = 0;
    // The writing thread with the buffer it writes, from the first full buffer on.
    class TWriteBehind;
    std::unique_ptr<TWriteBehind> Behind_;
    std::unique_ptr<char[]> Spare_;
    bool NoThread_ = false; // the system had no thread to give: full buffers written here
};

} // namespace merk
