#pragma once
// SharedText: a message as written once, shared by every queue that sends it and by the room's kept events.
// Its count and its bytes are one allocation, so a kept event costs one block of the heap, and heldBytes()
// says how large that block is: what the replay log's bound counts.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace relay {

class SharedText {
public:
    SharedText() = default;
    explicit SharedText(std::string_view text);

    std::string_view view() const { return {bytes.get(), size_}; }
    std::size_t size() const { return size_; }
    explicit operator bool() const { return bytes != nullptr; }

    // The heap this text takes while anyone holds it: the block with its count and bytes, with the
    // allocator's header and rounding (glibc's: 8 bytes of header, blocks in steps of 16, 32 at least).
    std::size_t heldBytes() const { return heldBytesFor(size_); }
    static std::size_t heldBytesFor(std::size_t textBytes);

private:
    std::shared_ptr<const char[]> bytes;
    std::uint32_t size_ = 0;
};

}  // namespace relay
