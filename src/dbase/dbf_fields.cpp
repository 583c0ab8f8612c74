// Typed field access of TDbfTable: fields by name or number, read from and stored into RecBuf.
#include "dbase/dbf_table.h"

#include "dbase/dates.h"
#include "dbase/text_utils.h"

#include <algorithm>

namespace merk {

namespace {

// Turns the bytes of the current record into dates, logicals, numbers and text, and back again. A
// lookup by name or number finds the descriptor, whose Data points into RecBuf; getters decode
// those bytes in place, and setters format a value and pass it to Store, which fits it to the
// field's width. Nothing here touches the file: GoTo fills the buffer beforehand, and a stored
// value lasts only if WriteRecord or AppendRecord follows. CurField is shared state that the
// lookups leave behind.
constexpr std::uint16_t kShownNameBytes = 10;

// The view points into RecBuf and copies nothing, so its text changes with the next read or store;
// it has the field's full width, padding included.
std::string_view Raw(const TFieldDesc& f) {
    return {reinterpret_cast<const char*>(f.Data), f.Length};
}

bool LeftAligned(char type) {
    return type == 'C' || type == 'D' || type == 'L';
}

} // namespace

// The name is uppercased and loses trailing blanks, then is compared with the stored bytes as they
// are; of two fields with the same name the first wins. Checking the length first keeps std::equal
// inside the name array and stops AGE from matching AGENT.
TFieldDesc* TDbfTable::FieldByName(std::string_view name) {
    const std::string key = TrimRight(UpperStr(name));
    for (std::uint16_t i = 0; i < FieldCount; ++i) {
        if (key.size() == NameLen_[i] && std::equal(key.begin(), key.end(), Fields[i].Name.begin()))
            return &Fields[i];
    }
    return nullptr;
}

// Null comes back only for an unknown name. A field of another type is reported through Raise but
// still returned, so a caller that gets control back goes on with that field.
TFieldDesc* TDbfTable::CheckField(std::string_view name, char type) {
    TFieldDesc* f = FieldByName(name);
    if (f != nullptr && f->FieldType == type) return f;
    TProblem problem = FieldProblem(name, f != nullptr, type);
    problem.Where = whFieldAccess;
    problem.Record = RecNo;
    Raise(std::move(problem));
    return f;
}

TProblem FieldProblem(std::string_view name, bool found, char type) {
    TProblem problem;
    problem.Field = name;
    problem.Structural = true;
    if (!found) {
        problem.Code = dbeNoField;
        problem.What = "no field \"" + std::string(name) + "\"";
    } else {
        const char* kind = type == 'N' ? "numeric" : type == 'D' ? "date" : "logical";
        problem.Code = dbeFieldType;
        problem.What = "no " + std::string(kind) + " field \"" + std::string(name) + "\"";
    }
    return problem;
}

TProblem NotANumberNotice(std::string_view fieldName, std::string_view text) {
    TProblem notice;
    notice.Kind = TProblemKind::Notice;
    notice.Field = fieldName;
    notice.What = "text \"" + TrimLeft(TrimRight(text)) + "\" is not a number (read as 0)";
    return notice;
}

std::string_view TDbfTable::NameOf(const TFieldDesc& f) const {
    // The index is the distance from the start of Fields, so `f` must be an element of that array,
    // not a copy.
    return {f.Name.data(), NameLen_ ? NameLen_[&f - Fields.get()] : std::size_t{0}};
}

double TDbfTable::NumberOf(const TFieldDesc& f) {
    double value = 0;
    // Without a record read there is nothing damaged, only the empty buffer.
    if (!ReadReal(Raw(f), value) && RecNo > 0) [[unlikely]] {
        TProblem notice = NotANumberNotice(NameOf(f), Raw(f));
        notice.Record = RecNo;
        Notice(std::move(notice));
    }
    return value;
}

// The descriptor of field `n` (from 1), which becomes CurField; null when out of range.
TFieldDesc* TDbfTable::FieldNo(int n) {
    // A number out of range leaves CurField as it was, whereas a failed lookup by name sets it to
    // null.
    if (n < 1 || n > FieldCount) return nullptr;
    CurField = &Fields[n - 1];
    return CurField;
}

// Text, dates and logicals start at the left edge, everything else ends at the right one: 12 in a
// numeric field of length 5 becomes three blanks and `12`. Exactly f.Length bytes are copied, so
// the neighbouring fields stay untouched.
void TDbfTable::Store(TFieldDesc& f, std::string_view s) {
    const std::string text = LeftAligned(f.FieldType)
                                 ? PadRight(s, f.Length)
                                 : PadLeft(s, static_cast<std::int16_t>(f.Length));
    std::copy_n(text.data(), f.Length, f.Data);
}

std::string TDbfTable::DisplayText(const TFieldDesc& f) {
    const std::string_view raw = Raw(f);
    switch (f.FieldType) {
    case 'D': {
        const std::int32_t day = StrToDay(TrimRight(raw));
        if (day > 0) return DateText(day);
        return Century ? "00/00/0000" : "00/00/00";
    }
    case 'L':
        return StrToLogical(TrimRight(raw)) ? "T" : "F";
    case 'M':
        // This compares text, not numbers: block `12` sorts after `0` and gives the capitals,
        // while an empty field or a lone `0` gives the small letters.
        return TrimLeft(TrimRight(raw)) > "0" ? "---MEMO---" : "---memo---";
    case 'N':
    case 'F':
        return TrimLeft(TrimRight(raw));
    default:
        return TrimRight(raw);
    }
}

void TDbfTable::BlankRecord() {
    // Byte 0, the deletion flag, turns blank too, which marks a live record; the end mark kept at
    // RecBuf[RecordLen] lies past the fill and stays for AppendRecord.
    if (RecBuf) std::fill_n(RecBuf.get(), RecordLen, ' ');
}

std::int32_t TDbfTable::GetDate(std::string_view name) {
    CurField = CheckField(name, 'D');
    return CurField ? StrToDay(Raw(*CurField)) : 0;
}

std::int32_t TDbfTable::GetDateNo(int n) {
    const TFieldDesc* f = FieldNo(n);
    return f ? StrToDay(Raw(*f)) : 0;
}

void TDbfTable::PutDate(std::string_view name, std::int32_t day) {
    CurField = CheckField(name, 'D');
    // Day 2451545 is stored as 20000101, a negative day as eight blanks.
    if (CurField) Store(*CurField, DayToDbfText(day));
}

void TDbfTable::PutDateNo(int n, std::int32_t day) {
    if (TFieldDesc* f = FieldNo(n)) Store(*f, DayToDbfText(day));
}

std::string TDbfTable::GetString(std::string_view name) {
    CurField = FieldByName(name);
    return CurField ? std::string(Raw(*CurField)) : std::string();
}

std::string TDbfTable::GetStringNo(int n) {
    const TFieldDesc* f = FieldNo(n);
    return f ? std::string(Raw(*f)) : std::string();
}

void TDbfTable::PutString(std::string_view name, std::string_view s) {
    CurField = FieldByName(name);
    if (CurField) Store(*CurField, s);
}

void TDbfTable::PutStringNo(int n, std::string_view s) {
    if (TFieldDesc* f = FieldNo(n)) Store(*f, s);
}

std::uint16_t TDbfTable::FieldDecimals(int n) {
    const TFieldDesc* f = FieldNo(n);
    return f ? f->Decimals : 0;
}

std::uint16_t TDbfTable::FieldLength(int n) {
    const TFieldDesc* f = FieldNo(n);
    return f ? f->Length : 0;
}

std::string TDbfTable::FieldName(int n) {
    const TFieldDesc* f = FieldNo(n);
    return f ? AsciizToStr(f->Name.data(), kShownNameBytes) : std::string();
}

char TDbfTable::FieldType(int n) {
    const TFieldDesc* f = FieldNo(n);
    return f ? f->FieldType : '\0';
}

bool TDbfTable::GetLogical(std::string_view name) {
    CurField = CheckField(name, 'L');
    return CurField && StrToLogical(Raw(*CurField));
}

bool TDbfTable::GetLogicalNo(int n) {
    const TFieldDesc* f = FieldNo(n);
    return f && StrToLogical(Raw(*f));
}

void TDbfTable::PutLogical(std::string_view name, bool value) {
    CurField = CheckField(name, 'L');
    if (CurField) Store(*CurField, LogicalToStr(value));
}

void TDbfTable::PutLogicalNo(int n, bool value) {
    if (TFieldDesc* f = FieldNo(n)) Store(*f, LogicalToStr(value));
}

double TDbfTable::GetNumber(std::string_view name) {
    // Only type 'N' passes the check, so an 'F' field is reported here; GetNumberNo checks no
    // type.
    CurField = CheckField(name, 'N');
    return CurField ? NumberOf(*CurField) : 0.0;
}

double TDbfTable::GetNumberNo(int n) {
    const TFieldDesc* f = FieldNo(n);
    return f ? NumberOf(*f) : 0.0;
}

void TDbfTable::PutNumber(std::string_view name, double value) {
    CurField = CheckField(name, 'N');
    if (CurField) {
        Store(*CurField, NumToStr(value, CurField->Length, CurField->Decimals));
    }
}

void TDbfTable::PutNumberNo(int n, double value) {
    if (TFieldDesc* f = FieldNo(n)) Store(*f, NumToStr(value, f->Length, f->Decimals));
}

std::string TDbfTable::GetText(std::string_view name) {
    CurField = FieldByName(name);
    return CurField ? DisplayText(*CurField) : std::string();
}

std::string TDbfTable::GetTextNo(int n) {
    const TFieldDesc* f = FieldNo(n);
    return f ? DisplayText(*f) : std::string();
}

// A date is stored in its YYYYMMDD form, whichever picture it was given in.
void TDbfTable::StoreText(TFieldDesc& f, std::string_view s) {
    if (f.FieldType == 'D') {
        // A text that is no valid date gives -1, which is stored as eight blanks. In the starting
        // picture 12/31/98 becomes 20981231 while the current century is 20.
        Store(f, DayToDbfText(TextToDay(s)));
    } else {
        Store(f, s);
    }
}

void TDbfTable::PutText(std::string_view name, std::string_view s) {
    CurField = FieldByName(name);
    if (CurField) StoreText(*CurField, s);
}

void TDbfTable::PutTextNo(int n, std::string_view s) {
    if (TFieldDesc* f = FieldNo(n)) StoreText(*f, s);
}

} // namespace merk
