// Directory listing, wildcard matching and input interpretation for the file dialog.
#include "dialogs/file_list_model.h"

#include "platform/ascii.h"
#include "platform/dos_names.h"

#include <algorithm>

namespace merk::ui {

namespace {

// Fills the file dialog's list from a directory and decides what a typed name asks for.
// TFileListModel::Read sorts the matching files and the sub-directories separately and joins them,
// with ".." at the end. InterpretFileInput keeps no state: it makes the input absolute with
// ExpandPath, splits it with ParentDir and then asks the disk. Its tests run in a fixed order and
// the first that fits decides the kind of the result.
std::string Join(std::string_view dir, std::string_view name) {
    std::string path(dir);
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return path;
}

bool IsDirectory(const std::string& path) {
    merk::TDirEntry e;
    return merk::StatPath(path, e) == 0 && e.Directory;
}

// The extension of `mask` when it is a fixed one ("DBF" of "DBF???.DBF"), else empty.
std::string FixedExtension(std::string_view mask) {
    const auto dot = mask.rfind('.');
    // Both "*.*" and a mask without a dot end up empty here, so nothing is added to a typed name
    // while they are listed.
    if (dot == std::string_view::npos) return {};
    const std::string_view ext = mask.substr(dot + 1);
    if (ext.empty() || HasWildcards(ext)) return {};
    return std::string(ext);
}

// The entry named exactly `name`, else the first (by bytes) of those named so in another case.
const merk::TDirEntry* FindNoCase(const std::vector<merk::TDirEntry>& entries,
                                  std::string_view name) {
    const merk::TDirEntry* best = nullptr;
    for (const merk::TDirEntry& e : entries) {
        // An exact match ends the search; another spelling is remembered and replaced by a smaller
        // one. For "readme" among "Readme" and "README" the result is "README", as 'E' sorts
        // before 'e'.
        if (e.Name == name) return &e;
        if (EqualNoCase(e.Name, name) && (best == nullptr || e.Name < best->Name)) best = &e;
    }
    return best;
}

} // namespace

bool NameLess(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char x = AsciiUpper(a[i]), y = AsciiUpper(b[i]);
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    // A name that begins the other one sorts first. The byte comparison below is reached just by
    // names that differ in case, which gives them a fixed order too.
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

std::string ExpandPath(std::string_view dir, std::string_view name) {
    std::string full = (!name.empty() && name.front() == '/') ? std::string(name) : Join(dir, name);
    // The parts are views into `full`, which therefore has to stay unchanged until `out` is built.
    std::vector<std::string_view> parts;
    std::string_view rest = full;
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // At the root ".." has nothing to remove and is dropped: "/a/../../b" becomes "/b".
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    for (std::string_view p : parts) {
        out += '/';
        out += p;
    }
    return out.empty() ? "/" : out;
}

std::string ParentDir(std::string_view path) {
    const auto slash = path.rfind('/');
    // The root keeps its separator: "/data/X.DBF" gives "/data", but "/data" gives "/".
    if (slash == std::string_view::npos || slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

int TFileListModel::Read(const std::string& dir, const std::string& mask) {
    Dir_ = dir;
    Mask_ = mask;
    Items_.clear();
    std::vector<merk::TDirEntry> entries;
    if (const int err = merk::ListDirectory(dir, entries); err != 0) return err;
    const bool showHidden = !mask.empty() && mask.front() == '.';
    std::vector<merk::TDirEntry> dirs;
    for (merk::TDirEntry& e : entries) {
        // The mask applies to files alone, so one can still walk through the directories while
        // "*.DBF" is listed.
        if (e.Directory) {
            if (e.Name.front() != '.') dirs.push_back(std::move(e));
        } else if ((showHidden || e.Name.front() != '.') && DosMatch(mask, e.Name)) {
            Items_.push_back(std::move(e));
        }
    }
    const auto byName = [](const merk::TDirEntry& a, const merk::TDirEntry& b) {
        return NameLess(a.Name, b.Name);
    };
    std::sort(Items_.begin(), Items_.end(), byName);
    std::sort(dirs.begin(), dirs.end(), byName);
    for (merk::TDirEntry& d : dirs)
        Items_.push_back(std::move(d));
    if (dir != "/") {
        // Made by hand, since the loop above drops directory names that begin with a dot.
        merk::TDirEntry up;
        up.Name = "..";
        up.Directory = true;
        Items_.push_back(std::move(up));
    }
    return 0;
}

int TFileListModel::Find(std::string_view name) const {
    for (std::size_t i = 0; i < Items_.size(); ++i)
        if (EqualNoCase(Items_[i].Name, name)) return static_cast<int>(i);
    return -1;
}

TFileInput InterpretFileInput(const std::string& dir, const std::string& mask,
                              std::string_view input) {
    TFileInput result;
    result.Directory = dir;
    result.Mask = mask;
    input = Trim(input);
    if (input.empty()) return result;

    const std::string full = ExpandPath(dir, input);
    if (full == "/") {
        result.Kind = TFileInputKind::ChangeDir;
        result.Directory = full;
        return result;
    }
    const std::string parent = ParentDir(full);
    std::string last = full.substr(full.rfind('/') + 1);
    result.Directory = parent;
    if (!IsDirectory(parent)) {
        result.Kind = TFileInputKind::BadDir;
        return result;
    }
    if (HasWildcards(last)) {
        result.Kind = TFileInputKind::NewMask;
        result.Mask = last;
        return result;
    }
    if (IsDirectory(full)) {
        result.Kind = TFileInputKind::ChangeDir;
        result.Directory = full;
        return result;
    }
    std::vector<merk::TDirEntry> entries;
    merk::ListDirectory(parent, entries);
    // Catches a directory typed in another case, which the test of the path as written can miss.
    if (const merk::TDirEntry* same = FindNoCase(entries, last); same && same->Directory) {
        result.Kind = TFileInputKind::ChangeDir;
        result.Directory = Join(parent, same->Name);
        return result;
    }
    // ExpandPath has removed the trailing separator from `full`, so the typed text is asked for
    // it.
    if (input.back() == '/') {
        // Typed as a directory, but there is none of that name.
        result.Kind = TFileInputKind::BadDir;
        result.Directory = full;
        return result;
    }
    // With the mask "*.DBF", "CUST" becomes "CUST.DBF". This has to come before the search below,
    // which looks for the complete name.
    if (last.find('.') == std::string::npos) {
        if (const std::string ext = FixedExtension(mask); !ext.empty()) last += "." + ext;
    }
    if (const merk::TDirEntry* same = FindNoCase(entries, last); same && !same->Directory)
        last = same->Name;
    result.Kind = TFileInputKind::File;
    result.Path = Join(parent, last);
    return result;
}

} // namespace merk::ui
