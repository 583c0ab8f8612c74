// Test helper: a fresh temporary directory, removed with everything in it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace merk::test {

// A directory of its own under the system's temporary directory (TMPDIR, else /tmp), made
// with mkdtemp so that tests of several processes running at once never share one. Keep
// `prefix` short where a path is shown on a screen row.
class TTempDir {
  public:
    explicit TTempDir(std::string_view prefix = "merk");
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    // The path of `name` inside the directory.
    std::string operator/(std::string_view name) const { return (Path / name).string(); }

    const std::filesystem::path Path;
};

} // namespace merk::test
