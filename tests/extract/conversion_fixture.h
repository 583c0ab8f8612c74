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

// Sizes that let helpers run on tables of a few dozen records: batches of 8 records or 4 KiB,
// ranges of 2 records and more read in parts of 1 KiB, memos over 2 KiB written from the table.
inline TWalkSizes SmallSizes() {
    TWalkSizes sizes;
    sizes.BatchRecords = 8;
    sizes.BatchBytes = 4096;
    sizes.KeptMemoLimit = 2048;
    sizes.RunRecords = 4;
    sizes.ProbeRecords = 4;
    sizes.MinRangeRecords = 2;
    sizes.PartBytes = 1024;
    sizes.RangeOutput = 4096;
    return sizes;
}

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
        SetWalkSizes({});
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
