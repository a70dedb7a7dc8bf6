// Lightness changes of RGB colours on the 0-240 hue/lightness/saturation
// scale that theme tints are defined on: a tint moves lightness towards black
// (negative) or white (positive) by that fraction.
#include "sheet/style/color_lightness.h"

#include <algorithm>
#include <cmath>

namespace zorv::sheet {

namespace {

// HLS on the 0-240 scale used by theme tints.
struct Hls {
    double h, l, s;
};

Hls rgb_to_hls(std::uint32_t rgb) {
    const double r = ((rgb >> 16) & 0xFF) / 255.0, g = ((rgb >> 8) & 0xFF) / 255.0, b = (rgb & 0xFF) / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double l = (mx + mn) / 2;
    double h = 0, s = 0;
    if (mx != mn) {
        const double d = mx - mn;
        s = l <= 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
        if (mx == r) h = (g - b) / d + (g < b ? 6 : 0);
        else if (mx == g) h = (b - r) / d + 2;
        else h = (r - g) / d + 4;
        h /= 6;
    }
    return {std::round(h * 240), std::round(l * 240), std::round(s * 240)};
}

double hue_channel(double p, double q, double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

std::uint32_t hls_to_rgb(Hls c) {
    const double h = c.h / 240, l = c.l / 240, s = c.s / 240;
    double r = l, g = l, b = l;
    if (s != 0) {
        const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
        const double p = 2 * l - q;
        r = hue_channel(p, q, h + 1.0 / 3);
        g = hue_channel(p, q, h);
        b = hue_channel(p, q, h - 1.0 / 3);
    }
    const auto channel = [](double v) {
        return static_cast<std::uint32_t>(std::clamp(std::round(v * 255), 0.0, 255.0));
    };
    return channel(r) << 16 | channel(g) << 8 | channel(b);
}

}  // namespace

std::uint32_t color_adjust_lightness(std::uint32_t rgb, double tint) {
    rgb &= 0xFFFFFF;
    if (tint == 0 || std::isnan(tint)) return rgb;
    tint = std::clamp(tint, -1.0, 1.0);
    Hls hls = rgb_to_hls(rgb);
    hls.l = tint < 0 ? std::round(hls.l * (1 + tint)) : std::round(hls.l * (1 - tint) + 240 * tint);
    hls.l = std::clamp(hls.l, 0.0, 240.0);
    return hls_to_rgb(hls);
}

}  // namespace zorv::sheet
