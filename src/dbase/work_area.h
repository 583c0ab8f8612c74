// The work areas: 40 numbered slots of open tables and the Area operations on them.
#pragma once

#include "dbase/table_reader.h"
#include "dbase/work_area_table.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace merk {

constexpr int kMaxAreas = 40;

// The run-time error of an operation that needs a table in an empty area.
constexpr std::uint16_t dbeNoTable = 1008;
// The run-time error of a work-area operation called on another thread than the one that
// set the work areas up (checked in debug builds only); the detail names the operation.
constexpr std::uint16_t dbeWrongThread = 1009;

// The work areas belong to the thread that calls InitWorkAreas: in a debug build, an Area
// operation called on another thread ends with run-time error dbeWrongThread.
void CheckAreaThread(const char* call);

// Number of the current area, 1 to kMaxAreas; 1 at start-up.
extern std::uint8_t CurrentArea;

// Empties every slot, makes area 1 current, installs the default area error handler and
// chains the exit handler that closes every area. Called once at start-up, after the disk
// files are set up, so that the tables are closed before their locks are released.
void InitWorkAreas();

// The table in area `area`, or null when the area is empty or the number is out of range.
TWorkAreaTable* AreaTable(int area);

// Makes `area` current; 0 and numbers above kMaxAreas are ignored.
void AreaSelect(std::uint8_t area);
// Closes the table of the current area and opens `name` (without ".DBF") in it; an empty
// name only closes.
void AreaUse(const std::string& name);
// AreaUse for a caller that only reads: the table and its memo file are opened read-only,
// so nothing of the caller can write them (not even through a descriptor mixed up with a
// standard stream). `memoFile`: the memo file's path, when it is not `name` + ".DBT".
void AreaUseReadOnly(const std::string& name, const std::string& memoFile = {});

// These need a table in the current area; an empty area ends the program with run-time
// error 1008.
void AreaGoTop();
void AreaSkip(std::int32_t count);
bool AreaEof();
std::int32_t AreaRecNo();
// The number of records of the current area's table.
std::int32_t AreaRecCount();
// The raw text of a field, blanks and all; a name that is no field gives the empty text.
std::string AreaFieldString(std::string_view name);
// The value of a numeric field: 1003 for no such field, 1004 for another type.
double AreaFieldNumber(std::string_view name);
// Loads the memo of a memo field: 1004 at 2102 for another field or a table without memos.
void AreaLoadMemo(std::string_view name);
void AreaSetMemoWidth(std::uint16_t width);
std::uint16_t AreaMemoLineCount();
// Line `n` (from 1) of the loaded memo; outside 1 to AreaMemoLineCount run-time error 213.
std::string AreaMemoLine(std::uint16_t n);

// Closes the table of every area, 1 to kMaxAreas, and empties the slots.
void AreaCloseAll();

// Extensions for callers that read a whole table in record order, as the converters do.

// Switches read-ahead on or off for the table of the current area and for its memo file:
// records read in sequence, and memos stored one after the other, are then served from
// memory. Writes through the table still reach the file; changes made by other programs
// meanwhile may not be seen. Needs a table, as AreaGoTop.
void AreaSetReadAhead(bool on);
// A field named once and then read record by record without a look-up by name. It is looked
// up in the table of the current area at its first use, and again whenever the current area
// holds another table than at its last use. The operations on it behave as those by name,
// errors included.
class TAreaField {
  public:
    explicit TAreaField(std::string_view name) : Name_(name) {}

    const std::string& Name() const { return Name_; }
    // The field in `table`, null when it has none of that name.
    TFieldDesc* In(TWorkAreaTable& table);

  private:
    std::string Name_;
    std::uint64_t Table_ = 0; // the Serial of the table Field_ belongs to; 0 before the first use
    TFieldDesc* Field_ = nullptr;
};

// AreaFieldString without a copy: valid until the table moves to another record or closes.
std::string_view AreaFieldView(TAreaField& field);
double AreaFieldNumber(TAreaField& field);
// AreaLoadMemo that hands each line to `sink` as soon as it is wrapped, with its end tag,
// instead of keeping the lines: AreaMemoLineCount is 0 afterwards. For a caller that takes
// the lines in order once, as the Merkato converter does.
void AreaMemoLines(TAreaField& field, TMemoLineSink& sink);
// AreaMemoLines that hands the memo's text to `take` unwrapped: a TMemoTextCopy keeps it, to
// be wrapped later with WrapMemoCopy (the same lines, also on another thread); a TMemoTextDrop
// reads it through the same calls and keeps nothing.
void AreaMemoText(TAreaField& field, TMemoTextTaker& take);

// Takes the current record and those after it, at most `max`, as AreaSkip(1) visits them:
// their bytes to `records` and their numbers to `recNos`; the table is then on the record
// after the last one taken, or at its end. Returns how many were taken.
std::int32_t AreaTakeRecords(std::int32_t max, std::string& records,
                             std::vector<std::int32_t>& recNos);

// Goes to record `recNo` of the current area's table, deleted or not, as GoTo does.
void AreaGoTo(std::int32_t recNo);

// A reader of runs of records of the current area's table, with the memo texts of `memoField`
// (null: none), for use on any thread (TTableReader); null when the table's walk does not
// visit its records in the order of the file: an index is in use, or an accept hook is set,
// or `memoField` is no memo field of a table with a memo file. The table must stay open in
// its area while the reader is used.
std::unique_ptr<TTableReader> AreaTableReader(TAreaField* memoField);

// The bytes of the current record as the table holds them, valid until it moves or closes.
std::string_view AreaRecordView();
// Where `field` lies in AreaRecordView: its offset and length; false when there is no such
// field.
bool AreaFieldSpan(TAreaField& field, std::size_t& offset, std::size_t& length);

} // namespace merk
