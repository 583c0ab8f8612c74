// Which kind of table a table looks like by its fields: a table converted as the wrong kind
// lacks a field of that kind, and when it has every field of another kind the user can be
// told which option to use.
#pragma once

#include "app/source_kinds.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace merk::app {

// The names of the fields of the table at `path` (the .DBF file as the conversion opens it,
// found regardless of case), as its header stores them; false when the file or its field
// descriptors cannot be read.
bool TableFieldNames(const std::string& path, std::vector<std::string>& names);
// The version byte of the table at `path`, found as above; false when it cannot be read.
bool TableVersion(const std::string& path, std::uint8_t& version);

// The kinds among `kinds` all of whose fields are among `names` (compared as stored, as the
// conversions look fields up), in the order of `kinds`.
std::vector<const TSourceKind*> KindsWithFields(std::span<const std::string> names,
                                                std::span<const TSourceKind> kinds = SourceKinds());

// The one kind other than `given` whose fields the table at `path` has; null when there is
// none, more than one, when the table has the fields of `given` as well, or when its fields
// cannot be read.
const TSourceKind* OtherKindOfTable(const std::string& path, const TSourceKind& given,
                                    std::span<const TSourceKind> kinds = SourceKinds());

} // namespace merk::app
