// Reading runs of records of an open table, with the memo texts of one memo field, by
// positioned reads: each thread has a reader of its own while the program's thread keeps the
// table open and goes on using it.
#pragma once

#include "dbase/indexed_table.h"
#include "dbase/memo_file.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace merk {

// The text of a record's memo in a run's store, and its width (0: nothing to wrap).
struct TMemoSpan {
    std::size_t Begin = 0;
    std::size_t End = 0;
    std::uint16_t Width = 0;
};

// Records taken from a table, in order: their numbers, their bytes (RecNos.size() records of
// the table's record length) and the memo text of each.
struct TRecordRun {
    std::vector<std::int32_t> RecNos;
    std::string Records;
    std::string Memo;
    std::vector<TMemoSpan> Memos;

    std::size_t Bytes() const { return Records.size() + Memo.size(); }
    void Clear() {
        RecNos.clear();
        Records.clear();
        Memo.clear();
        Memos.clear();
    }
};

// Why TTableReader::Read stopped, and where to go on.
struct TRunEnd {
    enum TStop : std::uint8_t {
        kDone,       // every record asked for is taken
        kFull,       // the run holds its bytes: go on from record Next
        kLongMemo,   // record Next has a memo longer than the limit; it is not taken
        kTableEnd,   // the table's file ends (or its end mark comes) before record Next
        kReadFailed, // reading record Next failed (reported to the sink in force, which let
                     // the reading go on): nothing from it on can be read
    };
    TStop Stop = kDone;
    std::int32_t Next = 0;
};

// A reader of the table of a work area and the memo file behind it. It is made, and
// destroyed, on the thread that owns the table, and then used by one thread at a time,
// whichever: it reads records with positioned reads of the table's open file, and memos
// through a memo file of its own on the same file, read-ahead and width as the table's. Its
// failures (a read error, a damaged memo) are raised as the table's own reads raise them,
// with the same code, place and detail.
class TTableReader {
  public:
    // `memoField`: the field whose memo texts are taken, null for none. The table must stay
    // open, with the same memo width, while the reader is used.
    TTableReader(TIndexedTable& table, const TFieldDesc* memoField);
    ~TTableReader();
    TTableReader(const TTableReader&) = delete;
    TTableReader& operator=(const TTableReader&) = delete;

    // Appends to `run` the records from number `first` to `last` that a walk with Skip(1)
    // visits (deleted ones only with IncludeDeleted), each with its memo text kept as
    // TMemoTextCopy keeps it. Stops early once the run holds `byteLimit` bytes, before a
    // record whose memo is longer than `memoLimit`, or where the table ends. A run that goes
    // on where the last one stopped takes the records read for it, not reading them again.
    TRunEnd Read(std::int32_t first, std::int32_t last, std::size_t byteLimit,
                 std::size_t memoLimit, TRecordRun& run);

  private:
    TIndexedTable& Table_;
    const std::size_t RecordLen_;
    const bool IncludeDeleted_;
    std::size_t MemoOffset_ = 0;
    std::size_t MemoLength_ = 0;
    std::unique_ptr<TMemoFile> Memo_;
    // The records of the last positioned read: ChunkGot_ records from ChunkFirst_, fewer than
    // were asked for where the file ends (ChunkShort_).
    std::unique_ptr<std::uint8_t[]> Chunk_;
    std::int32_t ChunkFirst_ = 0;
    std::int32_t ChunkGot_ = 0;
    bool ChunkShort_ = false;
};

} // namespace merk
