// The import text file writer and its value forms.
#include "extract/import_writer.h"

#include "dbase/text_utils.h"
#include "dbase/work_area.h"
#include "platform/dos_files.h"
#include "platform/runtime.h"

#include <algorithm>

namespace merk {

namespace {
constexpr std::size_t kMaxJoined = 255;
}

TTablePath SplitTablePath(std::string_view path) {
    TTablePath parts;
    std::size_t slash = path.rfind('/');
    std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    parts.Dir = std::string(path.substr(0, nameStart));
    std::string_view file = path.substr(nameStart);
    std::size_t dot = file.rfind('.');
    if (dot == std::string_view::npos || dot == 0) dot = file.size();
    parts.Name = std::string(file.substr(0, dot));
    parts.Ext = std::string(file.substr(dot));
    return parts;
}

std::string ImportFilePath(const TTablePath& table) {
    std::string dir;
    if (std::uint16_t code = DosGetDir(dir)) RunError(code);
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir + table.Name + ".CVT";
}

TImportWriter::TImportWriter(const std::string& path) { File_.RewriteAtomic(path); }

void TImportWriter::Line(std::string_view text) { File_.WriteLn(text); }

void TImportWriter::Joined(std::string_view literal, std::string_view value) {
    Scratch_.assign(literal);
    Scratch_.append(value);
    if (Scratch_.size() > kMaxJoined) Scratch_.resize(kMaxJoined);
    File_.WriteLn(Scratch_);
}

void TImportWriter::JoinedIfNotEmpty(std::string_view literal, std::string_view value) {
    if (!value.empty()) Joined(literal, value);
}

void TImportWriter::InParts(std::string_view literal, std::string_view value) {
    File_.Write(literal);
    File_.WriteLn(value);
}

std::string NumText(double value, int width, int decimals) {
    return TrimLeft(NumToStr(value, static_cast<std::int16_t>(width),
                             static_cast<std::int16_t>(decimals)));
}

double FieldNum(const char* field) { return AreaFieldNumber(field); }

std::string FieldNumText(const char* field, int width, int decimals) {
    return NumText(AreaFieldNumber(field), width, decimals);
}

std::string FieldRaw(const char* field) { return AreaFieldString(field); }

std::string FieldRTrim(const char* field) { return TrimRight(AreaFieldString(field)); }

} // namespace merk
