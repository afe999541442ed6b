/*
 * Answers whether the processor supports a comma-separated list of instruction sets, and whether a
 * build leaves out a copy by its name or by those sets. Each set name is looked up in one table of
 * probes, and a name without a row counts as lacking. The preferred names are the only state that
 * changes, one string shared by the whole program.
 */
#include "board/cpu_features.hpp"

#include <string>

namespace freecells {

namespace {

#if FREECELLS_VECTOR_COPIES
// __builtin_cpu_supports takes only a literal: one row a name.
#define FREECELLS_FEATURE(name)                            \
  {                                                        \
    name, [] { return __builtin_cpu_supports(name) != 0; } \
  }
struct Feature {
  std::string_view name;
  bool (*present)();
};
const Feature kFeatures[] = {
    FREECELLS_FEATURE("popcnt"),          FREECELLS_FEATURE("avx2"),
    FREECELLS_FEATURE("avx512f"),         FREECELLS_FEATURE("avx512bw"),
    FREECELLS_FEATURE("avx512dq"),        FREECELLS_FEATURE("avx512vl"),
    FREECELLS_FEATURE("avx512vpopcntdq"), FREECELLS_FEATURE("avx512vp2intersect"),
};
#undef FREECELLS_FEATURE

const Feature* find(std::string_view name) {
  for (const Feature& feature : kFeatures) {
    if (feature.name == name) return &feature;
  }
  return nullptr;
}

bool has(std::string_view name) {
  const Feature* feature = find(name);
  return feature != nullptr && feature->present();
}
#else
bool has(std::string_view) { return false; }
#endif

}  // namespace

bool processor_feature_known(std::string_view name) {
#if FREECELLS_VECTOR_COPIES
  return find(name) != nullptr;
#else
  return false;
#endif
}

// The copies a build leaves out (-DFREECELLS_LEAVE_OUT), as a comma-separated list of names.
#ifndef FREECELLS_LEFT_OUT_COPIES
#define FREECELLS_LEFT_OUT_COPIES ""
#endif

bool named_in(std::string_view name, std::string_view names) {
  return any_listed(names, [name](std::string_view listed) { return listed == name; });
}

LeftOut left_out_of_this_build() {
#ifdef FREECELLS_AVX2_ONLY
  return {FREECELLS_LEFT_OUT_COPIES, kAvx2OnlyLacks};
#else
  return {FREECELLS_LEFT_OUT_COPIES, ""};
#endif
}

namespace {
// Whether the set `name` is one of `sets`, each a whole name or, ending in '*', a beginning.
bool set_named_in(std::string_view name, std::string_view sets) {
  return any_listed(sets, [name](std::string_view listed) {
    // The empty test must come before back(). For "avx512*" the star is dropped, so "avx512f"
    // matches the beginning "avx512" and "avx2" does not.
    if (listed.empty() || listed.back() != '*') return listed == name;
    return name.starts_with(listed.substr(0, listed.size() - 1));
  });
}
}  // namespace

bool leaves_out(const LeftOut& left_out, std::string_view name, std::string_view features) {
  // any_listed passes one empty name for an empty list, so without these emptiness tests a
  // nameless copy would match an empty list of copies, and a portable copy an empty list of sets.
  if (!name.empty() && named_in(name, left_out.copies)) return true;
  return !features.empty() && !left_out.sets.empty() &&
         any_listed(features,
                    [&](std::string_view set) { return set_named_in(set, left_out.sets); });
}

namespace {
std::string& preferred_names() {
  static std::string names;
  return names;
}
}  // namespace

void prefer_copies(std::string_view names) { preferred_names() = names; }

// The view points into the stored string, so it holds only until the next prefer_copies.
std::string_view preferred_copies() { return preferred_names(); }

bool processor_has(std::string_view features) {
#ifdef FREECELLS_PORTABLE_ONLY
  return features.empty();  // a build that times the portable copies
#endif
#if FREECELLS_VECTOR_COPIES
  // Fills the data __builtin_cpu_supports reads, which may not be ready during static
  // initialisation.
  __builtin_cpu_init();
#endif
  // Without this test an empty list would reach has() as one empty name and be refused.
  return features.empty() ||
         !any_listed(features, [](std::string_view feature) { return !has(feature); });
}

}  // namespace freecells
