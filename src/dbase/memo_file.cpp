// Memo files of both layouts: reading memos into wrapped lines, placing and writing them.
#include "dbase/memo_file.h"

#include "platform/dos_files.h"
#include "platform/runtime.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace merk {

namespace {

// Offsets in block 0 and in the first block of a dBASE IV memo or free run.
constexpr std::size_t HeadNextFree = 0;  // both layouts: next free block / free-list head
constexpr std::size_t HeadReleased = 4;  // dBASE IV: set to 0 on every release
constexpr std::size_t RunNext = 0;       // a free run: the next run
constexpr std::size_t RunCount = 4;      // a free run: its number of blocks
constexpr std::size_t MemoSignature = 0; // a dBASE IV memo: 0xFF 0xFF
constexpr std::size_t MemoTextOffset = 2;
constexpr std::size_t MemoLengthAt = 4;
constexpr std::size_t MemoHeaderSize = 8;

// A memo is read in runs of blocks rather than block by block: the first run covers a
// typical memo, later runs are longer (dBASE IV: as long as the memo still needs).
constexpr std::uint32_t FirstRunBlocks = 8;
constexpr std::uint32_t MaxRunBlocks = 32;

constexpr std::uint16_t BlockCountLimit = std::numeric_limits<std::uint16_t>::max();

std::uint32_t GetLE32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

std::int16_t GetLE16Signed(const std::uint8_t* p) {
    return static_cast<std::int16_t>(std::uint16_t(p[0] | p[1] << 8));
}

void PutLE16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void PutLE32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint16_t SaturatedCount(std::int64_t blocks) {
    return static_cast<std::uint16_t>(std::clamp<std::int64_t>(blocks, 0, BlockCountLimit));
}

std::int64_t BlocksFor(std::int64_t bytes) {
    return (bytes + MemoBlockSize - 1) / MemoBlockSize;
}

} // namespace

TMemoFile::TMemoFile(const std::string& Name, std::uint8_t Version, TErrorRoute Route,
                     bool ReadOnly)
    : TDiskFile(Name + ".DBT", ReadOnly ? MemoReadMode : MemoOpenMode, Route),
      TableVersion(Version),
      ReadBuf(std::make_unique<std::uint8_t[]>(MaxRunBlocks * MemoBlockSize)) {
    Width = DefaultMemoWidth;
    // Kept also for a missing file, so that a derived Error that returns leaves no member
    // empty.
    Lines = std::make_unique<TLineList>(50, 10);
    Adder.List = Lines.get();
    if (Exists) {
        MemoState = msClosed;
    } else {
        MemoState = msMissing;
        Raise(NotFoundCode, whMemoInit, OpenFailure(NotFoundCode));
    }
}

TMemoFile::~TMemoFile() = default;

void TMemoFile::OpenMemo() {
    if (MemoState > msClosed) return;
    Reset(MemoBlockSize);
    WindowBytes = 0;
    MemoState = msOpen;
}

void TMemoFile::Close() {
    Lines->FreeAll();
    Window.reset();
    WindowBytes = 0;
    TDiskFile::Close();
    MemoState = msClosed;
}

void TMemoFile::SetReadAhead(bool On) {
    if (On == (Window != nullptr)) return;
    Window = On ? std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t(ReadAheadBlocks) *
                                                                 MemoBlockSize)
                : nullptr;
    WindowBytes = 0;
}

void TMemoFile::SetWidth(std::uint16_t W) {
    Width = ClampMemoWidth(W);
}

void TMemoFile::ClearLines() {
    if (Lines->Count > 0) Lines->FreeAll();
}

std::int16_t TMemoFile::LineCount() {
    return Lines->Count;
}

std::string TMemoFile::GetLine(std::int16_t N) {
    const void* line = Lines->At(N);
    if (line == nullptr) return {};
    LineTag = merk::LineTag(line);
    return std::string(LineText(line));
}

void TMemoFile::ReadMemoLines(std::int32_t Block, TMemoLineSink& Sink) {
    // The lines go back to the list also when reading ends the program.
    struct TSinkKept {
        TMemoFile& File;
        ~TSinkKept() { File.Wrap.SetSink(File.Adder); }
    } kept{*this};
    Wrap.SetSink(Sink);
    ReadMemo(Block);
}

void TMemoFile::ReadMemoText(std::int32_t Block, TMemoTextCopy& Copy) {
    struct TTakerKept {
        TMemoFile& File;
        ~TTakerKept() { File.Taker = &File.Wrap; }
    } kept{*this};
    Taker = &Copy;
    ReadMemo(Block);
}

