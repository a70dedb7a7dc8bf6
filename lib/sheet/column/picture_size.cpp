// Header readers of the common picture formats. Every read is bounds-checked
// against the bytes given: a truncated or hostile header gives nothing. JPEG
// is walked marker by marker up to the first start-of-frame segment.
#include "sheet/column/picture_size.h"

#include <array>
#include <climits>
#include <cstring>
#include <string_view>

#include "base/byte_order.h"

namespace zorv::sheet {

namespace {

using Bytes = std::span<const std::uint8_t>;

bool starts_with(Bytes bytes, std::size_t at, std::string_view magic) {
    return bytes.size() >= at + magic.size() && std::memcmp(bytes.data() + at, magic.data(), magic.size()) == 0;
}


std::optional<PixelSize> sized(std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0) return std::nullopt;
    return PixelSize{width, height};
}

std::optional<PixelSize> png_size(Bytes b) {
    // Signature, then the IHDR chunk: length, "IHDR", width, height.
    if (b.size() < 24 || !starts_with(b, 12, "IHDR")) return std::nullopt;
    return sized(be32(b, 16), be32(b, 20));
}

bool is_jpeg_frame_marker(std::uint8_t marker) {
    // SOF0 to SOF15 without DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

std::optional<PixelSize> jpeg_size(Bytes b) {
    std::size_t at = 2;
    while (at + 4 <= b.size()) {
        if (b[at] != 0xFF) return std::nullopt;
        const std::uint8_t marker = b[at + 1];
        if (marker == 0xFF) {  // fill byte before a marker
            ++at;
            continue;
        }
        // Markers without a length: TEM, RST0-7, SOI.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // end or scan before any frame
        const std::uint32_t length = be16(b, at + 2);
        if (length < 2) return std::nullopt;
        if (is_jpeg_frame_marker(marker)) {
            // Length, precision, height, width.
            if (length < 7 || at + 9 > b.size()) return std::nullopt;
            return sized(be16(b, at + 7), be16(b, at + 5));
        }
        at += 2 + length;
    }
    return std::nullopt;
}

std::optional<PixelSize> gif_size(Bytes b) {
    if (b.size() < 10) return std::nullopt;
    return sized(le16(b, 6), le16(b, 8));
}

std::optional<PixelSize> bmp_size(Bytes b) {
    if (b.size() < 26) return std::nullopt;
    const std::uint32_t header = le32(b, 14);
    if (header == 12) return sized(le16(b, 18), le16(b, 20));  // the old core header
    const std::int32_t width = static_cast<std::int32_t>(le32(b, 18));
    const std::int32_t height = static_cast<std::int32_t>(le32(b, 22));
    // A negative height marks a top-down bitmap.
    if (width <= 0 || height == INT32_MIN) return std::nullopt;
    return sized(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height < 0 ? -height : height));
}

std::optional<PixelSize> webp_size(Bytes b) {
    if (b.size() < 30) return std::nullopt;
    if (starts_with(b, 12, "VP8 ")) {
        // Key frame start code, then 14-bit width and height.
        if (b[23] != 0x9D || b[24] != 0x01 || b[25] != 0x2A) return std::nullopt;
        return sized(le16(b, 26) & 0x3FFF, le16(b, 28) & 0x3FFF);
    }
    if (starts_with(b, 12, "VP8L")) {
        if (b[20] != 0x2F) return std::nullopt;
        const std::uint32_t bits = le32(b, 21);
        return sized((bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
    }
    if (starts_with(b, 12, "VP8X")) return sized(le24(b, 24) + 1, le24(b, 27) + 1);
    return std::nullopt;
}

}  // namespace

std::optional<PixelSize> image_pixel_size(std::span<const std::uint8_t> bytes) {
    static constexpr std::array<std::uint8_t, 8> kPng = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() >= kPng.size() && std::memcmp(bytes.data(), kPng.data(), kPng.size()) == 0) return png_size(bytes);
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return jpeg_size(bytes);
    if (starts_with(bytes, 0, "GIF87a") || starts_with(bytes, 0, "GIF89a")) return gif_size(bytes);
    if (starts_with(bytes, 0, "BM")) return bmp_size(bytes);
    if (starts_with(bytes, 0, "RIFF") && starts_with(bytes, 8, "WEBP")) return webp_size(bytes);
    return std::nullopt;
}

}  // namespace zorv::sheet
