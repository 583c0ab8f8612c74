// Test helpers: whole files read back, and the name a table case prints as.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>

namespace merk::test {

// The bytes of the file at `path`; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

// A case of a table-driven test: derived case structs print as their name, so a failing
// case says which one it was.
struct TNamedCase {
    const char* Name = "";
};

inline std::ostream& operator<<(std::ostream& os, const TNamedCase& c) {
    return os << c.Name;
}

} // namespace merk::test
