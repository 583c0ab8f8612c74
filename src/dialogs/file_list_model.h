// The file dialog's model: the sorted list of a directory, and what a
// typed name means (a new mask, another directory, or a file).
#pragma once

#include "platform/dir_list.h"

#include <string>
#include <string_view>
#include <vector>

namespace merk::ui {

// Orders names ignoring the case of ASCII letters; names equal that way by their bytes.
bool NameLess(std::string_view a, std::string_view b);

// `name` made absolute against the absolute directory `dir` ("/" separators), with ".",
// ".." and repeated separators removed lexically; never above "/", no trailing separator.
std::string ExpandPath(std::string_view dir, std::string_view name);

// The part of `path` before its last separator ("/" for an entry of the root).
std::string ParentDir(std::string_view path);

// One directory's entries as the file dialog lists them: the files matching the mask by the
// rule of the file search (DosMatch), sorted,
// then every sub-directory, sorted, then ".." unless the directory is the root. Names
// beginning with a dot are hidden, unless the mask itself begins with one.
class TFileListModel {
  public:
    // Reads `dir` (absolute) with `mask`. Returns 0, or the error number of the failed read;
    // the list is then empty but directory and mask are taken all the same.
    int Read(const std::string& dir, const std::string& mask);

    const std::vector<merk::TDirEntry>& Items() const { return Items_; }
    const std::string& Directory() const { return Dir_; }
    const std::string& Mask() const { return Mask_; }

    // Index of the first entry named `name` (ignoring case), or -1.
    int Find(std::string_view name) const;

  private:
    std::string Dir_ = "/";
    std::string Mask_ = "*.*";
    std::vector<merk::TDirEntry> Items_;
};

// What a name typed into the file dialog asks for.
enum class TFileInputKind {
    Reread,    // nothing typed: read the directory again
    NewMask,   // a wildcard: list `Directory` with `Mask`
    ChangeDir, // an existing directory: list `Directory` with the current mask
    File,      // a file (which need not exist): `Path` is its full path
    BadDir,    // a directory part that does not exist or is not a directory
};

struct TFileInput {
    TFileInputKind Kind = TFileInputKind::Reread;
    std::string Directory;
    std::string Mask;
    std::string Path;
};

// Interprets `input` typed in directory `dir` while `mask` is listed. A file name without an
// extension gets the mask's extension when that has no wildcards; a file name that does not
// exist as written but does exist in another case is given the existing spelling.
TFileInput InterpretFileInput(const std::string& dir, const std::string& mask,
                              std::string_view input);

} // namespace merk::ui
