// The record a converter writes: read from the table itself, or from a copy kept by the walk.
#pragma once

#include "dbase/memo_wrap.h"
#include "dbase/work_area.h"
#include "platform/runtime.h"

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
// work-area operations, with their errors, on the program's thread only. A kept view reads a
// copy of the record's bytes and of its memo text (the conversion's one memo field), on any
// thread, with the values and problems a live read of the same record gives: the problems
// go to the sink in force on the thread that reads.
class TRecordView {
  public:
    // The current record of the current area.
    static TRecordView Live() { return TRecordView(); }
    // A record kept by the walk. `memoWidth` 0: the memo had no text to wrap.
    TRecordView(std::int32_t recNo, std::string_view bytes, std::string_view memoText,
                std::uint16_t memoWidth)
        : Live_(false), RecNo_(recNo), Bytes_(bytes), MemoText_(memoText), MemoWidth_(memoWidth) {}

    bool IsLive() const { return Live_; }
    std::int32_t RecNo() const { return Live_ ? AreaRecNo() : RecNo_; }

    // Raw(F): the field's text, blanks and all; empty for a field the table lacks.
    std::string_view Raw(TRecordField& field) const {
        if (Live_) return AreaFieldView(field.Area);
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

    // Reports `problem` of this record as the live read reports it.
    void Report(TProblem problem) const;
    // A field the table lacks, or one of another type, read as a number: reported.
    void NotNumeric(TRecordField& field) const;

    bool Live_ = true;
    std::int32_t RecNo_ = 0;
    std::string_view Bytes_;
    std::string_view MemoText_;
    std::uint16_t MemoWidth_ = 0;
};

} // namespace merk
