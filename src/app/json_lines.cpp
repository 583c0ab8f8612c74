// JSON Lines objects: texts that are no UTF-8 with their bytes beside them, one line each.
#include "app/json_lines.h"

#include "platform/utf8.h"

#include <cstdint>

namespace merk {

TJson JsonObject(std::string_view type) {
    TJson object = TJson::object();
    object["schema"] = kJsonSchema;
    object["type"] = type;
    return object;
}

void PutText(TJson& object, const std::string& key, std::string_view text) {
    std::string valid;
    bool whole = true;
    for (std::size_t i = 0; i < text.size();) {
        const TUtf8Char ch = Utf8CharAt(text, i);
        if (ch.Valid()) {
            valid.append(text.substr(i, ch.Length));
        } else {
            valid += "\xEF\xBF\xBD"; // U+FFFD
            whole = false;
        }
        i += ch.Length;
    }
    object[key] = valid;
    if (whole) return;
    constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(text.size() * 2);
    for (const char c : text) {
        const auto byte = static_cast<std::uint8_t>(c);
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xF];
    }
    object[key + "_hex"] = hex;
}

std::string JsonLine(const TJson& object) {
    // Every text went through PutText, so nothing is replaced here; DEL, which JSON leaves
    // as it is, is written as its escape (it stands only inside strings).
    const std::string dumped = object.dump(-1, ' ', false, TJson::error_handler_t::replace);
    std::string line;
    line.reserve(dumped.size() + 1);
    for (const char c : dumped) {
        if (c == '\x7F')
            line += "\\u007f";
        else
            line += c;
    }
    line += '\n';
    return line;
}

} // namespace merk
