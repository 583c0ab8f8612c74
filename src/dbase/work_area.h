// The work areas: 40 numbered slots of open tables and the Area operations on them.
#pragma once

#include "dbase/work_area_table.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace merk {

constexpr int MaxAreas = 40;

// The run-time error of an operation that needs a table in an empty area.
constexpr std::uint16_t dbeNoTable = 1008;

// Number of the current area, 1 to MaxAreas; 1 at start-up.
extern std::uint8_t CurrentArea;

// Empties every slot, makes area 1 current, installs the default area error handler and
// chains the exit handler that closes every area. Called once at start-up, after the disk
// files are set up, so that the tables are closed before their locks are released.
void InitWorkAreas();

// The table in area `Area`, or null when the area is empty or the number is out of range.
TWorkAreaTable* AreaTable(int Area);

// Makes `Area` current; 0 and numbers above MaxAreas are ignored.
void AreaSelect(std::uint8_t Area);
// Closes the table of the current area and opens `Name` (without ".DBF") in it; an empty
// name only closes.
void AreaUse(const std::string& Name);
// AreaUse for a caller that only reads: the table and its memo file are opened read-only,
// so nothing of the caller can write them (not even through a descriptor mixed up with a
// standard stream).
void AreaUseReadOnly(const std::string& Name);

// These need a table in the current area; an empty area ends the program with run-time
// error 1008.
void AreaGoTop();
void AreaSkip(std::int32_t Count);
bool AreaEof();
std::int32_t AreaRecNo();
// The raw text of a field, blanks and all; a name that is no field gives the empty text.
std::string AreaFieldString(std::string_view Name);
// The value of a numeric field: 1003 for no such field, 1004 for another type.
double AreaFieldNumber(std::string_view Name);
// Loads the memo of a memo field: 1004 at 2102 for another field or a table without memos.
void AreaLoadMemo(std::string_view Name);
void AreaSetMemoWidth(std::uint16_t Width);
std::uint16_t AreaMemoLineCount();
// Line `N` (from 1) of the loaded memo; outside 1 to AreaMemoLineCount run-time error 213.
std::string AreaMemoLine(std::uint16_t N);

// Closes the table of every area, 1 to MaxAreas, and empties the slots.
void AreaCloseAll();

// Extensions for callers that read a whole table in record order, as the converters do.

// Switches read-ahead on or off for the table of the current area and for its memo file:
// records read in sequence, and memos stored one after the other, are then served from
// memory. Writes through the table still reach the file; changes made by other programs
// meanwhile may not be seen. Needs a table, as AreaGoTop.
void AreaSetReadAhead(bool On);
// A field named once and then read record by record without a look-up by name. It is looked
// up in the table of the current area at its first use, and again whenever the current area
// holds another table than at its last use. The operations on it behave as those by name,
// errors included.
class TAreaField {
  public:
    explicit TAreaField(std::string_view Name) : Name_(Name) {}

    const std::string& Name() const { return Name_; }
    // The field in `Table`, null when it has none of that name.
    TFieldDesc* In(TWorkAreaTable& Table);

  private:
    std::string Name_;
    std::uint64_t Table_ = 0; // the Serial of the table Field_ belongs to; 0 before the first use
    TFieldDesc* Field_ = nullptr;
};

// AreaFieldString without a copy: valid until the table moves to another record or closes.
std::string_view AreaFieldView(TAreaField& Field);
double AreaFieldNumber(TAreaField& Field);
// AreaLoadMemo that hands each line to `Sink` as soon as it is wrapped, with its end tag,
// instead of keeping the lines: AreaMemoLineCount is 0 afterwards. For a caller that takes
// the lines in order once, as the Merkato converter does.
void AreaMemoLines(TAreaField& Field, TMemoLineSink& Sink);
// AreaMemoLines that keeps the memo's text in `Copy`, unwrapped, to be wrapped later with
// WrapMemoCopy: the same lines, also on another thread.
void AreaMemoText(TAreaField& Field, TMemoTextCopy& Copy);

// Takes the current record and those after it, at most `Max`, as AreaSkip(1) visits them:
// their bytes to `Records` and their numbers to `RecNos`; the table is then on the record
// after the last one taken, or at its end. Returns how many were taken.
std::int32_t AreaTakeRecords(std::int32_t Max, std::string& Records,
                             std::vector<std::int32_t>& RecNos);

// The bytes of the current record as the table holds them, valid until it moves or closes.
std::string_view AreaRecordView();
// Where `Field` lies in AreaRecordView: its offset and length; false when there is no such
// field.
bool AreaFieldSpan(TAreaField& Field, std::size_t& Offset, std::size_t& Length);

} // namespace merk
