// The import text file writer and its value forms.
#include "extract/import_writer.h"

#include "dbase/text_utils.h"
#include "platform/dos_files.h"
#include "platform/problem.h"

#include <algorithm>

namespace merk {

namespace {

// The run-time error of a computed number that is not finite.
constexpr int kNotFinite = 205;

} // namespace

// The three parts joined again give the path back. "data/A.B.DBF" splits into "data/", "A.B" and
// ".DBF"; a file name whose only dot comes first, such as ".DBF", is all name with no extension.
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

namespace {

std::string gImportDir;

} // namespace

void SetImportFileDir(std::string dir) {
    gImportDir = std::move(dir);
}

std::string ImportFilePath(std::string_view baseName) {
    std::string dir;
    // Only a directory starting with "/" is used as it stands. With "out" set and "/work" current,
    // the table ITEMS gives "/work/out/ITEMS.CVT".
    if (gImportDir.empty() || gImportDir.front() != '/') {
        if (std::uint16_t code = DosGetDir(dir)) RunError(code);
        if (dir.empty() || dir.back() != '/') dir += '/';
    }
    dir += gImportDir;
    // By now the text cannot be empty: it holds the current directory with its slash, or an
    // absolute setting.
    if (dir.back() != '/') dir += '/';
    return dir + std::string(baseName) + ".CVT";
}

void TImportWriter::JoinedCut(std::string_view literal, std::string_view value) {
    // Cutting the literal first keeps the subtraction below from wrapping under zero. A literal of
    // 10 characters leaves 245 for the value.
    literal = literal.substr(0, std::min(literal.size(), kMaxJoined));
    value = value.substr(0, std::min(value.size(), kMaxJoined - literal.size()));
    Out_.WriteLn(literal, value);
}

// Kept out of line so that the return address taken below lies in the code that called it.
[[gnu::noinline]] void NumberNotFinite(double value) {
    const TErrorContext& context = RunErrorContext();
    TProblem problem;
    problem.Code = kNotFinite;
    problem.File = context.File;
    problem.Record = context.Record;
    // NAN is tested first, since it fails every comparison and would otherwise come out as "-INF".
    problem.What = std::string("computed number is ") +
                   (std::isnan(value) ? "NAN"
                    : value > 0       ? "INF"
                                      : "-INF") +
                   ", not written";
    problem.Addr = ErrorAddrOf(__builtin_return_address(0));
    ReportProblem(problem);
    // A sink that keeps the problem: the number is still not written, and the record ends here.
    problem.Reported = true;
    RaiseProblem(std::move(problem));
}

// Only spaces are dropped, so a trailing tab stays, and a text of nothing but spaces becomes
// empty. The result points into the caller's text.
std::string_view RTrimBlanks(std::string_view text) {
    std::size_t length = text.size();
    while (length > 0 && text[length - 1] == ' ')
        --length;
    return text.substr(0, length);
}

} // namespace merk
