// bench-baseline: the floor a conversion is measured against. It reads its input files with
// large sequential reads and writes a given number of bytes through a large buffer.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kChunkSize = 1 << 20;

// The output file and its buffer. Output bytes are copied from the input as it streams by,
// so the data passes through memory once, as it does in a conversion.
class TOutput {
  public:
    TOutput(int fd, std::uint64_t bytes) : Fd_(fd), Left_(bytes), Buf_(kChunkSize, 'x') {}

    bool Feed(const char* data, std::size_t size) {
        while (size > 0 && Left_ > Fill_) {
            const std::size_t room = static_cast<std::size_t>(
                std::min<std::uint64_t>(Buf_.size() - Fill_, Left_ - Fill_));
            const std::size_t n = std::min(room, size);
            std::memcpy(Buf_.data() + Fill_, data, n);
            Fill_ += n;
            data += n;
            size -= n;
            if ((Fill_ == Buf_.size() || Fill_ == Left_) && !Flush()) return false;
        }
        return true;
    }

    // Writes what is buffered, then repeats the buffer until the byte count is reached:
    // an output larger than its input (a table without memos) still gets its full size.
    bool Finish() {
        if (Fill_ > 0 && !Flush()) return false;
        while (Left_ > 0) {
            Fill_ = static_cast<std::size_t>(std::min<std::uint64_t>(Buf_.size(), Left_));
            if (!Flush()) return false;
        }
        return true;
    }

  private:
    bool Flush() {
        std::size_t done = 0;
        while (done < Fill_) {
            const ssize_t n = write(Fd_, Buf_.data() + done, Fill_ - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        Left_ -= Fill_;
        Fill_ = 0;
        return true;
    }

    int Fd_;
    std::uint64_t Left_;
    std::vector<char> Buf_;
    std::size_t Fill_ = 0;
};

bool CopyInput(const char* path, std::vector<char>& chunk, TOutput& out) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = true;
    for (;;) {
        const ssize_t n = read(fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        if (!out.Feed(chunk.data(), static_cast<std::size_t>(n))) {
            ok = false;
            break;
        }
    }
    close(fd);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    std::uint64_t bytes = 0;
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench-baseline OUTPUT BYTES INPUT...\n");
        return 2;
    }
    const std::string_view count = argv[2];
    const auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), bytes);
    if (ec != std::errc() || end != count.data() + count.size()) {
        std::fprintf(stderr, "bench-baseline: bad byte count %s\n", argv[2]);
        return 2;
    }
    const int fd = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::fprintf(stderr, "bench-baseline: cannot create %s: %s\n", argv[1],
                     std::strerror(errno));
        return 1;
    }
    TOutput out(fd, bytes);
    std::vector<char> chunk(kChunkSize);
    for (int i = 3; i < argc; ++i) {
        if (!CopyInput(argv[i], chunk, out)) {
            std::fprintf(stderr, "bench-baseline: cannot read %s\n", argv[i]);
            close(fd);
            return 1;
        }
    }
    const bool ok = out.Finish();
    if (close(fd) != 0 || !ok) {
        std::fprintf(stderr, "bench-baseline: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
