// The run's directory (run_directory.hpp).
#include "driver/parallel/run_directory.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace freecells {

namespace {

// A run's directory's name, its last six letters mkdtemp's.
constexpr char kPattern[] = "freecells-parallel.XXXXXX";

}  // namespace

RunDirectory::RunDirectory() {
  const char* base = std::getenv("TMPDIR");
  from_tmpdir_ = base != nullptr && *base != '\0';
  parent_ = from_tmpdir_ ? base : "/tmp";
  // GNU parallel runs in the directory: its names in it must hold from anywhere.
  char here[4096];
  if (parent_[0] != '/' && getcwd(here, sizeof here) != nullptr) {
    parent_ = std::string(here) + "/" + parent_;
  }
}

std::string RunDirectory::where() const {
  return from_tmpdir_ ? "TMPDIR (" + parent_ + ")" : parent_;
}

int RunDirectory::make() {
  if (made()) return 0;
  std::string path = parent_ + "/" + kPattern;
  if (mkdtemp(path.data()) == nullptr) return errno;
  path_ = path;
  name_ = path.substr(parent_.size() + 1);
  return 0;
}

int RunDirectory::try_make() const {
  // An unnamed file where the directory would go asks for the same rights as making it, at a
  // fraction of the cost of making and removing a directory; a file system without unnamed
  // files is tried with the directory itself.
  if (const int file = open(parent_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600); file >= 0) {
    close(file);
    return 0;
  }
  if (errno != EOPNOTSUPP && errno != EISDIR) return errno;
  std::string path = parent_ + "/" + kPattern;
  if (mkdtemp(path.data()) == nullptr) return errno;
  rmdir(path.c_str());
  return 0;
}

bool file_size_limited() {
  rlimit limit;
  return getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

void remove_directory(const std::string& path) {
  if (path.empty()) return;
  // A few passes: a file made while the first pass reads the directory is taken by the next.
  for (int pass = 0; pass < 3; ++pass) {
    if (DIR* dir = opendir(path.c_str())) {
      while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") unlinkat(dirfd(dir), entry->d_name, 0);
      }
      closedir(dir);
    }
    if (rmdir(path.c_str()) == 0 || (errno != ENOTEMPTY && errno != EEXIST)) return;
  }
}

}  // namespace freecells