void TMemoFile::PutLine(std::int16_t N, std::string_view S) {
    if (N < 0) {
        Lines->AddLine(HardLineEnd, S);
    } else if (N < Lines->Count) {
        Lines->InsertLineAt(HardLineEnd, S, N);
    }
}

std::int64_t TMemoFile::FileBlocks() {
    std::int64_t size = 0;
    if (DosFileSize(Handle, size) != 0) return FileSize();
    return BlocksFor(size);
}

std::size_t TMemoFile::ReadBlocks(std::int64_t Block, std::uint32_t Count, std::uint8_t* Buf) {
    Read(Block, Buf, Count);
    if (LastError != 0) return 0;
    const std::size_t asked = std::size_t(Count) * MemoBlockSize;
    if (Transferred >= Count) return asked;
    // The run reaches past the end of the file: a partial last block counts with the bytes
    // it has, the rest of the buffer is not memo text.
    std::int64_t size = 0;
    if (DosFileSize(Handle, size) != 0) return std::size_t(Transferred) * MemoBlockSize;
    const std::int64_t there = size - Block * MemoBlockSize;
    const auto bytes = static_cast<std::size_t>(
        std::clamp<std::int64_t>(there, 0, std::int64_t(Transferred + 1) * MemoBlockSize));
    return std::min(bytes, asked);
}

void TMemoFile::ReadRun(std::int64_t Block, std::uint32_t Count) {
    ReadStart = Block;
    ReadBytes = 0;
    if (!Window) {
        RunData = ReadBuf.get();
        ReadBytes = ReadBlocks(Block, Count, ReadBuf.get());
        return;
    }
    // The window is refilled from the run's first block when it does not hold the whole
    // run; a run cut short by the end of the file is refilled too, in case the file grew.
    const std::size_t asked = std::size_t(Count) * MemoBlockSize;
    if (WindowBytes == 0 || Block < WindowStart ||
        std::size_t(Block - WindowStart) * MemoBlockSize + asked > WindowBytes) {
        WindowStart = Block;
        WindowBytes = 0;
        WindowBytes = ReadBlocks(Block, std::max(Count, ReadAheadBlocks), Window.get());
    }
    const std::size_t offset = std::size_t(Block - WindowStart) * MemoBlockSize;
    RunData = Window.get() + offset;
    ReadBytes = WindowBytes > offset ? WindowBytes - offset : 0;
}

std::size_t TMemoFile::ReadBlock(std::int64_t Block) {
    Read(Block, BlockBuf.data(), 1);
    std::size_t bytes = 0;
    if (LastError == 0) {
        if (Transferred >= 1) {
            bytes = MemoBlockSize;
        } else {
            std::int64_t size = 0;
            if (DosFileSize(Handle, size) == 0) {
                bytes = static_cast<std::size_t>(
                    std::clamp<std::int64_t>(size - Block * MemoBlockSize, 0, MemoBlockSize));
            }
        }
    }
    // Bytes the file does not hold must not be written back as if they were its own.
    std::fill(BlockBuf.begin() + std::ptrdiff_t(bytes), BlockBuf.begin() + MemoBlockSize, 0);
    return bytes;
}

void TMemoFile::WriteBlock(std::int64_t Block) {
    WindowBytes = 0;
    Write(Block, BlockBuf.data(), 1);
}

std::uint32_t TMemoFile::NextRunLength() const {
    if (MemoLength <= 0) return MaxRunBlocks;
    const std::int64_t left = BlocksFor(MemoLength - BytesDone);
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(left, 1, MaxRunBlocks));
}

void TMemoFile::BeginMemoText() {
    MemoLength = 0;
    BufPos = 0;
    BytesDone = 0;
    AtEnd = false;
}

