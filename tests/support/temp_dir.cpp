// Test helper: fresh temporary directories.
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace merk::test {

std::filesystem::path FreshTempDir(std::string_view prefix) {
    namespace fs = std::filesystem;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fs::path dir = fs::temp_directory_path() /
                   (std::string(prefix) + "_" + std::to_string(::getpid()) + "_" +
                    (info != nullptr ? info->name() : "none"));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

} // namespace merk::test
