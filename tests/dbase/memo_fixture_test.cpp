// The real dBASE III table and its memo file: every memo reads, and two equal their records'
// listed texts.
#include "dbase/memo_file.h"
#include "run_outcome.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace merk {
namespace {

const std::filesystem::path kFixtureDir = MERK_REAL_FIXTURES;

std::string FileText(const std::filesystem::path& path) {
    return test::ReadFile(path);
}

unsigned Le16At(const std::string& bytes, std::size_t at) {
    return unsigned(std::uint8_t(bytes[at])) | unsigned(std::uint8_t(bytes[at + 1])) << 8;
}

// The memo block number of every record, read from the table's fixed layout: header length
// at 8, record length at 10, 32-byte field descriptors (name, type at 11, length at 16) up
// to the byte 0x0D, the deletion flag before the first field.
std::vector<std::int32_t> MemoBlocks(const std::string& dbf, const std::string& field) {
    const unsigned headerLen = Le16At(dbf, 8);
    const unsigned recordLen = Le16At(dbf, 10);
    std::size_t offset = 1;
    std::size_t length = 0;
    for (std::size_t d = 32; d < headerLen && dbf[d] != '\x0D'; d += 32) {
        const std::string name = dbf.substr(d, 11).c_str();
        if (name == field) {
            length = std::uint8_t(dbf[d + 16]);
            break;
        }
        offset += std::uint8_t(dbf[d + 16]);
    }
    std::vector<std::int32_t> blocks;
    if (length == 0) return blocks;
    for (std::size_t r = headerLen; r + recordLen <= dbf.size(); r += recordLen) {
        blocks.push_back(std::stoi(dbf.substr(r + offset, length)));
    }
    return blocks;
}

// Item `index` of a record file, a YAML list of scalars, where that item is a double-quoted
// scalar: escapes resolved, a line break with the indentation around it read as one blank.
std::string QuotedItem(const std::string& yml, int index) {
    std::size_t at = 0;
    for (int item = -1; item < index;) {
        const std::size_t eol = yml.find('\n', at);
        const std::size_t text = yml.find_first_not_of(' ', at);
        if (text != std::string::npos && yml.compare(text, 2, "- ") == 0 && ++item == index) {
            at = text;
            break;
        }
        if (eol == std::string::npos) return {};
        at = eol + 1;
    }
    at = yml.find('"', at);
    if (at == std::string::npos) return {};
    std::string out;
    for (std::size_t i = at + 1; i < yml.size(); ++i) {
        const char c = yml[i];
        if (c == '"') return out;
        if (c == '\n') {
            while (!out.empty() && out.back() == ' ')
                out.pop_back();
            while (i + 1 < yml.size() && yml[i + 1] == ' ')
                ++i;
            out += ' ';
        } else if (c == '\\' && i + 1 < yml.size()) {
            const char e = yml[++i];
            out += e == 'r' ? '\r' : e == 'n' ? '\n' : e == 't' ? '\t' : e;
        } else {
            out += c;
        }
    }
    return {};
}

// The memo's text again: wrapped lines joined as they were, hard line ends as CR LF.
std::string JoinedText(TMemoFile& memo) {
    std::string text;
    for (std::int16_t i = 0; i < memo.LineCount(); ++i) {
        text += memo.GetLine(i);
        if (memo.LineTag == kHardLineEnd && i + 1 < memo.LineCount()) text += "\r\n";
    }
    return text;
}

class RealMemoFile : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(kFixtureDir / "dbase_83.dbt")) {
            FAIL() << "no real fixtures at " << kFixtureDir;
        }
        Blocks = MemoBlocks(FileText(kFixtureDir / "dbase_83.dbf"), "DESC");
        ASSERT_EQ(Blocks.size(), 67u);
        Memo = std::make_unique<TMemoFile>((kFixtureDir / "dbase_83").string(), 0x83);
        Memo->OpenMemo();
    }

    std::vector<std::int32_t> Blocks;
    std::unique_ptr<TMemoFile> Memo;
};

TEST_F(RealMemoFile, RecordsOneAndTenGiveTheirListedTexts) {
    for (const int record : {0, 9}) {
        const std::string yml =
            FileText(kFixtureDir / ("dbase_83_record_" + std::to_string(record) + ".yml"));
        const std::string expected = QuotedItem(yml, 11);
        ASSERT_GT(expected.size(), 100u) << record;
        Memo->ReadMemo(Blocks[std::size_t(record)]);
        EXPECT_EQ(JoinedText(*Memo), expected) << "record " << record + 1;
        for (std::int16_t i = 0; i < Memo->LineCount(); ++i) {
            EXPECT_LE(Memo->GetLine(i).size(), kDefaultMemoWidth + 1u);
        }
    }
}

// Every memo reads without error and gives back the bytes before its end mark; the last
// one ends in the partial last block of the file.
TEST_F(RealMemoFile, EveryMemoReadsWhole) {
    const std::string dbt = FileText(kFixtureDir / "dbase_83.dbt");
    ASSERT_NE(dbt.size() % kMemoBlockSize, 0u);
    for (const std::int32_t block : Blocks) {
        EXPECT_EQ(test::RunErrorOf([&] { Memo->ReadMemo(block); }), 0) << "block " << block;
        const std::size_t start = std::size_t(block) * kMemoBlockSize;
        const std::string raw = dbt.substr(start, dbt.find('\x1A', start) - start);
        EXPECT_GT(Memo->LineCount(), 0) << "block " << block;
        EXPECT_EQ(JoinedText(*Memo), raw) << "block " << block;
    }
    EXPECT_EQ(Blocks.back(), std::int32_t(dbt.size() / kMemoBlockSize));
}

} // namespace
} // namespace merk