void TMemoFile::ReadMemo(std::int32_t Block) {
    MemoBlock = Block;
    BlockCount = 0;
    ClearLines();
    // A block number below 1 is no memo; one past the end of the file has nothing to read.
    if (Block <= 0) return;
    ReadRun(Block, FirstRunBlocks);
    if (ReadBytes == 0) return;
    BeginMemoText();
    if (AtEnd) return;

    Taker->Begin(Width);
    std::uint32_t asked = FirstRunBlocks;
    for (;;) {
        std::int64_t avail = std::int64_t(ReadBytes) - BufPos;
        if (MemoLength > 0) avail = std::min(avail, MemoLength - BytesDone);
        if (avail > 0) {
            const std::size_t took = Taker->Feed(RunData + BufPos, static_cast<std::size_t>(avail));
            BufPos += std::int64_t(took);
            BytesDone += std::int64_t(took);
        }
        if (Taker->AtEnd()) break;
        // dBASE IV: the end of the memo is found by its length.
        if (MemoLength > 0 && BytesDone >= MemoLength) break;
        // The file ended before the memo did: what was read is the memo. A run that ends
        // inside a block ends with the file, however many blocks the window held before it.
        if (ReadBytes < std::size_t(asked) * MemoBlockSize || ReadBytes % MemoBlockSize != 0) break;
        // A memo may run on for a long time (a huge damaged length): a break is seen here
        // too, not only between records.
        CheckBreak();
        asked = NextRunLength();
        ReadRun(ReadStart + std::int64_t(ReadBytes / MemoBlockSize), asked);
        BufPos = 0;
        if (ReadBytes == 0) break;
    }
    Taker->Finish();
    AtEnd = true;
    BlockCount = SaturatedCount(BlocksFor((ReadStart - Block) * MemoBlockSize + BufPos));
}

std::uint16_t TMemoFile::CountBlocks(std::int32_t Block) {
    std::int64_t counted = 0;
    std::int64_t next = Block;
    while (counted < BlockCountLimit) {
        ReadRun(next, MaxRunBlocks);
        // A run from the read-ahead window may hold more: only the blocks asked for count.
        const std::size_t bytes = std::min<std::size_t>(ReadBytes, MaxRunBlocks * MemoBlockSize);
        for (std::size_t at = 0; at < bytes; at += MemoBlockSize) {
            const std::size_t n = std::min<std::size_t>(MemoBlockSize, bytes - at);
            ++counted;
            if (std::memchr(RunData + at, MemoEndMark, n) != nullptr) {
                return SaturatedCount(counted);
            }
        }
        // The end of the file ends the memo as well.
        if (bytes < std::size_t(MaxRunBlocks) * MemoBlockSize) break;
        next += MaxRunBlocks;
    }
    return SaturatedCount(counted);
}

void TMemoFile::EndMemoText() {
    BlockBuf[std::size_t(BufPos)] = MemoEndMark;
    BlockBuf[std::size_t(BufPos) + 1] = MemoEndMark;
    BufPos += 2;
}

void TMemoFile::ReleaseBlocks(std::int32_t) {}

void TMemoFile::Allocate(std::int32_t Size) {
    const std::int64_t n = Size / MemoBlockSize + 1;
    BlockCount = 0;
    if (MemoBlock > 0) BlockCount = CountBlocks(MemoBlock);
    if (MemoBlock <= 0 || BlockCount < n) {
        ReadBlock(0);
        std::int64_t next = GetLE32(BlockBuf.data() + HeadNextFree);
        // Block 0 is the header: a next free block below 1 (or beyond the block numbers)
        // would put the memo over it, so the memo goes after the file's last block instead.
        if (next < 1 || next > std::numeric_limits<std::int32_t>::max() - n) {
            next = std::max<std::int64_t>(1, FileBlocks());
        }
        MemoBlock = static_cast<std::int32_t>(next);
        PutLE32(BlockBuf.data() + HeadNextFree, static_cast<std::uint32_t>(next + n));
        WriteBlock(0);
    }
    BlockCount = SaturatedCount(n);
    BufPos = 0;
}

void TMemoFile::TakeWriteLock() {
    // A file that is not shared needs no lock: the first attempt counts as granted.
    if (!Shared) return;
    for (int attempt = 0; attempt < MemoLockAttempts; ++attempt) {
        if (Lock(0, 1) == 0) return;
    }
    Error(5, whMemoLock);
}

