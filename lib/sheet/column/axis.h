// The sizes along one sheet axis (column widths or row heights): custom sizes
// by index beside the default size. Lengths are layout units of 0.75 point;
// size 0 means hidden.
#pragma once

#include <cstdint>
#include <map>

namespace zorv::sheet {

inline constexpr float kDefaultColumnWidth = 88.0f;
inline constexpr float kDefaultRowHeight = 22.0f;
inline constexpr float kMaxAxisSize = 4000.0f;

struct Axis {
    std::map<uint32_t, float> sizes;  // custom sizes by index
    float default_size = 0.0f;
};

// Stores a custom size: non-finite sizes become 0, others are limited to 0..4000.
void axis_set_size(Axis& axis, uint32_t index, float size);
// Removes the custom size of an index, so it takes the default again.
void axis_clear_size(Axis& axis, uint32_t index);
// The custom size of an index, or the default size.
float axis_size(const Axis& axis, uint32_t index);

}  // namespace zorv::sheet
