// The run's directory: where freecells-parallel keeps its files while it runs (a pipe's copy,
// the hosts each job was tried on, GNU parallel's log and standard error, the link to the input).
//
// It lies under $TMPDIR (or /tmp), mode 700, and holds nothing but plain files. Whatever the
// stream, the run's start tries it (a run that cannot make it ends there), and makes it where it
// is wanted from the start (a pipe's copy, hosts); a file's stream has it made when GNU parallel
// starts, so that one counted in this process makes none. It is removed at the end, on a stop
// signal too, and by the run's guardian after SIGKILL (stop_signals.hpp). A relative $TMPDIR is
// taken from the working directory at the start.
//
// Tested: tests/parallel_faults.sh (TMPDIR relative, missing, unwritable, removed as GNU parallel
// is to start; every row leaves $TMPDIR empty), tests/parallel_lines.sh.
#pragma once

#include <string>

namespace freecells {

// Whether a file size limit (ulimit -f) holds this process and its children: it holds the run's
// files too, and GNU parallel's of the jobs' answers.
bool file_size_limited();

// Removes a run's directory and the plain files in it; nothing for an empty path.
void remove_directory(const std::string& path);

class RunDirectory {
 public:
  RunDirectory();
  // Removed with the object, on every way out that unwinds (memory running out included); a
  // stop signal, which ends the process at once, removes it itself (stop_signals.hpp).
  ~RunDirectory() { remove_directory(path_); }
  RunDirectory(const RunDirectory&) = delete;
  RunDirectory& operator=(const RunDirectory&) = delete;
  // 0 or an errno value; once made, 0.
  int make();
  // Makes a directory where this one would be made, and removes it: 0 or make's errno value.
  int try_make() const;
  bool made() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  const std::string& parent() const { return parent_; }
  // Where it is made, for a line that says it could not be: "TMPDIR (PATH)" or "/tmp".
  std::string where() const;
  const std::string& name() const { return name_; }

 private:
  std::string parent_, path_, name_;
  bool from_tmpdir_ = false;
};

}  // namespace freecells
