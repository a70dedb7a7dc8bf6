// The outline collector: each callback appends one segment, coordinates widened
// to double unchanged; nothing is transformed or validated.
#include "io/text/outline.h"

namespace zorv::io {

void outline_move_to(std::vector<OutlineSegment>& out, float x, float y) { out.push_back(OutlineMoveTo{{x, y}}); }

void outline_line_to(std::vector<OutlineSegment>& out, float x, float y) { out.push_back(OutlineLineTo{{x, y}}); }

void outline_quad_to(std::vector<OutlineSegment>& out, float x1, float y1, float x, float y) {
    out.push_back(OutlineQuadTo{{x1, y1}, {x, y}});
}

void outline_curve_to(std::vector<OutlineSegment>& out, float x1, float y1, float x2, float y2, float x, float y) {
    out.push_back(OutlineCurveTo{{x1, y1}, {x2, y2}, {x, y}});
}

}  // namespace zorv::io
