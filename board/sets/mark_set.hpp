// A set of integers drawn from [0, universe), used for the marked columns, rows and
// ray residues of a board.
//
// Small universes (at most 2^16 values) are a bitset; larger ones start as an open-addressing
// hash set and turn into a bitset once the table would take more room than the bitset. A hash
// set that would outgrow 2^20 slots (4 MB, about half a million members) on a universe too
// large for a bitset turns into a sorted array instead: 4 bytes a member, where the table
// takes 8 to 16. Values are appended to it unsorted and merged in once the appended part
// reaches a quarter of the array, and settle() merges in the rest before any read.
// So memory is O(min(universe / 8, 16 * size)) bytes, or up to 32 bytes for each member
// expect() announced, and never grows with a board's area.
// insert is O(1) expected (amortised O(log size) for a sorted array); contains is O(1)
// expected, O(log size) for a sorted array. reset is O(1) for an untouched set; otherwise it
// clears the form in use: up to universe / 64 words of a bitset (1024 at most for a set that
// started as one, even after a single insert), or a hash table or array, whose memory it
// gives back.
//
// Tested: tests/mark_set_test.cpp (against std::set across resets, every form and the largest
// universe) and, as the board's storage, by every board test.
#pragma once

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <span>
#include <vector>

#include "board/bits.hpp"

namespace freecells {

class MarkSet {
 public:
  // Empties the set and sets its universe; keeps allocated storage where it can.
  void reset(uint32_t universe);

  // A hint, on an empty set: about `members` values follow. A hash table takes its final size
  // at once, where growing to it by doubling would clear a fresh table and rehash every time;
  // where that table would take at least half the room of a bitset, the set is the bitset at
  // once (10^5 members of 10^7 values: 1.25 MB where the table takes 1 MB), as setting a bit
  // costs less than placing a value, in a set-up that each part of a case repeats. Past the
  // largest table, growth decides.
  void expect(uint32_t members);

  // Adds v (v < universe). A bitset only sets the bit: no read of its old value stands
  // in the way when many pieces hit the same few words.
  [[gnu::always_inline]] void insert(uint32_t v) {
    if (!dense_) return insert_hashed(v);
    set_bit(bits_.data(), v);
    touched_ = true;
  }

  // Merges the values appended to a sorted array into it; the reads below need it done.
  void settle() {
    if (sorted_ && settled_ != values_.size()) merge_appended();
  }

  bool contains(uint32_t v) const {
    if (dense_) return test_bit(bits_.data(), v);
    if (sorted_) {
      assert(settled_ == values_.size());
      return std::binary_search(values_.begin(), values_.end(), v);
    }
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = home(v); slots_[i] != kEmpty; i = (i + 1) & mask) {
      if (slots_[i] == v) return true;
    }
    return false;
  }

  // The bitset, one bit per value of the universe, or nullptr while the set is hashed.
  const uint64_t* dense_words() const { return dense_ ? bits_.data() : nullptr; }

  // The same words for a caller that sets bits itself (v < universe only), or nullptr while
  // the set is hashed. Valid until the next reset; the set counts as touched from here on.
  uint64_t* dense_words_for_writing() {
    if (!dense_) return nullptr;
    touched_ = true;
    return bits_.data();
  }

  // The number of members: O(1) for a hash set, a popcount over the words for a bitset.
  uint32_t size() const;
  uint32_t universe() const { return universe_; }

  // Calls f(v) once for every member: in ascending order for a bitset or a sorted array
  // (sorted() relies on it), in no particular order for a hash set.
  template <class F>
  void for_each(F&& f) const {
    if (sorted_) {
      assert(settled_ == values_.size());
      for (const uint32_t v : values_) f(v);
    } else if (dense_) {
      for (std::size_t w = 0; w < bits_.size(); ++w) {
        for (uint64_t word = bits_[w]; word != 0; word &= word - 1) {
          f(static_cast<uint32_t>(w * 64 + static_cast<unsigned>(std::countr_zero(word))));
        }
      }
    } else {
      for (uint32_t slot : slots_) {
        if (slot != kEmpty) f(slot);
      }
    }
  }

  // The members in ascending order, written into out (cleared first).
  void sorted(std::vector<uint32_t>& out) const;

  // The members in ascending order: the set's own array where it is one, else written into
  // `scratch` (as sorted() does). Valid until the set or scratch changes.
  std::span<const uint32_t> ascending(std::vector<uint32_t>& scratch) const {
    if (sorted_) {
      assert(settled_ == values_.size());
      return values_;
    }
    sorted(scratch);
    return scratch;
  }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;  // never a member: universe <= 2^31 + 1
  static constexpr uint32_t kDenseLimit = 1u << 16;
  static constexpr std::size_t kMaxSlots = std::size_t{1} << 20;

  [[gnu::noinline]] void insert_hashed(uint32_t v);
  void make_dense();
  void make_sorted();
  void grow_table();
  void append(uint32_t v);
  void merge_appended();
  std::size_t home(uint32_t v) const {
    // Fibonacci hashing: the top bits of the product spread consecutive values apart.
    return static_cast<std::size_t>((v * 0x9E3779B97F4A7C15ull) >> shift_);
  }

  uint32_t universe_ = 0;
  uint32_t size_ = 0;     // hash set members
  bool touched_ = false;  // some bit of the bitset may be set
  bool dense_ = true;
  bool sorted_ = false;  // a sorted array, not a hash set (while !dense_)
  std::vector<uint64_t> bits_;
  std::vector<uint32_t> slots_;  // power-of-two size, at most half full
  int shift_ = 64;
  // The sorted array: members ascending in [0, settled_), then values appended since.
  std::vector<uint32_t> values_;
  std::size_t settled_ = 0;
};

}  // namespace freecells
