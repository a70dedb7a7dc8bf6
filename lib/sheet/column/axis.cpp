// Custom sizes along a sheet axis, and offsets and hit tests over them through
// the running sums of the layout cache.
#include "sheet/column/axis.h"

#include <algorithm>
#include <cmath>

namespace zorv::sheet {

namespace {

std::shared_ptr<const AxisLayout> build_layout(const std::map<uint32_t, float>& sizes) {
    auto layout = std::make_shared<AxisLayout>();
    layout->custom_indices.reserve(sizes.size());
    layout->running_offsets.reserve(sizes.size() + 1);
    float sum = 0.0f;
    for (const auto& [index, size] : sizes) {
        layout->custom_indices.push_back(index);
        layout->running_offsets.push_back(sum);
        sum += size;
    }
    layout->running_offsets.push_back(sum);
    return layout;
}

// A quotient turned into an index: negative or not a number gives 0, beyond
// the largest float below 2^32 saturates.
uint32_t saturating_index(float quotient) {
    if (!(quotient >= 0.0f)) return 0;
    if (quotient > 4294967040.0f) return UINT32_MAX;
    return static_cast<uint32_t>(quotient);
}

}  // namespace

std::shared_ptr<const AxisLayout> AxisLayoutCache::get(const std::map<uint32_t, float>& sizes) const {
    if (auto layout = cell_.load(std::memory_order_acquire)) return layout;
    std::lock_guard lock(build_);
    if (auto layout = cell_.load(std::memory_order_acquire)) return layout;
    auto layout = build_layout(sizes);
    cell_.store(layout, std::memory_order_release);
    return layout;
}

void AxisLayoutCache::clear() { cell_.store(nullptr, std::memory_order_release); }

void axis_set_size(Axis& axis, uint32_t index, float size) {
    if (!std::isfinite(size)) size = 0.0f;
    axis.layout_cache.clear();
    axis.sizes[index] = std::clamp(size, 0.0f, kMaxAxisSize);
}

void axis_clear_size(Axis& axis, uint32_t index) {
    axis.layout_cache.clear();
    axis.sizes.erase(index);
}

void axis_set_sizes(Axis& axis, std::map<uint32_t, float> sizes) {
    axis.layout_cache.clear();
    axis.sizes = std::move(sizes);
}

float axis_size(const Axis& axis, uint32_t index) {
    auto found = axis.sizes.find(index);
    return found == axis.sizes.end() ? axis.default_size : found->second;
}

float axis_offset(const Axis& axis, uint32_t index, float default_size) {
    if (axis.sizes.empty()) return default_size * static_cast<float>(index);
    const auto layout = axis.layout_cache.get(axis.sizes);
    const auto& keys = layout->custom_indices;
    const size_t before =
        static_cast<size_t>(std::lower_bound(keys.begin(), keys.end(), index) - keys.begin());
    return default_size * static_cast<float>(index - before) + layout->running_offsets[before];
}

uint32_t axis_index_at(const Axis& axis, float offset, float default_size) {
    if (offset <= 0.0f) return 0;
    if (axis.sizes.empty()) return saturating_index(offset / default_size);
    const auto layout = axis.layout_cache.get(axis.sizes);
    const auto& keys = layout->custom_indices;
    const auto& sums = layout->running_offsets;
    const size_t n = keys.size();
    if (n == 0) return saturating_index(offset / default_size);
    auto start = [&](size_t k) {
        return static_cast<float>(keys[k] - k) * default_size + sums[k];
    };
    // Starts grow with k (sizes are never negative), so the count of entries
    // starting at or before the offset is a binary search.
    size_t lo = 0;
    size_t hi = n;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (start(mid) <= offset) lo = mid + 1;
        else hi = mid;
    }
    if (lo == 0) return saturating_index(offset / default_size);
    const size_t e = lo - 1;
    const float end = start(e) + (sums[e + 1] - sums[e]);
    if (offset < end) return keys[e];
    const uint64_t index = uint64_t{keys[e]} + 1 + saturating_index((offset - end) / default_size);
    return index > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(index);
}

std::vector<uint32_t> axis_visible_indices(const Axis& axis, uint32_t first, uint32_t last) {
    std::vector<uint32_t> indices;
    if (last < first) return indices;
    indices.reserve(std::min<size_t>(size_t{last} - first + 1, size_t{1} << 20));
    for (uint64_t i = first; i <= last; ++i) {
        const auto found = axis.sizes.find(static_cast<uint32_t>(i));
        if (found != axis.sizes.end() && found->second == 0.0f) continue;
        indices.push_back(static_cast<uint32_t>(i));
    }
    return indices;
}

}  // namespace zorv::sheet
