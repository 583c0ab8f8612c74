// Text assembled in memory: the buffer grows as needed.
#include "platform/text_buffer.h"

namespace merk {

void TTextBuffer::Reserve(std::size_t size) {
    if (size <= Cap_) return;
    auto grown = std::make_unique_for_overwrite<char[]>(size);
    std::copy_n(Buf_.get(), Fill_, grown.get());
    Buf_ = std::move(grown);
    Cap_ = size;
}

void TTextBuffer::Overflow(std::string_view text) {
    const std::size_t need = Fill_ + text.size();
    // At least doubling keeps repeated appends cheap: a short first text gets 65536 bytes, and
    // needing 65537 later gives 131072.
    if (need > Cap_) Reserve(std::max({need, Cap_ * 2, std::size_t(64 * 1024)}));
    // Growing has freed the old block by now, so the text must not be a view into this buffer.
    std::copy_n(text.data(), text.size(), Buf_.get() + Fill_);
    Fill_ += text.size();
}

} // namespace merk
