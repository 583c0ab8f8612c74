// bench-baseline: the floor a conversion is measured against, the I/O no conversion can avoid.
// One thread reads the input files front to back in 1 MiB reads; a second thread writes as
// many output bytes as the conversion writes to a fresh file in the output's directory and
// renames it over the output, so that reads and writes overlap as they do in a conversion.
// (bench-baseline OUTPUT BYTES INPUT...)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kChunkSize = 1 << 20;
// Chunks between the two threads: one is read into while the other is written. More would
// let the reader run further ahead, but the copies in and out of chunks that no longer fit
// the cores' caches cost more than they overlap.
constexpr std::size_t kChunks = 2;

struct TChunk {
    std::vector<char> Data = std::vector<char>(kChunkSize, 'x');
    std::size_t Size = 0;
};

// The chunks read and not yet written, and those free to read into, under one mutex.
class TPipe {
  public:
    TPipe() {
        for (auto& c : Chunks_)
            Free_.push_back(&c);
    }

    TChunk* TakeFree() {
        std::unique_lock lock(Mutex_);
        Changed_.wait(lock, [&] { return !Free_.empty() || Failed_; });
        if (Failed_) return nullptr;
        TChunk* c = Free_.front();
        Free_.pop_front();
        return c;
    }
    void GiveFull(TChunk* c) {
        {
            std::lock_guard lock(Mutex_);
            Full_.push_back(c);
        }
        Changed_.notify_all();
    }
    // The next chunk read, or null once the reader has ended and everything is taken.
    TChunk* TakeFull() {
        std::unique_lock lock(Mutex_);
        Changed_.wait(lock, [&] { return !Full_.empty() || Ended_; });
        if (Full_.empty()) return nullptr;
        TChunk* c = Full_.front();
        Full_.pop_front();
        return c;
    }
    void GiveFree(TChunk* c) {
        {
            std::lock_guard lock(Mutex_);
            Free_.push_back(c);
        }
        Changed_.notify_all();
    }
    void End() {
        {
            std::lock_guard lock(Mutex_);
            Ended_ = true;
        }
        Changed_.notify_all();
    }
    void Fail() {
        {
            std::lock_guard lock(Mutex_);
            Failed_ = true;
        }
        Changed_.notify_all();
    }

  private:
    TChunk Chunks_[kChunks];
    std::mutex Mutex_;
    std::condition_variable Changed_;
    std::deque<TChunk*> Free_;
    std::deque<TChunk*> Full_;
    bool Ended_ = false;
    bool Failed_ = false;
};

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The writer thread: the bytes of the chunks as they are read, up to `bytes`; an output larger
// than its input (a table without memos) repeats the last chunk until it has its size.
bool WriteOutput(int fd, std::uint64_t bytes, TPipe& pipe) {
    bool ok = true;
    const char* repeat = nullptr;
    while (TChunk* c = pipe.TakeFull()) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(c->Size, bytes));
        if (ok && n > 0) {
            ok = WriteAll(fd, c->Data.data(), n);
            bytes -= n;
        }
        // Once the reader has ended no chunk is filled again: the last one can be repeated.
        repeat = c->Data.data();
        pipe.GiveFree(c);
        if (!ok) pipe.Fail();
    }
    const std::vector<char> blank(repeat ? 0 : kChunkSize, 'x');
    if (!repeat) repeat = blank.data();
    while (ok && bytes > 0) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunkSize, bytes));
        ok = WriteAll(fd, repeat, n);
        bytes -= n;
    }
    return ok;
}

bool ReadInput(const char* path, TPipe& pipe) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = true;
    for (;;) {
        TChunk* c = pipe.TakeFree();
        if (c == nullptr) {
            ok = false;
            break;
        }
        ssize_t n;
        do
            n = read(fd, c->Data.data(), kChunkSize);
        while (n < 0 && errno == EINTR);
        if (n <= 0) {
            ok = n == 0;
            pipe.GiveFree(c);
            break;
        }
        c->Size = static_cast<std::size_t>(n);
        pipe.GiveFull(c);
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
        std::fprintf(stderr, "bench-baseline: not a byte count: %s\n", argv[2]);
        return 2;
    }
    const std::string output = argv[1];
    const std::string temp = output + ".floor-tmp";
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::fprintf(stderr, "bench-baseline: cannot create %s: %s\n", temp.c_str(),
                     std::strerror(errno));
        return 1;
    }
    TPipe pipe;
    bool written = false;
    std::thread writer([&] { written = WriteOutput(fd, bytes, pipe); });
    bool read = true;
    for (int i = 3; i < argc && read; ++i) {
        read = ReadInput(argv[i], pipe);
        if (!read) std::fprintf(stderr, "bench-baseline: cannot read %s\n", argv[i]);
    }
    pipe.End();
    writer.join();
    const bool closed = close(fd) == 0;
    if (!read || !written || !closed || rename(temp.c_str(), output.c_str()) != 0) {
        if (read) std::fprintf(stderr, "bench-baseline: cannot write %s\n", output.c_str());
        unlink(temp.c_str());
        return 1;
    }
    return 0;
}
