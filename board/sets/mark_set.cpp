#include "board/sets/mark_set.hpp"

#include <algorithm>

#include "board/bit_count.hpp"

namespace freecells {

namespace {
constexpr std::size_t kInitialSlots = 16;
}

void MarkSet::reset(uint32_t universe) {
  // Clean whichever form holds members, so that both forms are empty from here on.
  if (dense_ && touched_) {
    std::fill(bits_.begin(), bits_.end(), 0);
  } else if (!dense_ && size_ != 0) {
    if (slots_.size() > kInitialSlots) {
      slots_.assign(kInitialSlots, kEmpty);  // a large table would make later resets slow
      slots_.shrink_to_fit();
    } else {
      std::fill(slots_.begin(), slots_.end(), kEmpty);
    }
  }
  size_ = 0;
  touched_ = false;
  universe_ = universe;
  dense_ = universe <= kDenseLimit;
  if (dense_) {
    bits_.resize((static_cast<std::size_t>(universe) + 63) / 64);  // all zero
    return;
  }
  bits_.clear();
  if (bits_.capacity() > kDenseLimit / 64) bits_.shrink_to_fit();
  if (slots_.empty()) slots_.assign(kInitialSlots, kEmpty);
  shift_ = 64 - std::countr_zero(kInitialSlots);
}

void MarkSet::insert_hashed(uint32_t v) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = home(v);
  while (slots_[i] != kEmpty) {
    if (slots_[i] == v) return;
    i = (i + 1) & mask;
  }
  slots_[i] = v;
  ++size_;
  if (std::size_t{size_} * 2 > slots_.size()) grow_table();
}

uint32_t MarkSet::size() const {
  if (!dense_) return size_;
  return touched_ ? static_cast<uint32_t>(count_bits(bits_.data(), bits_.size())) : 0;
}

void MarkSet::sorted(std::vector<uint32_t>& out) const {
  out.clear();
  out.reserve(size());
  for_each([&](uint32_t v) { out.push_back(v); });
  if (!dense_) std::sort(out.begin(), out.end());  // a bitset already yields ascending order
}

void MarkSet::grow_table() {
  // Once the table (4 bytes a slot) would outweigh a bitset (1 bit a value), switch.
  if ((slots_.size() * 2) * 32 >= universe_) {
    make_dense();
    return;
  }
  std::vector<uint32_t> old(slots_.size() * 2, kEmpty);
  old.swap(slots_);
  shift_ -= 1;
  const std::size_t mask = slots_.size() - 1;
  for (uint32_t v : old) {
    if (v == kEmpty) continue;
    std::size_t i = home(v);
    while (slots_[i] != kEmpty) i = (i + 1) & mask;
    slots_[i] = v;
  }
}

void MarkSet::make_dense() {
  bits_.assign((static_cast<std::size_t>(universe_) + 63) / 64, 0);
  for (uint32_t v : slots_) {
    if (v != kEmpty) bits_[v >> 6] |= uint64_t{1} << (v & 63);
  }
  slots_.clear();
  slots_.shrink_to_fit();
  size_ = 0;
  dense_ = true;
  touched_ = true;
}

}  // namespace freecells
