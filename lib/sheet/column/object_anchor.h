// Conversion between an object's anchor (cell plus offset inside it) and its
// top-left point on the sheet, in layout units, for pictures, shapes and
// charts alike. A point beyond the grid anchors at the last row or column
// with the whole excess as the offset.
#pragma once

#include <utility>

#include "sheet/column/sheet.h"
#include "sheet/column/sheet_objects.h"

namespace zorv::sheet {

// The sheet point (x, y) of an anchor's top-left corner.
std::pair<float, float> anchor_point(const Sheet& sheet, const ObjectAnchor& anchor);
// The anchor whose top-left corner lies at (x, y); an infinite or not-a-number
// coordinate counts as 0, negative ones give index 0 and offset 0.
ObjectAnchor anchor_from_point(const Sheet& sheet, float x, float y);

std::pair<float, float> shape_anchor_point(const SheetShape& shape, const Sheet& sheet);
std::pair<float, float> image_anchor_point(const SheetImage& image, const Sheet& sheet);
std::pair<float, float> chart_anchor_point(const Chart& chart, const Sheet& sheet);
// Move the object so that its top-left corner lies at (x, y): only its
// anchor changes.
void shape_anchor_from_point(SheetShape& shape, const Sheet& sheet, float x, float y);
void image_anchor_from_point(SheetImage& image, const Sheet& sheet, float x, float y);
void chart_anchor_from_point(Chart& chart, const Sheet& sheet, float x, float y);

}  // namespace zorv::sheet
