#include "board/sets/mark_set.hpp"

#include <algorithm>

#include "board/bit_count.hpp"
#include "board/sets/sort_values.hpp"

namespace freecells {

namespace {
constexpr std::size_t kInitialSlots = 16;
}

void MarkSet::reset(uint32_t universe) {
  // Clean whichever form holds members, so that every form is empty from here on.
  if (sorted_) {
    values_.clear();
    values_.shrink_to_fit();  // the next case may be small: give the memory back
    settled_ = 0;
    sorted_ = false;
  } else if (dense_ && touched_) {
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

void MarkSet::expect(uint32_t members) {
  if (dense_ || sorted_ || size_ != 0) return;
  // The table grows once more than half full: 2 * members slots hold them.
  const std::size_t slots = std::bit_ceil(std::max(kInitialSlots, std::size_t{members} * 2));
  if (slots * 64 >= universe_ && slots <= kMaxSlots) return make_dense();
  if (slots <= slots_.size() || slots > kMaxSlots) return;
  slots_.assign(slots, kEmpty);
  shift_ = 64 - std::countr_zero(slots);
}

void MarkSet::insert_hashed(uint32_t v) {
  if (sorted_) return append(v);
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
  if (sorted_) {
    assert(settled_ == values_.size());
    return static_cast<uint32_t>(values_.size());
  }
  if (!dense_) return size_;
  return touched_ ? static_cast<uint32_t>(count_bits(bits_.data(), bits_.size())) : 0;
}

void MarkSet::sorted(std::vector<uint32_t>& out) const {
  out.clear();
  out.reserve(size());
  for_each([&](uint32_t v) { out.push_back(v); });
  if (!dense_ && !sorted_) sort_values(out.data(), out.data() + out.size());  // the others ascend
}

void MarkSet::grow_table() {
  // Once the table (4 bytes a slot) would outweigh a bitset (1 bit a value), switch; once it
  // would pass kMaxSlots, turn into a sorted array (4 bytes a member).
  if ((slots_.size() * 2) * 32 >= universe_) {
    make_dense();
    return;
  }
  if (slots_.size() * 2 > kMaxSlots) {
    make_sorted();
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
    if (v != kEmpty) set_bit(bits_.data(), v);
  }
  slots_.clear();
  slots_.shrink_to_fit();
  size_ = 0;
  dense_ = true;
  touched_ = true;
}

void MarkSet::make_sorted() {
  values_.clear();
  values_.reserve(std::size_t{size_} + std::size_t{size_} / 4);
  for (uint32_t v : slots_) {
    if (v != kEmpty) values_.push_back(v);
  }
  sort_values(values_.data(), values_.data() + values_.size());
  settled_ = values_.size();
  slots_.clear();
  slots_.shrink_to_fit();
  size_ = 0;
  sorted_ = true;
}

// Appends to the array; when it is full, first merges what was appended, then grows it by a
// quarter if it is still nearly full. So the appended part stays under a quarter of the
// array, and memory at about 4 bytes a member (the unused capacity is never touched).
void MarkSet::append(uint32_t v) {
  if (values_.size() == values_.capacity()) {
    merge_appended();
    if (values_.size() * 8 > values_.capacity() * 7) {
      values_.reserve(values_.capacity() + values_.capacity() / 4 + 64);
    }
  }
  values_.push_back(v);
}

// Sorts the appended values and merges them into the sorted part, from the back, through a
// copy of the appended part only; duplicates go. A failed allocation leaves the set as it was.
void MarkSet::merge_appended() {
  const auto appended = values_.begin() + static_cast<std::ptrdiff_t>(settled_);
  sort_values(values_.data() + settled_, values_.data() + values_.size());
  values_.erase(std::unique(appended, values_.end()), values_.end());
  const std::vector<uint32_t> added(appended, values_.end());
  std::size_t i = settled_, j = added.size(), k = values_.size();
  while (j > 0) {
    values_[--k] = i > 0 && values_[i - 1] > added[j - 1] ? values_[--i] : added[--j];
  }
  values_.erase(std::unique(values_.begin(), values_.end()), values_.end());
  settled_ = values_.size();
}

}  // namespace freecells
