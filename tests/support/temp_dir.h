// Test helper: a fresh temporary directory of the running test, unique per process.
#pragma once

#include <filesystem>
#include <string_view>

namespace merk::test {

// Creates (emptied) TMPDIR/<prefix>_<pid>_<test name>; tests of several processes running at
// once never share one.
std::filesystem::path FreshTempDir(std::string_view prefix);

} // namespace merk::test
