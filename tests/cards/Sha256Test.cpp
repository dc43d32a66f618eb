#include "cards/Sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cards {
namespace {

// [Digest] The published examples, and messages whose padding falls at each edge of a block: 55 bytes
// leave just room for the length, 56 and 63 push it into a second block, 64 fill one exactly, 119 and 120
// are the same edges one block on.
TEST(Sha256, DigestsOfKnownMessages) {
    struct Case {
        std::string message;
        const char* digest;
    };
    const std::vector<Case> cases{
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(65, 'a'), "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
        {std::string(119, 'a'), "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
        {std::string(120, 'a'), "2f3d335432c70b580af0e8e1b3674a7c020d683aa5f73aaaedfdc55af904c21c"},
    };
    for (const Case& c : cases) EXPECT_EQ(hexOf(sha256(c.message)), c.digest) << c.message.size() << " bytes";
}

// [Digest] Added in pieces of any size, a message has the digest it has whole: a million a's, in pieces
// of 1 to 97 bytes.
TEST(Sha256, PiecesAddUpToTheWhole) {
    Sha256 hash;
    std::size_t added = 0;
    for (std::size_t piece = 1; added < 1000000; piece = piece % 97 + 1) {
        const std::size_t n = std::min(piece, 1000000 - added);
        hash.add(std::string(n, 'a'));
        added += n;
    }
    EXPECT_EQ(hexOf(hash.finish()), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

}  // namespace
}  // namespace cards
