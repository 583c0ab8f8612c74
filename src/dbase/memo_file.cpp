// Memo files of both layouts: reading memos into wrapped lines, placing and writing them.
#include "dbase/memo_file.h"

#include "dbase/text_utils.h"
#include "platform/dos_files.h"
#include "platform/little_endian.h"
#include "platform/runtime.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace merk {

namespace {

// Offsets in block 0 (ParseMemoHeader reads it) and in the first block of a dBASE IV memo or
// free run.
constexpr std::size_t kHeadNextFree = 0;  // both layouts: next free block / free-list head
constexpr std::size_t kHeadReleased = 4;  // dBASE IV: set to 0 on every release
constexpr std::size_t kRunNext = 0;       // a free run: the next run
constexpr std::size_t kRunCount = 4;      // a free run: its number of blocks
constexpr std::size_t kMemoSignature = 0; // a dBASE IV memo: 0xFF 0xFF
constexpr std::size_t kMemoTextOffset = 2;
constexpr std::size_t kMemoLengthAt = 4;
constexpr std::size_t kMemoHeaderSize = 8;

// A memo is read in runs of blocks rather than block by block: the first run covers a
// typical memo, later runs are longer (dBASE IV: as long as the memo still needs).
constexpr std::uint32_t kFirstRunBlocks = 8;
constexpr std::uint32_t kMaxRunBlocks = 32;

constexpr std::uint16_t kBlockCountLimit = std::numeric_limits<std::uint16_t>::max();

std::uint16_t SaturatedCount(std::int64_t blocks) {
    return static_cast<std::uint16_t>(std::clamp<std::int64_t>(blocks, 0, kBlockCountLimit));
}

std::int64_t BlocksFor(std::int64_t bytes) {
    return (bytes + kMemoBlockSize - 1) / kMemoBlockSize;
}

} // namespace

TMemoFile::TMemoFile(const std::string& name, std::uint8_t version, TErrorRoute route,
                     bool readOnly, const std::string& memoFile)
    : TDiskFile(memoFile.empty() ? name + ".DBT" : memoFile,
                readOnly ? kMemoReadMode : kMemoOpenMode, route),
      TableVersion(version),
      ReadBuf(std::make_unique<std::uint8_t[]>(kMaxRunBlocks * kMemoBlockSize)) {
    Width = kDefaultMemoWidth;
    // Kept also for a missing file, so that a derived Error that returns leaves no member
    // empty.
    Lines = std::make_unique<TLineList>(50, 10);
    Adder_.List = Lines.get();
    if (Exists) {
        MemoState = msClosed;
    } else {
        MemoState = msMissing;
        RaiseNotFound(whMemoInit);
    }
}

TMemoFile::~TMemoFile() = default;

void TMemoFile::OpenMemo() {
    if (MemoState > msClosed) return;
    Reset(kMemoBlockSize);
    WindowBytes_ = 0;
    MemoState = msOpen;
}

void TMemoFile::Close() {
    Lines->FreeAll();
    Window_.reset();
    WindowBytes_ = 0;
    TDiskFile::Close();
    MemoState = msClosed;
}

void TMemoFile::SetReadAhead(bool on) {
    if (on == (Window_ != nullptr)) return;
    Window_ = on ? std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t(kReadAheadBlocks) *
                                                                  kMemoBlockSize)
                 : nullptr;
    WindowBytes_ = 0;
}

std::unique_ptr<TMemoFile> TMemoFile::OpenCopy() const {
    // The same file by the name it was opened by, whatever its extension.
    std::unique_ptr<TMemoFile> copy =
        dynamic_cast<const TMemoFile4*>(this) != nullptr
            ? std::make_unique<TMemoFile4>(std::string(), TableVersion, Route, true, FileName)
            : std::make_unique<TMemoFile>(std::string(), TableVersion, Route, true, FileName);
    copy->OpenMemo();
    copy->SetReadAhead(true);
    copy->Width = Width;
    copy->PollsBreak = false;
    return copy;
}

void TMemoFile::SetWidth(std::uint16_t w) {
    Width = ClampMemoWidth(w);
}

void TMemoFile::ClearLines() {
    if (Lines->Count > 0) Lines->FreeAll();
}

std::int16_t TMemoFile::LineCount() {
    return Lines->Count;
}

