/*
 * Decodes the bytes of an xwd dump into an Image of packed RGB rows, measures rectangles of such
 * an image, and encodes one as a PNG with zlib. readXwd takes its header fields through
 * bigEndianAt and scales the masked colour bits to 0-255 with channelOf, while writePng assembles
 * its output from appendChunk. meanOf and shareOf read pixels through Image::at, which clamps
 * coordinates, so a rectangle that hangs over the edge counts the border pixels again instead of
 * reading outside the buffer.
 */
#include "Screenshot.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace test {
namespace {

// Throws when fewer than four bytes are left at `offset`, so a truncated dump fails here before
// any field is used. The bytes 00 00 02 58 give 0x258, which is 600.
std::uint32_t bigEndianAt(const std::string& data, std::size_t offset) {
    if (offset + 4 > data.size()) throw std::runtime_error("xwd dump ends inside its header");
    std::uint32_t value = 0;
    // The cast to unsigned char matters where char is signed: a byte of 0xFF would otherwise widen
    // to 0xFFFFFFFF and overwrite the bytes already gathered.
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(data[offset + i]);
    return value;
}

// Scales the bits under `mask` to 0-255, whatever the mask's width. With mask 0xFF00 the pixel
// 0x336699 gives 0x66, or 102; with the five-bit mask 0xF800 the largest value, 31, becomes 255.
// The product stays within 32 bits for masks of up to 24 bits.
int channelOf(std::uint32_t pixel, std::uint32_t mask) {
    // A zero mask has no lowest set bit: the shift would be 32 and the divisor meaningless.
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const std::uint32_t max = mask >> shift;
    return static_cast<int>(((pixel & mask) >> shift) * 255 / max);
}

void appendBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// The length field counts `data` alone, but the checksum covers the four type letters too, hence
// the joined string. An empty chunk such as IEND has length 0 and a checksum of its type. `type`
// must hold at least four characters.
void appendChunk(std::string& png, const char* type, const std::string& data) {
    appendBigEndian(png, static_cast<std::uint32_t>(data.size()));
    const std::string typed = std::string(type, 4) + data;
    png += typed;
    appendBigEndian(png, static_cast<std::uint32_t>(
                             crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
}

}  // namespace

// Coordinates outside the image give the nearest border pixel, so at(-3, 5) reads column 0. The
// image must have at least one pixel, since clamp needs an upper bound that is not below 0.
Rgb Image::at(int x, int y) const {
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

// Edges are cut to whole pixels and the right and bottom ones are exclusive: x = 10.6 with w = 4
// covers columns 10 to 13. The mean is rounded down, and a rectangle that covers no pixel gives
// black.
Rgb Image::meanOf(const Rect& r) const {
    long sum[3] = {0, 0, 0};
    long count = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.h); ++y)
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.w); ++x) {
            const Rgb c = at(x, y);
            sum[0] += c.r;
            sum[1] += c.g;
            sum[2] += c.b;
            ++count;
        }
    if (count == 0) return {};
    return {static_cast<int>(sum[0] / count), static_cast<int>(sum[1] / count), static_cast<int>(sum[2] / count)};
}

double Image::shareOf(const Rect& r, const std::function<bool(Rgb)>& test) const {
    long hits = 0;
    long count = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.h); ++y)
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.w); ++x) {
            hits += test(at(x, y)) ? 1 : 0;
            ++count;
        }
    // An empty region gives 0, so a check for more than some share fails on it and a check for
    // less passes.
    return count == 0 ? 0.0 : static_cast<double>(hits) / static_cast<double>(count);
}

Image readXwd(const std::string& dump) {
    // The header is 25 unsigned 32-bit fields, most significant byte first, then the window's name.
    const auto field = [&](int index) { return bigEndianAt(dump, static_cast<std::size_t>(index) * 4); };
    const std::uint32_t headerSize = field(0);
    const std::uint32_t format = field(2);
    const int width = static_cast<int>(field(4));
    const int height = static_cast<int>(field(5));
    const std::uint32_t byteOrder = field(7);
    const std::uint32_t bitsPerPixel = field(11);
    const std::uint32_t bytesPerLine = field(12);
    const std::uint32_t masks[3] = {field(14), field(15), field(16)};
    const std::uint32_t colours = field(19);
    if (format != 2 || (bitsPerPixel != 32 && bitsPerPixel != 24))
        throw std::runtime_error("xwd dump is not a 24- or 32-bit ZPixmap");
    // The pixels follow the header, whose size includes the window's name, and a colour table of
    // 12 bytes an entry.
    const std::size_t start = headerSize + static_cast<std::size_t>(colours) * 12;
    if (dump.size() < start + static_cast<std::size_t>(bytesPerLine) * static_cast<std::size_t>(height))
        throw std::runtime_error("xwd dump is shorter than its image");

    Image image;
    image.width = width;
    image.height = height;
    image.rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    const std::size_t bytes = bitsPerPixel / 8;
    for (int y = 0; y < height; ++y) {
        // Rows are found by the dump's own line length, because a row may be padded: five 24-bit
        // pixels take 15 bytes but may occupy 16.
        const std::size_t line = start + static_cast<std::size_t>(y) * bytesPerLine;
        for (int x = 0; x < width; ++x) {
            const std::size_t p = line + static_cast<std::size_t>(x) * bytes;
            std::uint32_t pixel = 0;
            for (std::size_t i = 0; i < bytes; ++i) {
                const auto byte = static_cast<std::uint32_t>(static_cast<unsigned char>(dump[p + i]));
                // Order 0 puts the least significant byte first: 99 66 33 00 becomes 0x00336699.
                // Otherwise the first byte goes to the top, which is a shift of 16 for three bytes
                // and 24 for four.
                pixel |= byteOrder == 0 ? byte << (8 * i) : byte << (8 * (bytes - 1 - i));
            }
            const std::size_t out = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
            for (int c = 0; c < 3; ++c) image.rgb[out + static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(channelOf(pixel, masks[c]));
        }
    }
    return image;
}

void writePng(const Image& image, const std::filesystem::path& file) {
    std::string raw;
    raw.reserve(static_cast<std::size_t>(image.height) * (static_cast<std::size_t>(image.width) * 3 + 1));
    for (int y = 0; y < image.height; ++y) {
        raw.push_back('\0');  // no filter
        const auto* row = image.rgb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) * 3;
        raw.append(reinterpret_cast<const char*>(row), static_cast<std::size_t>(image.width) * 3);
    }
    // compressBound gives the worst case, so the buffer cannot be too small. compress2 then
    // replaces packedSize with the length really used, and the string is cut to it below.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), 6) != Z_OK)
        throw std::runtime_error("cannot compress the screenshot");
    packed.resize(packedSize);

    std::string header;
    appendBigEndian(header, static_cast<std::uint32_t>(image.width));
    appendBigEndian(header, static_cast<std::uint32_t>(image.height));
    // The explicit length keeps the zero bytes; without it the string would end after the second
    // byte.
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits a channel, RGB, no interlace
    std::string png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", "");
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
}

// The bounds are strict: a channel of exactly 215 is not white enough.
bool isCardWhite(Rgb c) { return c.r > 215 && c.g > 215 && c.b > 215; }

// The tolerance is inclusive and applies to each channel by itself. Around {26, 31, 41} with
// tolerance 5, {31, 26, 41} is near and {32, 31, 41} is not.
bool isNear(Rgb c, Rgb expected, int tolerance) {
    return std::abs(c.r - expected.r) <= tolerance && std::abs(c.g - expected.g) <= tolerance &&
           std::abs(c.b - expected.b) <= tolerance;
}

}  // namespace test
