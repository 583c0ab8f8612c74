// The memo file of a table: TMemoFile (dBASE III layout) and TMemoFile4 (dBASE IV layout).
#pragma once

#include "dbase/disk_file.h"
#include "dbase/line_list.h"
#include "dbase/memo_header.h"
#include "dbase/memo_wrap.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace merk {

// Location codes of the memo file.
enum : std::uint16_t {
    whMemoInit = 6101,   // the .DBT file does not exist
    whMemoLock = 6102,   // the write lock on byte 0 was refused
    whMemoHeader = 6199, // a dBASE IV memo's block header is damaged
};

// Error code of a damaged dBASE IV memo block header.
enum : std::uint16_t { meBadMemoHeader = 1005 };

// States of a memo file.
enum : std::uint8_t {
    msMissing = 0, // the file does not exist
    msClosed = 1,  // it exists and is not open
    msOpen = 2,    // open for reading and writing memos
};

// A line written with its two end bytes may run this far past the block being assembled.
constexpr std::size_t kMemoSpillSize = 257;
// Mode of the memo file: read/write, deny none.
constexpr std::uint8_t kMemoOpenMode = 0x42;
constexpr std::uint8_t kMemoReadMode = 0x40;
// The write lock is asked for this many times before the write is refused.
constexpr int kMemoLockAttempts = 10;
// Wrap width after construction.
constexpr std::uint16_t kDefaultMemoWidth = 70;

// The memo file "Name.DBT" of a table, dBASE III layout: a memo is text from the start of its
// first block to the first end mark 0x1A, over as many consecutive blocks as it needs; block 0
// holds the next free block. ReadMemo reads one memo into Lines, wrapped to Width; PutLine and
// WriteMemo store lines back as a memo.
//
// Ownership: the owning table constructs the object, calls OpenMemo when it opens, Close when
// it closes and destroys the object with itself. The object owns Lines. Close reports its
// failures through Error; the destructor releases the file quietly, so close explicitly where
// a failure must be seen. The memo file keeps the default Error: failures end the program.
class TMemoFile : public TDiskFile {
  public:
    // `name`: the table's name without extension, path allowed; the memo file is `name` +
    // ".DBT", or `memoFile` when one is given (its whole path, named by hand). A missing file
    // gives Error(2, 6101).
    // `readOnly`: opened for reading only (kMemoReadMode), for a caller that never writes.
    TMemoFile(const std::string& name, std::uint8_t version, TErrorRoute route = nullptr,
              bool readOnly = false, const std::string& memoFile = {});
    ~TMemoFile() override;

    // Empties Lines and closes the file; OpenMemo opens it again.
    void Close() override;

    // Chooses the first block of a memo of `size` bytes of text: sets MemoBlock, BlockCount
    // and BufPos (with a block header in BlockBuf where the layout has one).
    virtual void Allocate(std::int32_t size);
    // Gives the blocks of the memo at `block` back for reuse (the dBASE III layout never
    // reuses space).
    virtual void ReleaseBlocks(std::int32_t block);
    // The number of blocks the memo at `block` occupies.
    virtual std::uint16_t CountBlocks(std::int32_t block);
    virtual void ClearLines();
    // Replaces Lines with the memo at `block`, wrapped to Width. 0 (and any block below it)
    // gives no lines, and so does a block past the end of the file; text cut off by the end of
    // the file ends there.
    virtual void ReadMemo(std::int32_t block);
    // The text of line `n` (from 0); LineTag := its end tag. Outside the lines: run-time
    // error 213.
    virtual std::string GetLine(std::int16_t n);
    // `n` < 0 adds `s` as the last line, `n` < LineCount inserts it before line `n`, any other `n`
    // does nothing. The line gets the hard end tag.
    virtual void PutLine(std::int16_t n, std::string_view s);
    virtual std::int16_t LineCount();
    // Stores Lines as the memo that was at `block` (0: a new memo) under the write lock;
    // returns the memo's first block, or 0 when Lines is empty.
    virtual std::int32_t WriteMemo(std::int32_t block);
    // Ends the text of a memo being written (dBASE III: two end marks).
    virtual void EndMemoText();
    // Sets MemoLength, BufPos, BytesDone and AtEnd from the memo's first block in ReadBuf.
    virtual void BeginMemoText();
    // Width of memos read afterwards, kept within kMinMemoWidth .. kMaxMemoWidth.
    virtual void SetWidth(std::uint16_t w);
    // Opens the file when it is not open yet.
    virtual void OpenMemo();

