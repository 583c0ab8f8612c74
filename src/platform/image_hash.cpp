// XXH3-128 from the xxHash header, compiled into the program: no library to load at start.
#include "platform/image_hash.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <cstring>

// Feeds bytes to a streaming XXH3 state kept behind a pointer, which keeps the xxHash types out of
// the header; equal sizes let Final copy the whole canonical digest.
static_assert(sizeof(XXH128_canonical_t) == merk::kImageHashSize);

namespace merk {

struct TImageHash::TState {
    XXH3_state_t Xxh;
};

TImageHash::TImageHash() : State_(std::make_unique<TState>()) {
    XXH3_INITSTATE(&State_->Xxh);
    XXH3_128bits_reset(&State_->Xxh);
}

TImageHash::~TImageHash() = default;

void TImageHash::Update(std::span<const std::uint8_t> bytes) {
    // An empty span may carry a null pointer, so it never reaches the library.
    if (!bytes.empty()) XXH3_128bits_update(&State_->Xxh, bytes.data(), bytes.size());
}

TImageHashDigest TImageHash::Final() {
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(&State_->Xxh));
    // Without this reset, the next Update would continue the finished input.
    XXH3_128bits_reset(&State_->Xxh);
    TImageHashDigest digest{};
    std::memcpy(digest.data(), canonical.digest, digest.size());
    return digest;
}

} // namespace merk
