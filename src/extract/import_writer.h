// The import text file: its name beside the current directory and its line forms.
#pragma once

#include "platform/text_file.h"

#include <string>
#include <string_view>

namespace merk {

// The parts of a table's path: the directory with its trailing "/", the base name and the
// extension with its dot (each may be empty).
struct TTablePath {
    std::string Dir;
    std::string Name;
    std::string Ext;
};
TTablePath SplitTablePath(std::string_view path);

// The full path of the import text file for a table: its base name + ".CVT", in the current
// directory.
std::string ImportFilePath(const TTablePath& table);

// Writes the import text file line by line, each ended by CR LF. The file appears under its
// name only when Close has run (see TTextFile::RewriteAtomic).
class TImportWriter {
public:
    explicit TImportWriter(const std::string& path);

    // A line as it stands (raw field text, a memo line, a flag line).
    void Line(std::string_view text);
    // A literal joined with a value as one text, cut after its 255th character.
    void Joined(std::string_view literal, std::string_view value);
    // As Joined, only when the value has at least one character.
    void JoinedIfNotEmpty(std::string_view literal, std::string_view value);
    // A tag with a numeric value written in parts: never cut.
    void InParts(std::string_view literal, std::string_view value);

    void Close() { File_.Close(); }

private:
    TTextFile File_;
    std::string Scratch_;
};

// Num(F; w, d): the numeric field F of the current record as NumToStr with width w and d
// decimals, without its leading blanks.
std::string NumText(double value, int width, int decimals);
double FieldNum(const char* field);
std::string FieldNumText(const char* field, int width, int decimals);
// Raw(F) and RTrim(F).
std::string FieldRaw(const char* field);
std::string FieldRTrim(const char* field);

} // namespace merk
