// The job slots of a run (slots.hpp).
#include "driver/parallel/slots.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

namespace freecells {

namespace {

// The slots of one sshlogin: its "N/" prefix, after any "@GROUPS/", else the default.
int64_t login_slots(std::string_view login, int64_t otherwise) {
  // A group prefix goes first, so that its slash is not taken for the one after a count:
  // "@a/4/host" becomes "4/host" and gives 4. With no slash at all, "@a" is emptied and falls to
  // the default.
  if (login.starts_with('@')) {
    const std::size_t groups = login.find('/');
    login.remove_prefix(groups == std::string_view::npos ? login.size() : groups + 1);
  }
  const std::size_t slash = login.find('/');
  int64_t n = 0;
  if (slash != std::string_view::npos && slash > 0) {
    // The digits must fill the whole prefix: "4x/host" stops short of the slash, "0/host" fails n
    // > 0, and a number past int64_t sets the error, so all three take the default.
    const auto [end, error] = std::from_chars(login.data(), login.data() + slash, n);
    if (error == std::errc() && end == login.data() + slash && n > 0) return n;
  }
  return otherwise;
}

// The result is a view into `text`, so a caller that keeps it must copy it. Taking "\r" too lets a
// file with CRLF line ends read the same.
std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

}  // namespace

bool read_logins(const ParallelOptions& options, std::vector<std::string>& logins,
                 std::string& error) {
  for (const std::string& list : options.logins) {
    std::size_t start = 0;
    for (;;) {  // -S takes a comma-separated list
      const std::size_t comma = list.find(',', start);
      // On the last item comma is npos, and substr cuts the oversized count at the list's end.
      // Empty items are dropped: "a,,b" gives a and b.
      const std::string_view login = trimmed(std::string_view(list).substr(start, comma - start));
      if (!login.empty()) logins.emplace_back(login);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  if (!options.login_file.empty()) {
    std::ifstream file(options.login_file);
    if (!file) {
      const int open_error = errno;  // before anything else can set it
      error =
          "cannot read the sshlogin file " + options.login_file + ": " + std::strerror(open_error);
      return false;
    }
    for (std::string line; std::getline(file, line);) {
      const std::string_view login = trimmed(line);
      if (!login.empty() && login[0] != '#') logins.emplace_back(login);
    }
  }
  return true;
}

int64_t slots_per_host(const ParallelOptions& options) {
  // hardware_concurrency may return 0 where the count is unknown, hence the floor of 1.
  return options.jobs.value_or(std::max<int64_t>(std::thread::hardware_concurrency(), 1));
}

bool count_slots(const ParallelOptions& options, int64_t& slots, std::string& error) {
  const int64_t each = slots_per_host(options);
  if (!options.hosts()) {
    slots = each;
    return true;
  }
  std::vector<std::string> logins;
  if (!read_logins(options, logins, error)) return false;
  slots = 0;
  // With -j 8, the logins "2/a" and "b" give 2 + 8 = 10.
  for (const std::string& login : logins) slots += login_slots(login, each);
  slots = std::max<int64_t>(slots, 1);
  return true;
}

}  // namespace freecells
