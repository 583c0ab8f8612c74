// SHA-256 over nettle, whose x86-64 build picks the CPU's SHA instructions where it has them.
#include "platform/sha256.h"

#include <nettle/sha2.h>

static_assert(SHA256_DIGEST_SIZE == merk::kSha256Size);

namespace merk {

struct TSha256::TState {
    sha256_ctx Ctx;
};

TSha256::TSha256() : State_(std::make_unique<TState>()) {
    sha256_init(&State_->Ctx);
}

TSha256::~TSha256() = default;

void TSha256::Update(std::span<const std::uint8_t> bytes) {
    if (!bytes.empty()) sha256_update(&State_->Ctx, bytes.size(), bytes.data());
}

TSha256Digest TSha256::Final() {
    TSha256Digest digest{};
    sha256_digest(&State_->Ctx, digest.size(), digest.data());
    return digest;
}

} // namespace merk