std::string TMemoFile::GetLine(std::int16_t n) {
    const void* line = Lines->At(n);
    if (line == nullptr) return {};
    LineTag = merk::LineTag(line);
    return std::string(LineText(line));
}

void TMemoFile::ReadMemoLines(std::int32_t block, TMemoLineSink& sink) {
    // The lines go back to the list also when reading ends the program.
    struct TSinkKept {
        TMemoFile& File;
        ~TSinkKept() { File.Wrap_.SetSink(File.Adder_); }
    } kept{*this};
    Wrap_.SetSink(sink);
    ReadMemo(block);
}

void TMemoFile::ReadMemoText(std::int32_t block, TMemoTextTaker& take) {
    struct TTakerKept {
        TMemoFile& File;
        ~TTakerKept() { File.Taker_ = &File.Wrap_; }
    } kept{*this};
    Taker_ = &take;
    ReadMemo(block);
}

void TMemoFile::PutLine(std::int16_t n, std::string_view s) {
    if (n < 0) {
        Lines->AddLine(kHardLineEnd, s);
    } else if (n < Lines->Count) {
        Lines->InsertLineAt(kHardLineEnd, s, n);
    }
}

std::int64_t TMemoFile::FileBlocks() {
    std::int64_t size = 0;
    if (DosFileSize(Handle, size) != 0) return FileSize();
    return MemoFileBlocks(size);
}

std::size_t TMemoFile::ReadBlocks(std::int64_t block, std::uint32_t count, std::uint8_t* buf) {
    Read(block, buf, count);
    if (LastError != 0) return 0;
    const std::size_t asked = std::size_t(count) * kMemoBlockSize;
    if (Transferred >= count) return asked;
    // The run reaches past the end of the file: a partial last block counts with the bytes
    // it has, the rest of the buffer is not memo text.
    std::int64_t size = 0;
    if (DosFileSize(Handle, size) != 0) return std::size_t(Transferred) * kMemoBlockSize;
    const std::int64_t there = size - block * kMemoBlockSize;
    const auto bytes = static_cast<std::size_t>(
        std::clamp<std::int64_t>(there, 0, std::int64_t(Transferred + 1) * kMemoBlockSize));
    return std::min(bytes, asked);
}

void TMemoFile::ReadRun(std::int64_t block, std::uint32_t count) {
    ReadStart = block;
    ReadBytes = 0;
    if (!Window_) {
        RunData = ReadBuf.get();
        ReadBytes = ReadBlocks(block, count, ReadBuf.get());
        return;
    }
    // The window is refilled from the run's first block when it does not hold the whole
    // run; a run cut short by the end of the file is refilled too, in case the file grew.
    const std::size_t asked = std::size_t(count) * kMemoBlockSize;
    if (WindowBytes_ == 0 || block < WindowStart_ ||
        std::size_t(block - WindowStart_) * kMemoBlockSize + asked > WindowBytes_) {
        WindowStart_ = block;
        WindowBytes_ = 0;
        WindowBytes_ = ReadBlocks(block, std::max(count, kReadAheadBlocks), Window_.get());
    }
    const std::size_t offset = std::size_t(block - WindowStart_) * kMemoBlockSize;
    RunData = Window_.get() + offset;
    ReadBytes = WindowBytes_ > offset ? WindowBytes_ - offset : 0;
}

std::size_t TMemoFile::ReadBlock(std::int64_t block) {
    Read(block, BlockBuf.data(), 1);
    std::size_t bytes = 0;
    if (LastError == 0) {
        if (Transferred >= 1) {
            bytes = kMemoBlockSize;
        } else {
            std::int64_t size = 0;
            if (DosFileSize(Handle, size) == 0) {
                bytes = static_cast<std::size_t>(
                    std::clamp<std::int64_t>(size - block * kMemoBlockSize, 0, kMemoBlockSize));
            }
        }
    }
    // Bytes the file does not hold must not be written back as if they were its own.
    std::fill(BlockBuf.begin() + std::ptrdiff_t(bytes), BlockBuf.begin() + kMemoBlockSize, 0);
    return bytes;
}

void TMemoFile::WriteBlock(std::int64_t block) {
    WindowBytes_ = 0;
    Write(block, BlockBuf.data(), 1);
}

std::uint32_t TMemoFile::NextRunLength() const {
    if (MemoLength <= 0) return kMaxRunBlocks;
    const std::int64_t left = BlocksFor(MemoLength - BytesDone);
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(left, 1, kMaxRunBlocks));
}

