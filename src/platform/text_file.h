// Checked output text files: every failure ends the program with the run-time I/O error.
#pragma once

#include "platform/text_buffer.h"

#include <cstdint>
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
class TTextFile final : public TTextBuffer {
  public:
    TTextFile();
    ~TTextFile() override;
    TTextFile(const TTextFile&) = delete;
    TTextFile& operator=(const TTextFile&) = delete;

    // Creates (or empties) `path` and opens it for writing.
    void Rewrite(const std::string& path);
    // Opens `path` for appending; creates it when it does not exist. A log planted by
    // someone else must not lead the writes elsewhere or stop the program: a link is not
    // followed and nothing blocks. Returns what the path is when it is no regular file
    // ("symbolic link", "named pipe", ...): the file is then not opened. Empty when it is.
    std::string_view Append(const std::string& path);
    // As Rewrite, through a temporary file renamed over `path` by Close. The new file keeps
    // the permission bits (and, where permitted, the group) of the file it replaces. First
    // removes from the directory the temporaries that killed runs left: those whose writer's
    // lock can be taken.
    void RewriteAtomic(const std::string& path);

    // Writes a long text from where it stands, without copying it into the buffer: the
    // file's thread writes it after what was written before. The text must stay untouched
    // until WaitHeld of the number returned has returned (0: it was copied, nothing to wait
    // for), and until the file is closed or destroyed.
    std::uint64_t WriteHeld(std::string_view text);
    // Waits until the held text `number` is written; a failed write is run-time error 101.
    void WaitHeld(std::uint64_t number);
    // Gives the file up, as its destructor does: a write in progress ends, nothing more is
    // written (held texts not begun are dropped) and the file is closed and, if atomic,
    // removed. For a caller whose held texts go away while the program ends.
    void Abandon();

    // Writes what is buffered and closes; an atomic file is then put in place over its name.
    void Close();

    bool IsOpen() const { return Fd_ >= 0; }
    const std::string& Path() const { return Path_; }

  protected:
    // Writes a text that does not fit into the buffer, or to a file that is not open.
    void Overflow(std::string_view text) override;

  private:
    void Open(const std::string& path, int flags);
    // Resolves `path`, opens its directory into Dir_ and sets Path_ and Leaf_.
    void OpenDirectoryOf(const std::string& path);
    void AllocateBuffer();
    bool StartBehind();
    void FlushBuffer();
    // Waits until no buffer is being written; a failed write is run-time error 101.
    void Drain();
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
    // The buffer of an open file is the text buffer's; its Cap_ is 0 while closed.
    // The writing thread with the buffer it writes, from the first full buffer on.
    class TWriteBehind;
    std::unique_ptr<TWriteBehind> Behind_;
    std::unique_ptr<char[]> Spare_;
    std::uint64_t SpareText_ = 0; // the number the spare buffer was written under
    bool NoThread_ = false;       // the system had no thread to give: full buffers written here
};

// For tests: atomic files are written through a named temporary, as on a file system
// without unnamed files.
void SetNamedTempFiles(bool named);

} // namespace merk
