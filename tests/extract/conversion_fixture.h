// Test fixture of the conversion tests: the table layers set up, no progress shown, and a
// directory of its own whose "out" is current while the test runs.
#pragma once

#include "dbase/disk_file.h"
#include "dbase/work_area.h"
#include "extract/progress.h"
#include "extract/table_walk.h"
#include "platform/dos_files.h"
#include "platform/runtime.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace merk::test {

class TConversionTest : public ::testing::Test {
  protected:
    explicit TConversionTest(const char* prefix) : tmp_(prefix) {}

    void SetUp() override {
        ResetRuntime();
        InitDiskFiles();
        InitWorkAreas();
        SetProgressSink(&quiet_);
        std::filesystem::create_directories(root_ / "out");
        DosGetDir(savedDir_);
        DosChDir((root_ / "out").string());
    }
    void TearDown() override {
        AreaCloseAll();
        DosChDir(savedDir_);
        SetProgressSink(nullptr);
        SetConversionJobs(0);
        ResetRuntime();
    }

    class TQuiet : public TProgressSink {
      public:
        void Start(std::int32_t) override {}
        void Counter(std::int32_t) override {}
    } quiet_;
    TTempDir tmp_;
    const std::filesystem::path root_ = tmp_.Path;
    std::string savedDir_;
};

} // namespace merk::test
