// Counts the bytes a program holds on the heap and their peak, by replacing the global
// operator new and delete. Include it in one source file of a program only.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace merk::heap {

inline std::atomic<std::size_t> Live{0};
inline std::atomic<std::size_t> Peak{0};

// Starts a new peak from what is held now.
inline std::size_t StartPeak() {
    const std::size_t now = Live;
    Peak = now;
    return now;
}

inline void* Allocate(std::size_t n) {
    // The size sits in front of the block, so that delete knows what it gives back.
    auto* p = static_cast<std::size_t*>(std::malloc(n + alignof(std::max_align_t)));
    if (!p) throw std::bad_alloc();
    *p = n;
    const std::size_t now = Live += n;
    std::size_t peak = Peak;
    while (now > peak && !Peak.compare_exchange_weak(peak, now)) {
    }
    return reinterpret_cast<char*>(p) + alignof(std::max_align_t);
}

inline void Release(void* q) noexcept {
    if (!q) return;
    auto* p = reinterpret_cast<std::size_t*>(static_cast<char*>(q) - alignof(std::max_align_t));
    Live -= *p;
    std::free(p);
}

} // namespace merk::heap

void* operator new(std::size_t n) {
    return merk::heap::Allocate(n);
}
void* operator new[](std::size_t n) {
    return merk::heap::Allocate(n);
}
void operator delete(void* p) noexcept {
    merk::heap::Release(p);
}
void operator delete[](void* p) noexcept {
    merk::heap::Release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    merk::heap::Release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    merk::heap::Release(p);
}
