// The sizes along one sheet axis (column widths or row heights): custom sizes
// by index beside the default size. Lengths are layout units of 0.75 point;
// size 0 means hidden. Offsets come from a cache of running sums over the
// custom sizes, built by the first reader after a change, so that the offset
// of row 1,048,575 costs one binary search like that of row 1.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace zorv::sheet {

inline constexpr float kDefaultColumnWidth = 88.0f;
inline constexpr float kDefaultRowHeight = 22.0f;
inline constexpr float kMaxAxisSize = 4000.0f;

// The customised indices in ascending order and the running sums of their
// sizes: offsets[k] is the sum of the first k sizes (n + 1 entries).
struct AxisLayout {
    std::vector<uint32_t> custom_indices;
    std::vector<float> running_offsets;
};

// A thread-safe one-time cell for the axis layout: the first reader builds
// it while concurrent readers wait; every change of the sizes empties it.
// A copy starts empty (the copy builds its own when first read).
class AxisLayoutCache {
public:
    AxisLayoutCache() = default;
    AxisLayoutCache(const AxisLayoutCache&) {}
    AxisLayoutCache& operator=(const AxisLayoutCache&) {
        clear();
        return *this;
    }
    // The layout of `sizes`, built on the first call after a change.
    std::shared_ptr<const AxisLayout> get(const std::map<uint32_t, float>& sizes) const;
    void clear();
    bool is_built() const { return cell_.load(std::memory_order_acquire) != nullptr; }

private:
    mutable std::atomic<std::shared_ptr<const AxisLayout>> cell_;
    mutable std::mutex build_;
};

// Writers go through axis_set_size and axis_clear_size, which empty the
// layout cache; writing `sizes` directly would leave stale offsets behind.
struct Axis {
    Axis() = default;
    Axis(std::map<uint32_t, float> sizes_, float default_size_)
        : sizes(std::move(sizes_)), default_size(default_size_) {}

    std::map<uint32_t, float> sizes;  // custom sizes by index
    float default_size = 0.0f;
    AxisLayoutCache layout_cache;
};

// Stores a custom size: non-finite sizes become 0, others are limited to 0..4000.
void axis_set_size(Axis& axis, uint32_t index, float size);
// Removes the custom size of an index, so it takes the default again.
void axis_clear_size(Axis& axis, uint32_t index);
// Replaces every custom size at once (a shifted or restored map).
void axis_set_sizes(Axis& axis, std::map<uint32_t, float> sizes);
// The custom size of an index, or the default size.
float axis_size(const Axis& axis, uint32_t index);
// The distance of the index's leading edge from the start of the axis: the
// sum of the sizes before it, `default_size` for the uncustomised ones.
float axis_offset(const Axis& axis, uint32_t index, float default_size);
// The index whose extent holds `offset`: an offset on a boundary belongs to
// the index that begins there, so a size-0 index is never the result.
// Offsets at or below 0 give 0; the result saturates at 4,294,967,295 and
// callers clamp it to the grid.
uint32_t axis_index_at(const Axis& axis, float offset, float default_size);
// The indices first..last in order without those whose custom size is
// exactly 0 (hidden); empty when last < first.
std::vector<uint32_t> axis_visible_indices(const Axis& axis, uint32_t first, uint32_t last);

}  // namespace zorv::sheet
