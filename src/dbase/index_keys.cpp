// Key expressions, key values, key refresh and seeks of TIndexedTable.
#include "dbase/indexed_table.h"

#include "dbase/text_utils.h"

namespace merk {

namespace {

constexpr std::size_t kMaxKeyValue = 255;

// Length of the wrapper in front of a field name ("STR(", "DTOC(", "DTOS("), or 0.
std::size_t WrapperLength(std::string_view term) {
    if (term.starts_with("STR(")) return 4;
    if (term.starts_with("DTOC(") || term.starts_with("DTOS(")) return 5;
    return 0;
}

} // namespace

void TIndexedTable::CompileKey(const std::string& expr, TKeyDesc& desc) {
    desc = TKeyDesc{};
    std::string rest = expr;
    int term = 0;
    while (!rest.empty() && term < kMaxKeyFields && desc.KeyType == 'C') {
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
            desc.KeyType = f->FieldType;
            desc.KeyDecimals = f->Decimals;
        }
        desc.KeyLength = static_cast<std::uint16_t>(desc.KeyLength + f->Length);
        desc.KeyFields[static_cast<std::size_t>(i)] = f->Number;
    }
}

std::string TIndexedTable::KeyValue(const TKeyDesc& desc) {
    std::string key;
    for (std::uint16_t field : desc.KeyFields) {
        if (field == 0 || key.size() >= kMaxKeyValue) break;
        key += GetStringNo(field);
    }
    if (key.size() > kMaxKeyValue) key.resize(kMaxKeyValue);
    return key;
}

void UpdateIndexKey(std::int32_t recNo, const TKeyDesc& desc, bool isNew, TIndex& index) {
    index.UpdateKey(recNo, index.Owner.KeyValue(desc), isNew);
}

namespace {

// Seek and SeekNearest: the record of `key` through the current index; when it is missing,
// the entry where the search stopped (`nearest`, unless the index ran off its end), else the
// last record with Eof set.
bool SeekKey(TIndexedTable& t, const std::string& key, bool nearest) {
    if (!t.CurrentIndex) {
        t.Found = false;
        return t.Found;
    }
    const std::int32_t r = t.CurrentIndex->Find(key);
    t.Found = r > 0;
    const std::int32_t target = t.Found                           ? r
                                : nearest && !t.CurrentIndex->Eof ? t.CurrentIndex->Move(mvFound)
                                                                  : 0;
    if (target > 0) {
        t.GoTo(target);
    } else {
        t.GoTo(mvLast);
        t.Eof = true;
    }
    return t.Found;
}

} // namespace

bool TIndexedTable::Seek(const std::string& key) {
    return SeekKey(*this, key, false);
}

bool TIndexedTable::SeekNearest(const std::string& key) {
    return SeekKey(*this, key, true);
}

} // namespace merk