void TMemoFile::BeginMemoText() {
    MemoLength = 0;
    BufPos = 0;
    BytesDone = 0;
    AtEnd = false;
}

void TMemoFile::ReadMemo(std::int32_t block) {
    MemoBlock = block;
    BlockCount = 0;
    ClearLines();
    // A block number below 1 is no memo; one past the end of the file has nothing to read.
    if (block <= 0) return;
    ReadRun(block, kFirstRunBlocks);
    if (ReadBytes == 0) {
        if (LastError == 0) {
            MemoNotice("block past the end of the memo file (" +
                       GroupedNumber(static_cast<std::uint64_t>(FileBlocks())) +
                       " blocks): no memo");
        }
        return;
    }
    BeginMemoText();
    if (AtEnd) return;

    Taker_->Begin(Width);
    std::uint32_t asked = kFirstRunBlocks;
    for (;;) {
        std::int64_t avail = std::int64_t(ReadBytes) - BufPos;
        if (MemoLength > 0) avail = std::min(avail, MemoLength - BytesDone);
        if (avail > 0) {
            const std::size_t took =
                Taker_->Feed(RunData + BufPos, static_cast<std::size_t>(avail));
            BufPos += std::int64_t(took);
            BytesDone += std::int64_t(took);
        }
        if (Taker_->AtEnd()) break;
        // dBASE IV: the end of the memo is found by its length.
        if (MemoLength > 0 && BytesDone >= MemoLength) break;
        // The file ended before the memo did: what was read is the memo. A run that ends
        // inside a block ends with the file, however many blocks the window held before it.
        if (ReadBytes < std::size_t(asked) * kMemoBlockSize || ReadBytes % kMemoBlockSize != 0) {
            if (LastError == 0) MemoNotice("memo cut short by the end of the file");
            break;
        }
        // A memo may run on for a long time (a huge damaged length): a break is seen here
        // too, not only between records.
        if (PollsBreak) CheckBreak();
        asked = NextRunLength();
        ReadRun(ReadStart + std::int64_t(ReadBytes / kMemoBlockSize), asked);
        BufPos = 0;
        if (ReadBytes == 0) {
            if (LastError == 0) MemoNotice("memo cut short by the end of the file");
            break;
        }
    }
    Taker_->Finish();
    AtEnd = true;
    BlockCount = SaturatedCount(BlocksFor((ReadStart - block) * kMemoBlockSize + BufPos));
}

std::uint16_t TMemoFile::CountBlocks(std::int32_t block) {
    std::int64_t counted = 0;
    std::int64_t next = block;
    while (counted < kBlockCountLimit) {
        ReadRun(next, kMaxRunBlocks);
        // A run from the read-ahead window may hold more: only the blocks asked for count.
        const std::size_t bytes = std::min<std::size_t>(ReadBytes, kMaxRunBlocks * kMemoBlockSize);
        for (std::size_t at = 0; at < bytes; at += kMemoBlockSize) {
            const std::size_t n = std::min<std::size_t>(kMemoBlockSize, bytes - at);
            ++counted;
            if (std::memchr(RunData + at, kMemoEndMark, n) != nullptr) {
                return SaturatedCount(counted);
            }
        }
        // The end of the file ends the memo as well.
        if (bytes < std::size_t(kMaxRunBlocks) * kMemoBlockSize) break;
        next += kMaxRunBlocks;
    }
    return SaturatedCount(counted);
}

void TMemoFile::EndMemoText() {
    BlockBuf[std::size_t(BufPos)] = kMemoEndMark;
    BlockBuf[std::size_t(BufPos) + 1] = kMemoEndMark;
    BufPos += 2;
}

void TMemoFile::ReleaseBlocks(std::int32_t) {}

void TMemoFile::Allocate(std::int32_t size) {
    const std::int64_t n = size / kMemoBlockSize + 1;
    BlockCount = 0;
    if (MemoBlock > 0) BlockCount = CountBlocks(MemoBlock);
    if (MemoBlock <= 0 || BlockCount < n) {
        ReadBlock(0);
        std::int64_t next = ParseMemoHeader(BlockBuf.data(), kMemoBlockSize).NextFree;
        // Block 0 is the header: a next free block below 1 (or beyond the block numbers)
        // would put the memo over it, so the memo goes after the file's last block instead.
        if (next < 1 || next > std::numeric_limits<std::int32_t>::max() - n) {
            next = std::max<std::int64_t>(1, FileBlocks());
        }
        MemoBlock = static_cast<std::int32_t>(next);
        PutLE32(BlockBuf.data() + kHeadNextFree, static_cast<std::uint32_t>(next + n));
        WriteBlock(0);
    }
    BlockCount = SaturatedCount(n);
    BufPos = 0;
}

