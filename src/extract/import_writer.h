// The import text file: its name beside the current directory and its line forms.
#pragma once

#include "dbase/text_utils.h"
#include "platform/text_buffer.h"

#include <array>
#include <cmath>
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

// The full path of the import text file of a table whose base name is `baseName` (each mode
// gives it by its rule): the name + ".CVT", in the output directory, else in the current
// directory. Both modes name their output files here.
std::string ImportFilePath(std::string_view baseName);
// The directory import text files are written into from now on (the command line's -o);
// relative names are taken against the current directory of each call. Empty: the current
// directory.
void SetImportFileDir(std::string dir);

// Ends the conversion with run-time error 205 for a number that is not finite: every number
// written into an import text file passes here, so INF and NAN never reach one.
[[noreturn]] void NumberNotFinite(double value);

// Num(F; w, d): a number as NumToStr with width w and d decimals, without its leading
// blanks. The width only adds those blanks, so it is not asked for. A number that is not
// finite fails at once; the text is made when it is first asked for, which a writer that
// keeps no text never does.
class TNumText {
  public:
    TNumText(double value, int decimals)
        : Value_(value), Decimals_(static_cast<std::int16_t>(decimals)) {
        if (!std::isfinite(value)) NumberNotFinite(value);
    }
    std::string_view View() const {
        if (Length_ == 0) Length_ = NumToChars(Value_, Decimals_, Text_.data());
        return {Text_.data(), Length_};
    }
    operator std::string_view() const { return View(); }

  private:
    double Value_;
    std::int16_t Decimals_;
    // The text once made: never empty then.
    mutable std::array<char, kMaxNumChars> Text_;
    mutable std::size_t Length_ = 0;
};

// Writes the lines of the import text file, each ended by CR LF, into `out`: the file itself
// (a TTextFile) or a buffer of record blocks handed to it later; or, for the check of a
// table, nowhere (`keepsText` false): it then makes no text at all, the numbers' included,
// and a memo is read but not wrapped (TMemoLineSink::WantsLines). Making text cannot fail, so
// the check still meets every problem a conversion meets.
class TImportWriter {
  public:
    explicit TImportWriter(TTextBuffer& out, bool keepsText = true)
        : Out_(out), KeepsText_(keepsText) {}

    bool KeepsText() const { return KeepsText_; }

    // A line as it stands (raw field text, a memo line, a flag line).
    void Line(std::string_view text) {
        if (KeepsText_) Out_.WriteLn(text);
    }
    void Line(const TNumText& number) {
        if (KeepsText_) Out_.WriteLn(number.View());
    }
    // A literal joined with a value as one text, cut after its 255th character.
    void Joined(std::string_view literal, std::string_view value) {
        if (!KeepsText_) return;
        if (literal.size() + value.size() > kMaxJoined) return JoinedCut(literal, value);
        Out_.WriteLn(literal, value);
    }
    void Joined(std::string_view literal, const TNumText& number) {
        if (KeepsText_) Joined(literal, number.View());
    }
    // As Joined, only when the value has at least one character.
    void JoinedIfNotEmpty(std::string_view literal, std::string_view value) {
        if (!value.empty()) Joined(literal, value);
    }
    // A tag with a numeric value written in parts: never cut.
    void InParts(std::string_view literal, const TNumText& number) {
        if (KeepsText_) Out_.WriteLn(literal, number.View());
    }
    // InParts with the literal "@" + name + "=".
    void TagInParts(std::string_view name, const TNumText& number) {
        if (!KeepsText_) return;
        Out_.Write("@");
        Out_.Write(name);
        Out_.Write("=");
        Out_.WriteLn(number.View());
    }

  private:
    static constexpr std::size_t kMaxJoined = 255;
    void JoinedCut(std::string_view literal, std::string_view value);

    TTextBuffer& Out_;
    const bool KeepsText_;
};

// The text without its trailing blanks (RTrim of a field).
std::string_view RTrimBlanks(std::string_view text);

} // namespace merk
