// Test helpers of the table tests: a scratch directory, recorded errors, a lock peer process.
#pragma once

#include "dbase/disk_file.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace merk::test {

// A fresh temporary directory, removed with everything in it.
class TScratchDir {
  public:
    std::string Path(const std::string& name) const { return Tmp_ / name; }
    std::string Dir() const { return Tmp_.Path.string(); }

  private:
    TTempDir Tmp_{"merk-tables-"};
};

std::vector<std::uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Errors a file reported, as (Code, Where); the route returns, as a derived handler may.
using TErrorList = std::vector<std::pair<int, int>>;
extern TErrorList gErrors;
void RecordError(TDiskFile& file, std::uint16_t code, std::uint16_t where);

// Another process that opens `path` itself (never an inherited descriptor) and locks a
// region of it until the peer is destroyed. Code is the result of its lock call.
class TLockPeer {
  public:
    TLockPeer(const std::string& path, std::int64_t pos, std::int64_t len);
    ~TLockPeer();
    TLockPeer(const TLockPeer&) = delete;
    TLockPeer& operator=(const TLockPeer&) = delete;

    int Code = -1;

  private:
    int Pid_ = -1;
    int Release_ = -1;
};

// The code another process gets for locking the region, opening the file itself.
int LockElsewhere(const std::string& path, std::int64_t pos, std::int64_t len);

} // namespace merk::test
