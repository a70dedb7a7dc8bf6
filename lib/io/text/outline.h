// Collects glyph outlines as segments: the callbacks handed to the font outline reader.
#pragma once

#include <variant>
#include <vector>

namespace zorv::io {

struct OutlinePoint {
    double x = 0;
    double y = 0;
};
struct OutlineMoveTo { OutlinePoint to; };
struct OutlineLineTo { OutlinePoint to; };
struct OutlineQuadTo { OutlinePoint control; OutlinePoint to; };
struct OutlineCurveTo { OutlinePoint control1; OutlinePoint control2; OutlinePoint to; };
struct OutlineClose {};

using OutlineSegment = std::variant<OutlineMoveTo, OutlineLineTo, OutlineQuadTo, OutlineCurveTo, OutlineClose>;

void outline_move_to(std::vector<OutlineSegment>& out, float x, float y);
void outline_line_to(std::vector<OutlineSegment>& out, float x, float y);
void outline_quad_to(std::vector<OutlineSegment>& out, float x1, float y1, float x, float y);
void outline_curve_to(std::vector<OutlineSegment>& out, float x1, float y1, float x2, float y2, float x, float y);

}  // namespace zorv::io
