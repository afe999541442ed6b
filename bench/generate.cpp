// freecells_gen W H K CASES [SEED]: writes CASES cases of a W x H board with K positions
// drawn uniformly from the board, then 0 0 0. The same arguments always give the same bytes.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: freecells_gen W H K CASES [SEED]\n");
    return 2;
  }
  const int64_t w = std::atoll(argv[1]), h = std::atoll(argv[2]), k = std::atoll(argv[3]);
  const int64_t cases = std::atoll(argv[4]);
  std::mt19937_64 rng(argc > 5 ? std::strtoull(argv[5], nullptr, 10) : 1);
  std::uniform_int_distribution<int64_t> column(1, w), row(1, h);
  std::string out;
  const auto number = [&](int64_t v, char end) {
    char text[24];
    out.append(text, std::to_chars(text, text + sizeof text, v).ptr);
    out += end;
    if (out.size() > (1 << 20)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  };
  for (int64_t c = 0; c < cases; ++c) {
    number(w, ' ');
    number(h, ' ');
    number(k, '\n');
    for (int64_t j = 0; j < k; ++j) {
      number(column(rng), ' ');
      number(row(rng), '\n');
    }
  }
  out += "0 0 0\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
