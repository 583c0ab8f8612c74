// Typed field access of TDbfTable: fields by name or number, read from and stored into RecBuf.
#include "dbase/dbf_table.h"

#include "dbase/dates.h"
#include "dbase/text_utils.h"

#include <algorithm>

namespace merk {

namespace {

constexpr std::uint16_t ShownNameBytes = 10;

std::string_view Raw(const TFieldDesc& F) {
    return {reinterpret_cast<const char*>(F.Data), F.Length};
}

bool LeftAligned(char Type) {
    return Type == 'C' || Type == 'D' || Type == 'L';
}

} // namespace

TFieldDesc* TDbfTable::FieldByName(std::string_view Name) {
    const std::string key = TrimRight(UpperStr(Name));
    for (std::uint16_t i = 0; i < FieldCount; ++i) {
        if (key.size() == NameLen_[i] && std::equal(key.begin(), key.end(), Fields[i].Name.begin()))
            return &Fields[i];
    }
    return nullptr;
}

TFieldDesc* TDbfTable::CheckField(std::string_view Name, char Type) {
    TFieldDesc* f = FieldByName(Name);
    if (f == nullptr) {
        Raise(dbeNoField, whFieldAccess, "no field \"" + std::string(Name) + "\"");
    } else if (f->FieldType != Type) {
        const char* kind = Type == 'N' ? "numeric" : Type == 'D' ? "date" : "logical";
        Raise(dbeFieldType, whFieldAccess,
              "no " + std::string(kind) + " field \"" + std::string(Name) + "\"");
    }
    return f;
}

// The descriptor of field N (from 1), which becomes CurField; null when out of range.
TFieldDesc* TDbfTable::FieldNo(int N) {
    if (N < 1 || N > FieldCount) return nullptr;
    CurField = &Fields[N - 1];
    return CurField;
}

void TDbfTable::Store(TFieldDesc& F, std::string_view S) {
    const std::string text = LeftAligned(F.FieldType)
                                 ? PadRight(S, F.Length)
                                 : PadLeft(S, static_cast<std::int16_t>(F.Length));
    std::copy_n(text.data(), F.Length, F.Data);
}

std::string TDbfTable::DisplayText(const TFieldDesc& F) {
    const std::string_view raw = Raw(F);
    switch (F.FieldType) {
    case 'D': {
        const std::int32_t day = StrToDay(TrimRight(raw));
        if (day > 0) return DateText(day);
        return Century ? "00/00/0000" : "00/00/00";
    }
    case 'L':
        return StrToLogical(TrimRight(raw)) ? "T" : "F";
    case 'M':
        return TrimLeft(TrimRight(raw)) > "0" ? "---MEMO---" : "---memo---";
    case 'N':
    case 'F':
        return TrimLeft(TrimRight(raw));
    default:
        return TrimRight(raw);
    }
}

void TDbfTable::BlankRecord() {
    if (RecBuf) std::fill_n(RecBuf.get(), RecordLen, ' ');
}

std::int32_t TDbfTable::GetDate(std::string_view Name) {
    CurField = CheckField(Name, 'D');
    return CurField ? StrToDay(Raw(*CurField)) : 0;
}

std::int32_t TDbfTable::GetDateNo(int N) {
    const TFieldDesc* f = FieldNo(N);
    return f ? StrToDay(Raw(*f)) : 0;
}

void TDbfTable::PutDate(std::string_view Name, std::int32_t Day) {
    CurField = CheckField(Name, 'D');
    if (CurField) Store(*CurField, DayToDbfText(Day));
}

void TDbfTable::PutDateNo(int N, std::int32_t Day) {
    if (TFieldDesc* f = FieldNo(N)) Store(*f, DayToDbfText(Day));
}

std::string TDbfTable::GetString(std::string_view Name) {
    CurField = FieldByName(Name);
    return CurField ? std::string(Raw(*CurField)) : std::string();
}

std::string TDbfTable::GetStringNo(int N) {
    const TFieldDesc* f = FieldNo(N);
    return f ? std::string(Raw(*f)) : std::string();
}

void TDbfTable::PutString(std::string_view Name, std::string_view S) {
    CurField = FieldByName(Name);
    if (CurField) Store(*CurField, S);
}

void TDbfTable::PutStringNo(int N, std::string_view S) {
    if (TFieldDesc* f = FieldNo(N)) Store(*f, S);
}

std::uint16_t TDbfTable::FieldDecimals(int N) {
    const TFieldDesc* f = FieldNo(N);
    return f ? f->Decimals : 0;
}

std::uint16_t TDbfTable::FieldLength(int N) {
    const TFieldDesc* f = FieldNo(N);
    return f ? f->Length : 0;
}

std::string TDbfTable::FieldName(int N) {
    const TFieldDesc* f = FieldNo(N);
    return f ? AsciizToStr(f->Name.data(), ShownNameBytes) : std::string();
}

char TDbfTable::FieldType(int N) {
    const TFieldDesc* f = FieldNo(N);
    return f ? f->FieldType : '\0';
}

bool TDbfTable::GetLogical(std::string_view Name) {
    CurField = CheckField(Name, 'L');
    return CurField && StrToLogical(Raw(*CurField));
}

bool TDbfTable::GetLogicalNo(int N) {
    const TFieldDesc* f = FieldNo(N);
    return f && StrToLogical(Raw(*f));
}

void TDbfTable::PutLogical(std::string_view Name, bool Value) {
    CurField = CheckField(Name, 'L');
    if (CurField) Store(*CurField, LogicalToStr(Value));
}

void TDbfTable::PutLogicalNo(int N, bool Value) {
    if (TFieldDesc* f = FieldNo(N)) Store(*f, LogicalToStr(Value));
}

double TDbfTable::GetNumber(std::string_view Name) {
    CurField = CheckField(Name, 'N');
    return CurField ? StrToReal(Raw(*CurField)) : 0.0;
}

double TDbfTable::GetNumberNo(int N) {
    const TFieldDesc* f = FieldNo(N);
    return f ? StrToReal(Raw(*f)) : 0.0;
}

void TDbfTable::PutNumber(std::string_view Name, double Value) {
    CurField = CheckField(Name, 'N');
    if (CurField) {
        Store(*CurField, NumToStr(Value, CurField->Length, CurField->Decimals));
    }
}

void TDbfTable::PutNumberNo(int N, double Value) {
    if (TFieldDesc* f = FieldNo(N)) Store(*f, NumToStr(Value, f->Length, f->Decimals));
}

std::string TDbfTable::GetText(std::string_view Name) {
    CurField = FieldByName(Name);
    return CurField ? DisplayText(*CurField) : std::string();
}

std::string TDbfTable::GetTextNo(int N) {
    const TFieldDesc* f = FieldNo(N);
    return f ? DisplayText(*f) : std::string();
}

// A date is stored in its YYYYMMDD form, whichever picture it was given in.
void TDbfTable::StoreText(TFieldDesc& F, std::string_view S) {
    if (F.FieldType == 'D') {
        Store(F, DayToDbfText(TextToDay(S)));
    } else {
        Store(F, S);
    }
}

void TDbfTable::PutText(std::string_view Name, std::string_view S) {
    CurField = FieldByName(Name);
    if (CurField) StoreText(*CurField, S);
}

void TDbfTable::PutTextNo(int N, std::string_view S) {
    if (TFieldDesc* f = FieldNo(N)) StoreText(*f, S);
}

} // namespace merk
