// The flat table from precedent cells to their dependents that the
// dependency graph looks up once per cell a recalculation walks through.
#include <algorithm>
#include <bit>
#include <stdexcept>

#include "sheet/workbook/dependencies.h"

namespace zorv::sheet {

namespace {

// Rows per run of consecutive slots.
constexpr std::uint32_t kRunShift = 4;
constexpr std::size_t kMinCapacity = 16;

}  // namespace

std::size_t CellDependentsMap::home(const SheetCell& key) const {
    const std::uint64_t h = cell_pos_hash(SheetCell{key.sheet, key.row >> kRunShift, key.col});
    const std::size_t base = static_cast<std::size_t>((h * 0x9E3779B97F4A7C15ULL) >> shift_);
    return (base + (key.row & ((1u << kRunShift) - 1))) & (slots_.size() - 1);
}

std::size_t CellDependentsMap::probe(const SheetCell& key) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = home(key);
    while (slots_[i].used && !(slots_[i].key == key)) i = (i + 1) & mask;
    return i;
}

const CellDependents* CellDependentsMap::find(const SheetCell& key) const {
    if (size_ == 0) return nullptr;
    const Slot& slot = slots_[probe(key)];
    return slot.used ? &slot.value : nullptr;
}

CellDependents* CellDependentsMap::find(const SheetCell& key) {
    return const_cast<CellDependents*>(static_cast<const CellDependentsMap&>(*this).find(key));
}

const CellDependents& CellDependentsMap::at(const SheetCell& key) const {
    const CellDependents* found = find(key);
    if (!found) throw std::out_of_range("cell has no dependents");
    return *found;
}

void CellDependentsMap::rebuild(std::size_t capacity) {
    std::vector<Slot> old = std::move(slots_);
    slots_.clear();
    slots_.resize(capacity);
    shift_ = 64 - static_cast<unsigned>(std::countr_zero(capacity));
    for (Slot& slot : old) {
        if (!slot.used) continue;
        Slot& target = slots_[probe(slot.key)];
        target = std::move(slot);
    }
}

void CellDependentsMap::reserve(std::size_t count) {
    std::size_t capacity = kMinCapacity;
    while (capacity < count * 2) capacity <<= 1;
    if (capacity > slots_.size()) rebuild(capacity);
}

std::pair<CellDependents*, bool> CellDependentsMap::try_emplace(const SheetCell& key, CellDependents value) {
    if ((size_ + 1) * 2 > slots_.size()) rebuild(std::max(kMinCapacity, slots_.size() * 2));
    Slot& slot = slots_[probe(key)];
    if (slot.used) return {&slot.value, false};
    slot.key = key;
    slot.used = true;
    slot.value = std::move(value);
    ++size_;
    return {&slot.value, true};
}

bool CellDependentsMap::erase(const SheetCell& key) {
    if (size_ == 0) return false;
    const std::size_t mask = slots_.size() - 1;
    std::size_t hole = probe(key);
    if (!slots_[hole].used) return false;
    // Backward shift: later entries of the probe chain that may sit in the
    // hole move up, so lookups never stop early at it.
    for (std::size_t j = (hole + 1) & mask; slots_[j].used; j = (j + 1) & mask) {
        const std::size_t wanted = home(slots_[j].key);
        if (((j - wanted) & mask) >= ((j - hole) & mask)) {
            slots_[hole] = std::move(slots_[j]);
            hole = j;
        }
    }
    slots_[hole] = Slot{};
    --size_;
    return true;
}

}  // namespace zorv::sheet
