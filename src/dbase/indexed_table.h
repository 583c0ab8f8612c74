// TIndexedTable: memo file, accept test, skips, index slots and read-ahead of a table.
#pragma once

#include "dbase/dbf_table.h"
#include "dbase/index_keys.h"
#include "dbase/memo_file.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace merk {

// Location of the memo line operations.
enum : std::uint16_t {
    whLoadMemo = 2102,
};

// Number of index slots of a table, numbered 1 to kMaxIndexes.
constexpr int kMaxIndexes = 64;

// Largest read-ahead buffer, in bytes.
constexpr std::int32_t kMaxReadAhead = 32768;

// While true (the only value the program uses), records marked as deleted pass the accept
// test like all others.
extern bool IncludeDeleted;

// The first block of the memo a memo field's text names: its whole 32-bit number, 0 for
// one that reads as negative (no memo).
std::int32_t MemoBlockNumber(std::string_view fieldText);

// The table class under every work area. Version 0x83 gets a dBASE III memo file, 0x8B a
// dBASE IV one, every other version none. Every move that is not to an explicit record
// number goes on in its direction until a record passes Accept. With a current index, moves
// and skips follow the index; without one, record order.
//
// The memo operations report Error(1004, 2102) for a table without a memo file object, as
// for a field that is no memo field.
//
// Close closes the memo file with the table and drops the indexes and the read-ahead buffer,
// reporting failures; the destructor releases all of it quietly, so close explicitly where a
// failure must be seen.
class TIndexedTable : public TDbfTable {
  public:
    // `route` receives the failures of the table and of its memo file, also those raised
    // while they are constructed (see TDiskFile).
    // `readOnly`: the table and its memo file are opened for reading only. `memoFile`: the
    // memo file's path when it is not the table's name with ".DBT".
    explicit TIndexedTable(const std::string& name, TErrorRoute route = nullptr,
                           bool readOnly = false, const std::string& memoFile = {});
    ~TIndexedTable() override;

    void Close() override;
    void Read(std::int64_t pos, void* buf, std::uint32_t count) override;
    void Write(std::int64_t pos, const void* buf, std::uint32_t count) override;
    void AppendRecord() override;
    void GoTo(std::int32_t n) override;
    void Open() override;
    void WriteRecord(std::int32_t n) override;

    // True and the table on the record of `key` when the current index has it; else false
    // and the table on its last record with Eof set. False without a current index.
    virtual bool Seek(const std::string& key);
    // As Seek, but a key not found leaves the table where the index search stopped, unless
    // the index ran off its end.
    virtual bool SeekNearest(const std::string& key);
    // Compiles a key expression: terms joined by "+", each a field name or STR(, DTOC( or
    // DTOS( around one. A term that names no field reports Error(1006, 2101).
    virtual void CompileKey(const std::string& expr, TKeyDesc& desc);
    // The raw texts of the key's fields in the current record, joined, at most 255
    // characters.
    virtual std::string KeyValue(const TKeyDesc& desc);
    // Inserts line `n` (from 1) of the memo; 0 or less appends, above the count does nothing.
    virtual void PutMemoLine(std::int16_t n, std::string_view s);
    virtual void SetReadAhead(bool on);
    // Moves `n` records forward (`n` > 0) or back; a skip past either end leaves the table on
    // the last or first record with Eof or Bof set.
    virtual void Skip(std::int32_t n);
    // Extension for a caller that reads every record in order: appends the current record's
    // bytes (RecordLen each) and number to `records` and `recNos`, then moves on as Skip(1)
    // does, until `max` records are taken or the table is at its end; returns how many were
    // taken. Without an index the move takes the steps of Skip(1) directly, to the same
    // record and state.
    std::int32_t TakeRecords(std::int32_t max, std::string& records,
                             std::vector<std::int32_t>& recNos);
    // A notification slot for descendants; does nothing here.
    virtual void Notify(std::uint16_t code, std::int32_t info);
    // True unless the record is marked as deleted and IncludeDeleted is false.
    virtual bool Accept();

    // Reads the memo whose first block the memo field `fieldName` holds, wrapped to the memo
    // width. Error(1004, 2102) when the field is missing or no memo field.
    void LoadMemo(std::string_view fieldName);
    // Extension: LoadMemo of a field already looked up (null: none), which becomes CurField,
    // handing each line to `sink` as soon as it is wrapped; the memo file keeps none
    // (TMemoFile::ReadMemoLines).
    void LoadMemo(TFieldDesc* field, TMemoLineSink& sink);
    // The same, handing the memo's text to `take` unwrapped (TMemoFile::ReadMemoText).
    void LoadMemo(TFieldDesc* field, TMemoTextTaker& take);
    // Error(1004, 2102) for a memo that cannot be read from `field` (null: the field `name`
    // is missing, or no field was named), saying what the field is and what was needed.
    void NoMemo(const TFieldDesc* field, std::string_view name);
    // Reports the text `text` of memo field `field` of record `recNo` as a notice when it is
    // neither blanks nor a block number (it reads as no memo). Touches no member, so that a
    // reader on another thread may call it.
    void NoticeMemoNumber(std::int32_t recNo, std::string_view field, std::string_view text);
    // Line `n` (from 1) of the loaded memo; outside 1 to MemoLineCount run-time error 213.
    std::string MemoLine(std::uint16_t n);
    std::uint16_t MemoLineCount();
    // Wrap width of memos read afterwards, kept within 1 to 254.
    void SetMemoWidth(std::uint16_t width);

    // The index in slot `n` (1 to kMaxIndexes).
    std::unique_ptr<TIndex>& IndexSlot(int n) { return Indexes[n - 1]; }

    std::int16_t IndexOrder = -1;
    TIndex* CurrentIndex = nullptr;
    std::array<std::unique_ptr<TIndex>, kMaxIndexes> Indexes;
    std::unique_ptr<TMemoFile> Memo;
    std::int64_t BufferStart = -1;
    std::int64_t BufferLast = 0;
    std::unique_ptr<std::uint8_t[]> ReadBuffer;
    std::uint16_t BufferRecords = 0;
    std::int32_t BufferSize = 0;
    bool ReadAhead = false;
    bool Found = false;

  private:
    bool HasMemoFile();
    // The first block of the memo of `field`, which becomes CurField; -1 when it is no memo
    // field of a table with a memo file (reported with Error(1004, 2102)).
    std::int32_t MemoBlockOf(TFieldDesc* field);
    void RefreshKeys(std::int32_t n, bool isNew);
    void ReleaseReadBuffer();
};

} // namespace merk
