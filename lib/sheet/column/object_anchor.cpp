// Anchors of floating objects to sheet points and back, through the axes.
#include "sheet/column/object_anchor.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "sheet/column/sheet_geometry.h"

namespace zorv::sheet {

namespace {

float clean_coordinate(float value) {
    if (!std::isfinite(value)) return 0.0f;
    return std::clamp(value, 0.0f, std::numeric_limits<float>::max());
}

}  // namespace

std::pair<float, float> anchor_point(const Sheet& sheet, const ObjectAnchor& anchor) {
    return {sheet_col_offset(sheet, anchor.col) + anchor.offset_x,
            sheet_row_offset(sheet, anchor.row) + anchor.offset_y};
}

ObjectAnchor anchor_from_point(const Sheet& sheet, float x, float y) {
    x = clean_coordinate(x);
    y = clean_coordinate(y);
    ObjectAnchor anchor;
    anchor.col = std::min(axis_index_at(sheet.col_widths, x, sheet.col_widths.default_size), kLastCol);
    anchor.row = std::min(axis_index_at(sheet.row_heights, y, sheet.row_heights.default_size), kLastRow);
    const float dx = x - sheet_col_offset(sheet, anchor.col);
    const float dy = y - sheet_row_offset(sheet, anchor.row);
    anchor.offset_x = dx > 0.0f ? dx : 0.0f;
    anchor.offset_y = dy > 0.0f ? dy : 0.0f;
    return anchor;
}

std::pair<float, float> shape_anchor_point(const SheetShape& shape, const Sheet& sheet) {
    return anchor_point(sheet, shape.anchor);
}
std::pair<float, float> image_anchor_point(const SheetImage& image, const Sheet& sheet) {
    return anchor_point(sheet, image.anchor);
}
std::pair<float, float> chart_anchor_point(const Chart& chart, const Sheet& sheet) {
    return anchor_point(sheet, chart.anchor);
}

void shape_anchor_from_point(SheetShape& shape, const Sheet& sheet, float x, float y) {
    shape.anchor = anchor_from_point(sheet, x, y);
}
void image_anchor_from_point(SheetImage& image, const Sheet& sheet, float x, float y) {
    image.anchor = anchor_from_point(sheet, x, y);
}
void chart_anchor_from_point(Chart& chart, const Sheet& sheet, float x, float y) {
    chart.anchor = anchor_from_point(sheet, x, y);
}

}  // namespace zorv::sheet