    // Extensions for a caller that reads memo after memo, as the converters do.
    //
    // Read-ahead on: memos are read through a window of kReadAheadBlocks blocks, refilled
    // only when a memo lies outside it, so that memos stored one after the other cost one
    // disk read per window instead of one per memo. Writes of this object drop the window;
    // changes made by other programs may not be seen while it holds their blocks.
    void SetReadAhead(bool on);
    // ReadMemo that hands each line to `sink` as soon as it is wrapped instead of keeping
    // it: Lines is left empty.
    void ReadMemoLines(std::int32_t block, TMemoLineSink& sink);
    // ReadMemo that hands the memo's text to `take` (a TMemoTextCopy keeps it, a
    // TMemoTextDrop keeps nothing) instead of wrapping it: Lines is left empty. The same
    // blocks are read and the same failures reported.
    void ReadMemoText(std::int32_t block, TMemoTextTaker& take);
    // A memo file of the same layout on the same file, opened again for reading, with the
    // same width and read-ahead on: buffers of its own, so that another thread may read
    // memos through it while this one is used. Made and destroyed on the thread that owns
    // this one; its failures go where this one's go.
    std::unique_ptr<TMemoFile> OpenCopy() const;

    std::uint8_t TableVersion = 0;
    std::uint8_t MemoState = msMissing;
    std::unique_ptr<TLineList> Lines;
    std::uint8_t LineTag = 0;
    std::int32_t MemoBlock = 0;
    std::uint16_t BlockCount = 0;
    // May be set directly; a value outside 1..254 is read as the nearest of the two.
    std::uint16_t Width = kDefaultMemoWidth;
    // The record whose memo is read, named by the error of a damaged memo (0: not known),
    // and the field that holds its block number (empty: not known).
    std::int32_t ForRecord = 0;
    // Whether a long memo's reading looks for a user break (CheckBreak) between its runs of
    // blocks: not in a copy (OpenCopy), which may be read on a thread that must not end the
    // program, and whose caller bounds the memo it reads.
    bool PollsBreak = true;
    std::string_view ForField;

  protected:
    // Error(1005, 6199) for the memo being read, naming record, block and `what`.
    void BadHeader(std::string_view what);
    // A notice on the memo being read: `what` about record, field and block.
    void MemoNotice(std::string what);
    // Reads one block into BlockBuf; what the file does not hold reads as bytes 0. Returns
    // the bytes the file delivered (0 past its end).
    std::size_t ReadBlock(std::int64_t block);
    void WriteBlock(std::int64_t block);
    // Size of the file in blocks, a partial last block counted.
    std::int64_t FileBlocks();

    // Working state of the memo being read or written.
    std::array<std::uint8_t, kMemoBlockSize + kMemoSpillSize> BlockBuf{};
    std::int64_t BufPos = 0;
    std::int64_t MemoLength = 0;
    std::int64_t BytesDone = 0;
    bool AtEnd = false;
    std::int64_t CurBlock = 0;

    // Memos are read in runs of blocks; RunData points at ReadBytes bytes of the file from
    // block ReadStart on, in ReadBuf or, with read-ahead on, in the window.
    std::unique_ptr<std::uint8_t[]> ReadBuf;
    const std::uint8_t* RunData = nullptr;
    std::size_t ReadBytes = 0;
    std::int64_t ReadStart = 0;

  private:
    // Makes RunData hold at least `count` blocks from `block` on, fewer only where the file
    // ends; with read-ahead on it may hold more.
    void ReadRun(std::int64_t block, std::uint32_t count);
    // Reads `count` blocks from `block` into `buf`; returns the bytes the file holds there,
    // a partial last block counted with the bytes it has.
    std::size_t ReadBlocks(std::int64_t block, std::uint32_t count, std::uint8_t* buf);
    // How many blocks to read next for the memo being read.
    std::uint32_t NextRunLength() const;
    void TakeWriteLock();

    // Adds the wrapped lines to List.
    class TLineAdder final : public TMemoLineSink {
      public:
        void AddLine(std::uint8_t tag, std::string_view text) override { List->AddLine(tag, text); }
        TLineList* List = nullptr;
    };
    TLineAdder Adder_;
    TMemoWrap Wrap_{Adder_};
    // What ReadMemo feeds the text to: the wrap, or a copy for ReadMemoText.
    TMemoTextTaker* Taker_ = &Wrap_;

    // The read-ahead window: WindowBytes bytes of the file from block WindowStart on.
    std::unique_ptr<std::uint8_t[]> Window_;
    std::size_t WindowBytes_ = 0;
    std::int64_t WindowStart_ = 0;
};

// Blocks of the read-ahead window of a memo file (256 KiB).
constexpr std::uint32_t kReadAheadBlocks = 512;

// The memo file of a table in the dBASE IV layout: every memo starts with an 8-byte block
// header (0xFF 0xFF, the text offset, the length with the header); block 0 holds the head of
// a list of free block runs, which WriteMemo reuses first-fit.
class TMemoFile4 : public TMemoFile {
  public:
    using TMemoFile::TMemoFile;

    void Allocate(std::int32_t size) override;
    void ReleaseBlocks(std::int32_t block) override;
    std::uint16_t CountBlocks(std::int32_t block) override;
    void EndMemoText() override;
    void BeginMemoText() override;
};

} // namespace merk
