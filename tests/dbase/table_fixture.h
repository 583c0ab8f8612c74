// Test helpers of the table tests: a scratch directory, recorded errors, a lock peer process.
#pragma once

#include "dbase/disk_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace merk::test {

// A fresh directory under /tmp, removed with everything in it.
class TScratchDir {
  public:
    TScratchDir();
    ~TScratchDir();
    TScratchDir(const TScratchDir&) = delete;
    TScratchDir& operator=(const TScratchDir&) = delete;

    std::string Path(const std::string& name) const { return Dir_ + "/" + name; }
    const std::string& Dir() const { return Dir_; }

  private:
    std::string Dir_;
};

std::vector<std::uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Errors a file reported, as (Code, Where); the route returns, as a derived handler may.
using TErrorList = std::vector<std::pair<int, int>>;
extern TErrorList gErrors;
void RecordError(TDiskFile& File, std::uint16_t Code, std::uint16_t Where);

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
