// Key expressions, key values, key refresh and seeks of TIndexedTable.
#include "dbase/indexed_table.h"

#include "dbase/text_utils.h"

namespace merk {

namespace {

constexpr std::size_t MaxKeyValue = 255;

// Length of the wrapper in front of a field name ("STR(", "DTOC(", "DTOS("), or 0.
std::size_t WrapperLength(std::string_view Term) {
    if (Term.starts_with("STR(")) return 4;
    if (Term.starts_with("DTOC(") || Term.starts_with("DTOS(")) return 5;
    return 0;
}

} // namespace

void TIndexedTable::CompileKey(const std::string& Expr, TKeyDesc& Desc) {
    Desc = TKeyDesc{};
    std::string rest = Expr;
    int term = 0;
    while (!rest.empty() && term < MaxKeyFields && Desc.KeyType == 'C') {
        const std::size_t plus = rest.find('+');
        std::string name = UpperStr(TrimLeft(TrimRight(rest.substr(0, plus))));
        rest = plus == std::string::npos ? std::string() : TrimLeft(rest.substr(plus + 1));
        const int i = term++;
        if (name.empty()) continue;
        const std::size_t wrapper = WrapperLength(name);
        if (wrapper > 0) {
            name.erase(0, wrapper);
            if (const std::size_t close = name.find(')'); close != std::string::npos)
                name.resize(close);
        }
        const TFieldDesc* f = FieldByName(name);
        if (!f) {
            Error(dbeKeyField, whCompileKey);
            continue;
        }
        // Only an unwrapped first term makes a key of another type than character.
        if (wrapper == 0 && f->FieldType != 'C' && i == 0) {
            Desc.KeyType = f->FieldType;
            Desc.KeyDecimals = f->Decimals;
        }
        Desc.KeyLength = static_cast<std::uint16_t>(Desc.KeyLength + f->Length);
        Desc.KeyFields[static_cast<std::size_t>(i)] = f->Number;
    }
}

std::string TIndexedTable::KeyValue(const TKeyDesc& Desc) {
    std::string key;
    for (std::uint16_t field : Desc.KeyFields) {
        if (field == 0 || key.size() >= MaxKeyValue) break;
        key += GetStringNo(field);
    }
    if (key.size() > MaxKeyValue) key.resize(MaxKeyValue);
    return key;
}

void UpdateIndexKey(std::int32_t RecNo, const TKeyDesc& Desc, bool IsNew, TIndex& Index) {
    Index.UpdateKey(RecNo, Index.Owner.KeyValue(Desc), IsNew);
}

namespace {

// Seek and SeekNearest: the record of `Key` through the current index; when it is missing,
// the entry where the search stopped (`nearest`, unless the index ran off its end), else the
// last record with Eof set.
bool SeekKey(TIndexedTable& T, const std::string& Key, bool nearest) {
    if (!T.CurrentIndex) {
        T.Found = false;
        return T.Found;
    }
    const std::int32_t r = T.CurrentIndex->Find(Key);
    T.Found = r > 0;
    const std::int32_t target =
        T.Found ? r : nearest && !T.CurrentIndex->Eof ? T.CurrentIndex->Move(mvFound) : 0;
    if (target > 0) {
        T.GoTo(target);
    } else {
        T.GoTo(mvLast);
        T.Eof = true;
    }
    return T.Found;
}

} // namespace

bool TIndexedTable::Seek(const std::string& Key) { return SeekKey(*this, Key, false); }

bool TIndexedTable::SeekNearest(const std::string& Key) { return SeekKey(*this, Key, true); }

} // namespace merk
