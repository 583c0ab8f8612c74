// Test helper: fresh temporary directories.
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <system_error>

namespace merk::test {

namespace {

// Lets mkdtemp fill in the X's of the pattern in place; on failure the test is marked failed and
// the path stays empty, which the destructor skips.
std::filesystem::path MakeTempDir(std::string_view prefix) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "no temporary directory " << pattern;
        return {};
    }
    return pattern;
}

} // namespace

TTempDir::TTempDir(std::string_view prefix) : Path(MakeTempDir(prefix)) {}

TTempDir::~TTempDir() {
    // Takes a removal error that would otherwise be thrown from the destructor.
    std::error_code ec;
    if (!Path.empty()) std::filesystem::remove_all(Path, ec);
}

} // namespace merk::test