void TMemoFile::TakeWriteLock() {
    // A file that is not shared needs no lock: the first attempt counts as granted.
    if (!Shared) return;
    for (int attempt = 0; attempt < kMemoLockAttempts; ++attempt) {
        if (Lock(0, 1) == 0) return;
    }
    Error(5, whMemoLock);
}

std::int32_t TMemoFile::WriteMemo(std::int32_t block) {
    TakeWriteLock();
    MemoBlock = block;
    MemoLength = Lines->TotalSize();
    if (MemoLength == 0) {
        Unlock();
        return 0;
    }
    Allocate(static_cast<std::int32_t>(MemoLength));
    CurBlock = MemoBlock;
    for (int i = 0; i < Lines->Count; ++i) {
        const void* line = Lines->At(i);
        if (line == nullptr) continue;
        const std::string_view text = LineText(line);
        std::uint8_t* at = BlockBuf.data() + BufPos;
        std::memcpy(at, text.data(), text.size());
        at[text.size()] = merk::LineTag(line);
        at[text.size() + 1] = kMemoLineFeed;
        BufPos += std::int64_t(text.size()) + 2;
        if (BufPos > kMemoBlockSize) {
            WriteBlock(CurBlock++);
            BufPos -= kMemoBlockSize;
            std::memmove(BlockBuf.data(), BlockBuf.data() + kMemoBlockSize, std::size_t(BufPos));
        }
    }
    if (BufPos == kMemoBlockSize) {
        WriteBlock(CurBlock++);
        BufPos = 0;
    }
    EndMemoText();
    if (BufPos < kMemoBlockSize) {
        std::fill(BlockBuf.begin() + std::ptrdiff_t(BufPos), BlockBuf.begin() + kMemoBlockSize, 0);
    }
    // Only the block is written: an end mark in the spill area is dropped.
    WriteBlock(CurBlock);
    Unlock();
    return MemoBlock;
}

void TMemoFile4::BeginMemoText() {
    TMemoFile::BeginMemoText();
    const std::uint8_t* head = RunData;
    // The signature is checked on the bytes the file holds, however few: a block cut short
    // after bytes that are not 0xFF 0xFF is as damaged as a whole one.
    const std::size_t signatureBytes = std::min<std::size_t>(ReadBytes, 2);
    for (std::size_t i = 0; i < signatureBytes; ++i) {
        if (head[kMemoSignature + i] != 0xFF) {
            AtEnd = true;
            char version[8];
            std::snprintf(version, sizeof version, "0x%02X", TableVersion);
            BadHeader(std::string("no memo signature 0xFF 0xFF: a damaged block, or no dBASE IV "
                                  "memo file (table version ") +
                      version + ")");
            return;
        }
    }
    // A block header cut off by the end of the file: nothing of the memo is there.
    if (ReadBytes < kMemoHeaderSize) {
        AtEnd = true;
        if (LastError == 0) MemoNotice("memo block header cut short by the end of the file");
        return;
    }
    const std::int16_t offset = static_cast<std::int16_t>(GetLE16(head + kMemoTextOffset));
    if (offset < 0 || offset >= kMemoBlockSize) {
        AtEnd = true;
        BadHeader("text offset " + std::to_string(offset) + " outside the block");
        return;
    }
    // The length is a signed 32-bit number: one of 0x80000000 or more is negative, so it
    // holds no text.
    MemoLength = static_cast<std::int32_t>(GetLE32(head + kMemoLengthAt));
    BufPos = offset;
    BytesDone = offset;
    // A length not above the text offset holds no text; reading on would run into the
    // memos that follow.
    AtEnd = MemoLength <= offset;
    // The length counts the block header: one shorter than it is damage, read as no text.
    if (MemoLength < static_cast<std::int32_t>(kMemoHeaderSize))
        MemoNotice("memo length " + std::to_string(MemoLength) + " is shorter than its " +
                   std::to_string(kMemoHeaderSize) + "-byte block header (no text read)");
    // A text that starts inside the block header takes header bytes for text.
    else if (!AtEnd && offset < static_cast<std::int16_t>(kMemoHeaderSize))
        MemoNotice("text offset " + std::to_string(offset) + " is inside the " +
                   std::to_string(kMemoHeaderSize) +
                   "-byte block header (its bytes are read as text)");
}