std::int32_t TMemoFile::WriteMemo(std::int32_t Block) {
    TakeWriteLock();
    MemoBlock = Block;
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
        at[text.size() + 1] = MemoLineFeed;
        BufPos += std::int64_t(text.size()) + 2;
        if (BufPos > MemoBlockSize) {
            WriteBlock(CurBlock++);
            BufPos -= MemoBlockSize;
            std::memmove(BlockBuf.data(), BlockBuf.data() + MemoBlockSize, std::size_t(BufPos));
        }
    }
    if (BufPos == MemoBlockSize) {
        WriteBlock(CurBlock++);
        BufPos = 0;
    }
    EndMemoText();
    if (BufPos < MemoBlockSize) {
        std::fill(BlockBuf.begin() + std::ptrdiff_t(BufPos), BlockBuf.begin() + MemoBlockSize, 0);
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
        if (head[MemoSignature + i] != 0xFF) {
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
    if (ReadBytes < MemoHeaderSize) {
        AtEnd = true;
        return;
    }
    const std::int16_t offset = GetLE16Signed(head + MemoTextOffset);
    if (offset < 0 || offset >= MemoBlockSize) {
        AtEnd = true;
        BadHeader("text offset " + std::to_string(offset) + " outside the block");
        return;
    }
    // The length is a signed 32-bit number: one of 0x80000000 or more is negative, so it
    // holds no text.
    MemoLength = static_cast<std::int32_t>(GetLE32(head + MemoLengthAt));
    BufPos = offset;
    BytesDone = offset;
    // A length not above the text offset holds no text; reading on would run into the
    // memos that follow.
    AtEnd = MemoLength <= offset;
}

void TMemoFile::BadHeader(std::string_view What) {
    std::string where = "block " + std::to_string(MemoBlock) + ": " + std::string(What);
    if (ForRecord > 0) where = "record " + std::to_string(ForRecord) + ", " + where;
    Raise(meBadMemoHeader, whMemoHeader, where);
}

void TMemoFile4::EndMemoText() {}

std::uint16_t TMemoFile4::CountBlocks(std::int32_t Block) {
    if (ReadBlock(Block) < MemoHeaderSize || BlockBuf[MemoSignature] != 0xFF ||
        BlockBuf[MemoSignature + 1] != 0xFF) {
        return 0;
    }
    return SaturatedCount(GetLE32(BlockBuf.data() + MemoLengthAt) / MemoBlockSize + 1);
}

void TMemoFile4::ReleaseBlocks(std::int32_t Block) {
    const std::uint16_t count = CountBlocks(Block);
    // No memo starts there (a damaged block number, or blocks released before): listing it
    // as a run would overwrite what the block holds and could link the list into a cycle.
    if (count == 0) return;
    // Block 0 becomes the run's first block: its offset 0, the old head, is the run's next.
    ReadBlock(0);
    PutLE32(BlockBuf.data() + RunCount, count);
    WriteBlock(Block);
    PutLE32(BlockBuf.data() + HeadNextFree, static_cast<std::uint32_t>(Block));
    PutLE32(BlockBuf.data() + HeadReleased, 0);
    WriteBlock(0);
}

void TMemoFile4::Allocate(std::int32_t Size) {
    const std::int64_t n = (std::int64_t(Size) + std::int64_t(MemoHeaderSize)) / MemoBlockSize + 1;
    if (MemoBlock > 0) ReleaseBlocks(MemoBlock);

    if (ReadBlock(0) == 0) {
        // A file without its header block gets one with an empty free list.
        PutLE32(BlockBuf.data() + HeadNextFree, 1);
        WriteBlock(0);
    }
    const std::int64_t end = FileBlocks();
    std::int64_t cur = GetLE32(BlockBuf.data() + HeadNextFree);
    std::int64_t prev = 0;
    std::int64_t link = 0;
    bool taken = false;
    // A damaged list (a link outside the file, or a cycle) ends where it breaks; the new
    // link written below then repairs it.
    for (std::int64_t visited = 0; cur != end; ++visited) {
        if (cur < 1 || cur > end || visited >= end) break;
        ReadBlock(cur);
        const std::int64_t next = GetLE32(BlockBuf.data() + RunNext);
        const std::int64_t count = GetLE32(BlockBuf.data() + RunCount);
        if (n <= count) {
            link = next;
            if (n < count) {
                PutLE32(BlockBuf.data() + RunCount, static_cast<std::uint32_t>(count - n));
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
    PutLE32(BlockBuf.data() + (prev == 0 ? HeadNextFree : RunNext),
            static_cast<std::uint32_t>(link));
    WriteBlock(prev);

    MemoBlock = static_cast<std::int32_t>(cur);
    BlockCount = SaturatedCount(n);
    BlockBuf[MemoSignature] = 0xFF;
    BlockBuf[MemoSignature + 1] = 0xFF;
    PutLE16(BlockBuf.data() + MemoTextOffset, MemoHeaderSize);
    PutLE32(BlockBuf.data() + MemoLengthAt, static_cast<std::uint32_t>(Size + MemoHeaderSize));
    BufPos = MemoHeaderSize;
}

} // namespace merk
