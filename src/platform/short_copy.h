// Copy of the short texts that fill lines and output buffers.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace merk {

// Copies n bytes between byte types. Most texts copied per record are a line's few dozen
// bytes, copied here in steps of 16 bytes, the last one overlapping: the library's copy costs
// more to call, and a plain copy of a length the compiler knows to be short becomes a string
// instruction, slow to start. Longer texts go to the library.
template <typename TTo, typename TFrom>
inline void CopyShort(TTo* to, const TFrom* from, std::size_t n) {
    static_assert(sizeof(TTo) == 1 && sizeof(TFrom) == 1, "bytes only");
    constexpr std::size_t kStep = 16;
    if (n > 16 * kStep || n < 4) {
        std::copy_n(from, n, to);
    } else if (n >= kStep) {
        for (std::size_t k = 0; k + kStep < n; k += kStep)
            std::memcpy(to + k, from + k, kStep);
        std::memcpy(to + n - kStep, from + n - kStep, kStep);
    } else if (n >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    }
}

} // namespace merk
