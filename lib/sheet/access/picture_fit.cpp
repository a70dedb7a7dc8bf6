// Picture headers are read with bounds checks at every field: the bytes come
// from files and the clipboard.
#include "sheet/access/picture_fit.h"

#include "sheet/access/picture_resolution.h"

#include <cmath>
#include <string_view>

namespace zorv::sheet {

namespace {

uint32_t be16(std::span<const uint8_t> b, size_t at) { return uint32_t{b[at]} << 8 | b[at + 1]; }
uint32_t le16(std::span<const uint8_t> b, size_t at) { return uint32_t{b[at + 1]} << 8 | b[at]; }
uint32_t be32(std::span<const uint8_t> b, size_t at) { return be16(b, at) << 16 | be16(b, at + 2); }
uint32_t le32(std::span<const uint8_t> b, size_t at) { return le16(b, at + 2) << 16 | le16(b, at); }

bool starts_with(std::span<const uint8_t> b, std::string_view magic) {
    if (b.size() < magic.size()) return false;
    for (size_t i = 0; i < magic.size(); ++i) {
        if (b[i] != static_cast<uint8_t>(magic[i])) return false;
    }
    return true;
}

constexpr std::string_view kPngMagic("\x89PNG\r\n\x1a\n", 8);

std::optional<std::pair<uint32_t, uint32_t>> jpeg_size(std::span<const uint8_t> b) {
    size_t at = 2;
    while (at + 4 <= b.size()) {
        if (b[at] != 0xFF) return std::nullopt;
        const uint8_t marker = b[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        const size_t length = be16(b, at + 2);
        if (length < 2) return std::nullopt;
        // Start-of-frame markers, except DHT (C4), JPG (C8) and DAC (CC).
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (at + 9 > b.size()) return std::nullopt;
            return std::make_pair(be16(b, at + 7), be16(b, at + 5));
        }
        if (marker == 0xD9 || marker == 0xDA) return std::nullopt;
        at += 2 + length;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::pair<uint32_t, uint32_t>> image_pixel_size(std::span<const uint8_t> b) {
    if (starts_with(b, kPngMagic)) {
        if (b.size() < 24 || !starts_with(b.subspan(12), "IHDR")) return std::nullopt;
        return std::make_pair(be32(b, 16), be32(b, 20));
    }
    if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return jpeg_size(b);
    if (starts_with(b, "GIF87a") || starts_with(b, "GIF89a")) {
        if (b.size() < 10) return std::nullopt;
        return std::make_pair(le16(b, 6), le16(b, 8));
    }
    if (starts_with(b, "BM")) {
        if (b.size() < 26) return std::nullopt;
        const uint32_t header = le32(b, 14);
        if (header == 12) return std::make_pair(le16(b, 18), le16(b, 20));
        const int32_t width = static_cast<int32_t>(le32(b, 18));
        const int32_t height = static_cast<int32_t>(le32(b, 22));
        // A negative height marks a top-down bitmap.
        return std::make_pair(static_cast<uint32_t>(std::abs(int64_t{width})),
                              static_cast<uint32_t>(std::abs(int64_t{height})));
    }
    return std::nullopt;
}

FittedBox picture_fit_box(std::span<const uint8_t> bytes, float box_width, float box_height) {
    float natural_w = box_width;
    float natural_h = box_height;
    if (const auto pixels = image_pixel_size(bytes)) {
        const PictureDpi dpi = image_dpi(bytes).value_or(PictureDpi{96.0f, 96.0f});
        natural_w = static_cast<float>(pixels->first) * 96.0f / dpi.horizontal;
        natural_h = static_cast<float>(pixels->second) * 96.0f / dpi.vertical;
    }
    const float across = box_width / natural_w;
    const float down = box_height / natural_h;
    float scale = std::isnan(down) ? across : std::min(across, down);
    if (!std::isfinite(scale) || !(scale > 0.0f)) scale = 1.0f;
    FittedBox box;
    box.width = natural_w * scale;
    box.height = natural_h * scale;
    box.x = (box_width - box.width) * 0.5f;
    box.y = (box_height - box.height) * 0.5f;
    return box;
}

}  // namespace zorv::sheet