void TMemoFile::BadHeader(std::string_view what) {
    TProblem problem;
    problem.Code = meBadMemoHeader;
    problem.Where = whMemoHeader;
    problem.Record = ForRecord;
    problem.Field = ForField;
    problem.Block = MemoBlock;
    problem.What = what;
    Raise(std::move(problem));
}

void TMemoFile::MemoNotice(std::string what) {
    TProblem notice;
    notice.Record = ForRecord;
    notice.Field = ForField;
    notice.Block = MemoBlock;
    notice.What = std::move(what);
    Notice(std::move(notice));
}

void TMemoFile4::EndMemoText() {}

std::uint16_t TMemoFile4::CountBlocks(std::int32_t block) {
    if (ReadBlock(block) < kMemoHeaderSize || BlockBuf[kMemoSignature] != 0xFF ||
        BlockBuf[kMemoSignature + 1] != 0xFF) {
        return 0;
    }
    return SaturatedCount(GetLE32(BlockBuf.data() + kMemoLengthAt) / kMemoBlockSize + 1);
}

void TMemoFile4::ReleaseBlocks(std::int32_t block) {
    const std::uint16_t count = CountBlocks(block);
    // No memo starts there (a damaged block number, or blocks released before): listing it
    // as a run would overwrite what the block holds and could link the list into a cycle.
    if (count == 0) return;
    // Block 0 becomes the run's first block: its offset 0, the old head, is the run's next.
    ReadBlock(0);
    PutLE32(BlockBuf.data() + kRunCount, count);
    WriteBlock(block);
    PutLE32(BlockBuf.data() + kHeadNextFree, static_cast<std::uint32_t>(block));
    PutLE32(BlockBuf.data() + kHeadReleased, 0);
    WriteBlock(0);
}

void TMemoFile4::Allocate(std::int32_t size) {
    const std::int64_t n =
        (std::int64_t(size) + std::int64_t(kMemoHeaderSize)) / kMemoBlockSize + 1;
    if (MemoBlock > 0) ReleaseBlocks(MemoBlock);

    if (ReadBlock(0) == 0) {
        // A file without its header block gets one with an empty free list.
        PutLE32(BlockBuf.data() + kHeadNextFree, 1);
        WriteBlock(0);
    }
    const std::int64_t end = FileBlocks();
    std::int64_t cur = ParseMemoHeader(BlockBuf.data(), kMemoBlockSize).NextFree;
    std::int64_t prev = 0;
    std::int64_t link = 0;
    bool taken = false;
    // A damaged list (a link outside the file, or a cycle) ends where it breaks; the new
    // link written below then repairs it.
    for (std::int64_t visited = 0; cur != end; ++visited) {
        if (cur < 1 || cur > end || visited >= end) break;
        ReadBlock(cur);
        const std::int64_t next = GetLE32(BlockBuf.data() + kRunNext);
        const std::int64_t count = GetLE32(BlockBuf.data() + kRunCount);
        if (n <= count) {
            link = next;
            if (n < count) {
                PutLE32(BlockBuf.data() + kRunCount, static_cast<std::uint32_t>(count - n));
                WriteBlock(cur + n);
                link = cur + n;
            }
            taken = true;
            break;
        }
        prev = cur;
        cur = next;
    }
    if (!taken) {
        cur = end;
        link = end + n;
    }
    ReadBlock(prev);
    PutLE32(BlockBuf.data() + (prev == 0 ? kHeadNextFree : kRunNext),
            static_cast<std::uint32_t>(link));
    WriteBlock(prev);

    MemoBlock = static_cast<std::int32_t>(cur);
    BlockCount = SaturatedCount(n);
    BlockBuf[kMemoSignature] = 0xFF;
    BlockBuf[kMemoSignature + 1] = 0xFF;
    PutLE16(BlockBuf.data() + kMemoTextOffset, kMemoHeaderSize);
    PutLE32(BlockBuf.data() + kMemoLengthAt, static_cast<std::uint32_t>(size + kMemoHeaderSize));
    BufPos = kMemoHeaderSize;
}

} // namespace merk
