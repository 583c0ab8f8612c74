// The record a converter writes: read from the table itself, or from a copy kept by the walk.
#pragma once

#include "dbase/memo_wrap.h"
#include "dbase/work_area.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace merk {

// A field of the table being converted, named once. Locate finds where it lies in the
// records, so that a kept copy of a record can be read without the table.
class TRecordField {
  public:
    explicit TRecordField(std::string_view name) : Area(name) {}

    const std::string& Name() const { return Area.Name(); }
    // Looks the field up in the table of the current area.
    void Locate();

    TAreaField Area;
    bool Present = false;
    bool Numeric = false; // a field of type N
    std::size_t Offset = 0;
    std::size_t Length = 0;
};

// One record to convert. A live view reads the current record of the current area through the
// work-area operations, with their errors, on the program's thread only (a current view, the
// same, takes what it can from the record's bytes). A kept view reads a
// copy of the record's bytes and of its memo text (the conversion's one memo field), on any
// thread: its fields were read once live from the same table, so their names and types are
// known to be good, and its reads cannot fail.
class TRecordView {
  public:
    // The current record of the current area.
    static TRecordView Live() { return TRecordView(); }
    // The current record of the current area, number `recNo`, its fields read from its bytes
    // where that gives what a live read gives (a located field; for a number, a field of type
    // N holding a number), and live otherwise: the same values, errors and notices as Live(),
    // the memo read live. Valid while the table stays on the record.
    static TRecordView Current(std::int32_t recNo);
    // What a checked copy throws for a read that its bytes cannot give as a live read would.
    struct TNotCopied {};
    // A copy of record `recNo`'s bytes that reads only what they give as a live read gives
    // it, values and problems alike (a field's text; the number of a field of type N that
    // holds one): any other read, a memo's included, throws TNotCopied, so that the caller
    // reads the record live instead. For the check, whose live reads report problems.
    static TRecordView Checked(std::int32_t recNo, std::string_view bytes);
    // A record kept by the walk. `memoWidth` 0: the memo had no text to wrap.
    TRecordView(std::int32_t recNo, std::string_view bytes, std::string_view memoText,
                std::uint16_t memoWidth)
        : Live_(false), RecNo_(recNo), Bytes_(bytes), MemoText_(memoText), MemoWidth_(memoWidth) {}

    bool IsLive() const { return Live_; }
    std::int32_t RecNo() const { return Live_ && !Current_ ? AreaRecNo() : RecNo_; }

    // Raw(F): the field's text, blanks and all; empty for a field the table lacks.
    std::string_view Raw(TRecordField& field) const {
        if (Live_ && !(Current_ && field.Present)) return AreaFieldView(field.Area);
        if (!field.Present) return {};
        return Bytes_.substr(field.Offset, field.Length);
    }
    // RTrim(F)
    std::string_view RTrim(TRecordField& field) const;
    // The value of a numeric field.
    double Number(TRecordField& field) const;
    // The lines of the memo of `field`, wrapped to the memo width, to `sink`.
    void MemoLines(TRecordField& field, TMemoLineSink& sink) const;

  private:
    TRecordView() = default;

    bool Live_ = true;
    bool Current_ = false; // live, the fields read from Bytes_ where that is the same
    bool Checked_ = false; // kept, and what Bytes_ does not give as live throws
    std::int32_t RecNo_ = 0;
    std::string_view Bytes_;
    std::string_view MemoText_;
    std::uint16_t MemoWidth_ = 0;
};

} // namespace merk
