// Test helpers of the table tests.
#include "table_fixture.h"

#include "platform/dos_files.h"
#include "test_files.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

namespace merk::test {

// Gives the table tests their shared error list, whole-file byte access and a second process
// holding a file lock. TLockPeer forks a child that opens and locks the file, sends the result
// through one pipe and then blocks on the other. The destructor closes that pipe and waits for the
// child, whose end releases the lock.
TErrorList gErrors;

void RecordError(TDiskFile&, std::uint16_t code, std::uint16_t where) {
    gErrors.emplace_back(code, where);
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    const std::string bytes = ReadFile(path);
    return {bytes.begin(), bytes.end()};
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

TLockPeer::TLockPeer(const std::string& path, std::int64_t pos, std::int64_t len) {
    int result[2], release[2];
    if (pipe(result) != 0 || pipe(release) != 0) return;
    Pid_ = fork();
    if (Pid_ == 0) {
        close(result[0]);
        // Were this write end left open here, the child would itself keep the pipe alive and its
        // read would never see end of file.
        close(release[1]);
        int h = -1;
        unsigned char code = 200;
        if (DosOpen(path, omReadWrite, h) == 0)
            code = static_cast<unsigned char>(DosLock(h, pos, len));
        if (write(result[1], &code, 1) != 1) _exit(1);
        char done;
        while (read(release[0], &done, 1) < 0) {
        }
        // _exit skips the exit handlers and buffers copied from the parent.
        _exit(0);
    }
    close(result[1]);
    close(release[0]);
    Release_ = release[1];
    unsigned char code = 0;
    if (read(result[0], &code, 1) == 1) Code = code;
    close(result[0]);
}

TLockPeer::~TLockPeer() {
    if (Release_ >= 0) close(Release_); // end of file tells the peer to end
    if (Pid_ > 0) waitpid(Pid_, nullptr, 0);
}

int LockElsewhere(const std::string& path, std::int64_t pos, std::int64_t len) {
    return TLockPeer(path, pos, len).Code;
}

} // namespace merk::test
