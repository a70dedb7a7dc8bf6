// Resolving the stored page setup into points and plain choices for printing.
#include "sheet/column/print_setup.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace zorv::sheet {

namespace {

constexpr float kPointsPerInch = 72.0f;
constexpr float kPointsPerMm = 72.0f / 25.4f;

struct PaperSize {
    uint32_t code;
    float width_mm;
    float height_mm;
};

// The common paper codes of the spreadsheet file formats, sizes in mm.
constexpr PaperSize kPapers[] = {
    {1, 215.9f, 279.4f},   // Letter
    {2, 215.9f, 279.4f},   // Letter small
    {3, 279.4f, 431.8f},   // Tabloid
    {4, 431.8f, 279.4f},   // Ledger
    {5, 215.9f, 355.6f},   // Legal
    {6, 139.7f, 215.9f},   // Statement
    {7, 184.15f, 266.7f},  // Executive
    {8, 297.0f, 420.0f},   // A3
    {9, 210.0f, 297.0f},   // A4
    {10, 210.0f, 297.0f},  // A4 small
    {11, 148.0f, 210.0f},  // A5
    {12, 250.0f, 353.0f},  // B4
    {13, 182.0f, 257.0f},  // B5
    {14, 215.9f, 330.2f},  // Folio
    {15, 215.0f, 275.0f},  // Quarto
    {16, 254.0f, 355.6f},  // 10 x 14 in
    {17, 279.4f, 431.8f},  // 11 x 17 in
    {18, 215.9f, 279.4f},  // Note
    {20, 104.775f, 241.3f},  // Envelope #10
    {27, 110.0f, 220.0f},  // Envelope DL
    {28, 162.0f, 229.0f},  // Envelope C5
    {34, 176.0f, 250.0f},  // Envelope B5
    {70, 105.0f, 148.0f},  // A6
};

std::set<uint32_t> manual_breaks(const std::vector<PageBreak>& breaks) {
    std::set<uint32_t> out;
    for (const PageBreak& brk : breaks) {
        if (brk.manual) out.insert(brk.id);
    }
    return out;
}

float inches_to_points(double inches, float fallback) {
    const double points = inches * kPointsPerInch;
    return std::isfinite(points) ? static_cast<float>(points) : fallback;
}

}  // namespace

std::optional<std::pair<float, float>> paper_size_points(uint32_t code) {
    for (const PaperSize& paper : kPapers) {
        if (paper.code == code) {
            // A4 is 595.3 by 841.9 points to the tenth, as the page setup keeps it.
            return std::make_pair(std::round(paper.width_mm * kPointsPerMm * 10.0f) / 10.0f,
                                  std::round(paper.height_mm * kPointsPerMm * 10.0f) / 10.0f);
        }
    }
    return std::nullopt;
}

std::optional<float> length_text_points(std::string_view text) {
    double number = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (ec != std::errc() || !std::isfinite(number) || number <= 0) return std::nullopt;
    const std::string_view unit = text.substr(static_cast<size_t>(end - text.data()));
    double factor = 0;
    if (unit == "mm") factor = 72.0 / 25.4;
    else if (unit == "cm") factor = 72.0 / 2.54;
    else if (unit == "in") factor = 72.0;
    else if (unit == "pt") factor = 1.0;
    else if (unit == "pc" || unit == "pi") factor = 12.0;
    else return std::nullopt;
    const double points = number * factor;
    if (!std::isfinite(points) || points > 1e7) return std::nullopt;
    return static_cast<float>(points);
}

PrintSetup print_setup_of(const PageSetup& setup) {
    PrintSetup out;
    out.print_area = setup.print_area;
    out.title_rows = setup.title_rows;
    out.title_cols = setup.title_cols;
    out.row_breaks = manual_breaks(setup.row_breaks);
    out.col_breaks = manual_breaks(setup.col_breaks);
    if (setup.margins) {
        out.margin_left = inches_to_points(setup.margins->left, out.margin_left);
        out.margin_right = inches_to_points(setup.margins->right, out.margin_right);
        out.margin_top = inches_to_points(setup.margins->top, out.margin_top);
        out.margin_bottom = inches_to_points(setup.margins->bottom, out.margin_bottom);
    }
    if (const auto& page = setup.page) {
        const auto width = length_text_points(page->paper_width);
        const auto height = length_text_points(page->paper_height);
        if (width && height) {
            out.paper_width = *width;
            out.paper_height = *height;
        } else if (page->paper_size) {
            if (const auto paper = paper_size_points(*page->paper_size)) {
                out.paper_width = paper->first;
                out.paper_height = paper->second;
            }
        }
        out.landscape = page->orientation == "landscape";
        if (page->scale) out.scale = static_cast<uint16_t>(std::min<uint32_t>(*page->scale, 65535));
    }
    if (setup.fit_to_page) {
        // Files leave the page counts out when they are 1.
        const auto pages = [](const std::optional<uint32_t>& count) {
            return static_cast<uint16_t>(std::min<uint32_t>(count.value_or(1), 65535));
        };
        const std::optional<PageSetupOptions>& page = setup.page;
        out.fit_to = std::make_pair(pages(page ? page->fit_to_width : std::nullopt),
                                    pages(page ? page->fit_to_height : std::nullopt));
    }
    return out;
}

}  // namespace zorv::sheet
