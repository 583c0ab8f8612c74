// The steps the end-to-end tests of the full-screen program share: the program started in a
// directory of the test's own, and the way from the start to the extraction dialog.
#pragma once

#include "pty_harness.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace merk::test {

class TAppTest : public ::testing::Test {
  protected:
    // `prefix`: of the test's directory, short, so that the created file's path fits on its
    // row of the dialog.
    explicit TAppTest(const char* prefix) : Tmp(prefix) {}

    // The program in the test's directory.
    std::unique_ptr<TPtyProgram> Start(TPtyOptions options = {}) {
        options.WorkDir = Dir.string();
        auto p = std::make_unique<TPtyProgram>(MERKEXT_PATH, std::vector<std::string>{}, options);
        EXPECT_TRUE(p->Started());
        return p;
    }
    // Past the Info dialog, which opens by itself.
    static void CloseInfo(TPtyProgram& p) {
        ASSERT_TRUE(p.WaitForText("Merkato Extracter v2.20"));
        p.Send(keys::kEsc);
        ASSERT_TRUE(p.WaitForNoText("Merkato Extracter v2.20"));
    }
    // Past the Info dialog to the file dialog of Merkato tables.
    static void OpenMerkatoFileDialog(TPtyProgram& p) {
        ASSERT_NO_FATAL_FAILURE(CloseInfo(p));
        p.Send(keys::Alt('e'));
        ASSERT_TRUE(p.WaitForText("Merkato Database"));
        p.Send(keys::kEnter);
        ASSERT_TRUE(p.WaitForText("Select Merkato-Database to Extract"));
    }
    // Takes DBF001.DBF in the open file dialog: the extraction dialog is then on the screen.
    static void ChooseTable(TPtyProgram& p) {
        ASSERT_TRUE(p.WaitForText("DBF001.DBF")) << p.Screen();
        p.Send(keys::kTab); // into the list, whose focused entry goes into the name line
        ASSERT_TRUE(p.WaitForSync());
        p.Send(keys::kEnter);
        ASSERT_TRUE(p.WaitForText("Merkato-Database Extracter")) << p.Screen();
    }

    merk::test::TTempDir Tmp;
    const std::filesystem::path Dir = Tmp.Path;
};

} // namespace merk::test
