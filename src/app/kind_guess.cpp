// The kinds a table's fields fit, read from the table's header alone.
#include "app/kind_guess.h"

#include "dbase/dbf_header.h"
#include "extract/import_writer.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"

#include <algorithm>
#include <array>

namespace merk::app {

namespace {

constexpr std::uint8_t kReadMode = 0x40; // read only, others may read and write

// Closes the table however the reading ends.
struct TOpenFile {
    int Handle = -1;
    ~TOpenFile() {
        if (Handle >= 0) DosClose(Handle);
    }
};

} // namespace

namespace {

// Opens the file the conversion opens for the table at `path`: the base name with ".DBF",
// found regardless of case, and parses its first 32 bytes into `header`; false when they
// cannot be read.
bool ReadHeader(const std::string& path, TOpenFile& file, TDbfHeader& header) {
    const TTablePath parts = SplitTablePath(path);
    const std::string base =
        parts.Dir.empty() && parts.Name.empty() ? "./" : parts.Dir + parts.Name;
    if (DosOpen(ResolveDosName(base + ".DBF"), kReadMode, file.Handle) != 0) {
        file.Handle = -1;
        return false;
    }
    std::array<std::uint8_t, kDbfHeaderSize> fixed{};
    std::size_t done = 0;
    if (DosReadAt(file.Handle, 0, fixed.data(), fixed.size(), done) != 0) return false;
    header = ParseDbfHeader(fixed.data(), done);
    return header.Whole;
}

} // namespace

bool TableVersion(const std::string& path, std::uint8_t& version) {
    TOpenFile file;
    TDbfHeader header;
    if (!ReadHeader(path, file, header)) return false;
    version = header.Version;
    return true;
}

bool TableFieldNames(const std::string& path, std::vector<std::string>& names) {
    names.clear();
    TOpenFile file;
    TDbfHeader header;
    if (!ReadHeader(path, file, header)) return false;
    std::size_t done = 0;
    std::vector<std::uint8_t> descriptors(header.DescriptorBytes());
    if (DosReadAt(file.Handle, kDbfHeaderSize, descriptors.data(), descriptors.size(), done) != 0)
        return false;
    ParseDbfDescriptors(header, descriptors.data(), done);
    if (!header.FieldsRead) return false;
    for (const TDbfField& f : header.Fields)
        names.emplace_back(f.NameText());
    return true;
}

std::vector<const TSourceKind*> KindsWithFields(std::span<const std::string> names,
                                                std::span<const TSourceKind> kinds) {
    std::vector<const TSourceKind*> fitting;
    for (const TSourceKind& kind : kinds) {
        if (kind.Fields.empty()) continue; // a kind that says nothing of its fields
        const bool all = std::all_of(kind.Fields.begin(), kind.Fields.end(), [&](auto field) {
            return std::find(names.begin(), names.end(), field) != names.end();
        });
        if (all) fitting.push_back(&kind);
    }
    return fitting;
}

const TSourceKind* OtherKindOfTable(const std::string& path, const TSourceKind& given,
                                    std::span<const TSourceKind> kinds) {
    std::vector<std::string> names;
    if (!TableFieldNames(path, names)) return nullptr;
    const std::vector<const TSourceKind*> fitting = KindsWithFields(names, kinds);
    if (fitting.size() != 1 || fitting.front() == &given) return nullptr;
    return fitting.front();
}

} // namespace merk::app
