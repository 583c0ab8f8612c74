// Test helpers: whole files read back.
#include "test_files.h"

#include <fstream>
#include <iterator>

namespace merk::test {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace merk::test
