// The objects of the command line's JSON Lines output: one object a line, the bytes of a
// table or a file name put in as JSON strings can carry them.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace merk {

// Keys keep the order they were put in, as docs/json.md lists them.
using TJson = nlohmann::ordered_json;

// The version of the objects' layout, in every object's "schema".
constexpr int kJsonSchema = 1;

// A new object of `type`, with "schema" and "type" first.
TJson JsonObject(std::string_view type);

// Sets `key` of `object` to the bytes `text`: the text itself where it is valid UTF-8;
// otherwise each byte that is no UTF-8 becomes U+FFFD and the twin key `key`_hex holds every
// byte of the text in hex, so a script gets the exact name back.
void PutText(TJson& object, const std::string& key, std::string_view text);

// The object as one line with its line end. JSON's own escapes stand for every control
// character, 0x7F too, so the line is one line whatever the texts hold.
std::string JsonLine(const TJson& object);

} // namespace merk
