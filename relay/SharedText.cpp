#include "relay/SharedText.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace relay {

SharedText::SharedText(std::string_view text) {
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("a message past 4 GiB");
    std::shared_ptr<char[]> written = std::make_shared_for_overwrite<char[]>(text.size());
    std::copy(text.begin(), text.end(), written.get());
    bytes = std::move(written);
    size_ = static_cast<std::uint32_t>(text.size());
}

std::size_t SharedText::heldBytesFor(std::size_t textBytes) {
    // make_shared puts the use and weak counts and the control block's table pointer before the bytes.
    constexpr std::size_t controlBlock = 2 * sizeof(int) + sizeof(void*);
    constexpr std::size_t header = sizeof(std::size_t);
    const std::size_t requested = controlBlock + textBytes + header;
    return std::max<std::size_t>(32, (requested + 15) / 16 * 16);
}

}  // namespace relay
