// The command line of freecells-parallel (options.hpp).
#include "driver/parallel/options.hpp"

#include "driver/arguments.hpp"

namespace freecells {

namespace {

// The arguments in turn; value() takes the next one as an option's value where it is not
// attached ("-j 4", not "-j4" or "--jobs=4").
class Arguments {
 public:
  explicit Arguments(std::span<const std::string_view> arguments) : arguments_(arguments) {}
  bool done() const { return next_ >= arguments_.size(); }
  std::string_view take() { return arguments_[next_++]; }
  std::optional<std::string_view> value() {
    if (done()) return std::nullopt;
    return take();
  }

 private:
  std::span<const std::string_view> arguments_;
  std::size_t next_ = 0;
};

bool count(std::string_view text, int64_t least, std::optional<int64_t>& value) {
  int64_t n = 0;
  if (read_integer_argument(text, n) != ArgumentRead::ok || n < least) return false;
  value = n;
  return true;
}

}  // namespace

std::optional<ParallelOptions> read_options(std::span<const std::string_view> arguments,
                                            std::string& error) {
  ParallelOptions options;
  Arguments args(arguments);
  bool files_only = false, have_file = false;
  while (!args.done()) {
    std::string_view arg = args.take();
    if (files_only || arg == "-" || arg.empty() || arg[0] != '-') {
      if (have_file) {
        error = "one FILE at most; " + std::string(kParallelUsage);
        return std::nullopt;
      }
      have_file = true;
      // "-" is standard input, but after "--", where it names a file.
      if (files_only || arg != "-") options.file = std::string(arg);
      continue;
    }
    if (arg == "--") {
      files_only = true;
      continue;
    }
    // The option's name and, where attached, its value.
    std::string_view name = arg, attached;
    bool has_attached = false;
    if (arg.starts_with("--")) {
      if (const std::size_t equals = arg.find('='); equals != std::string_view::npos) {
        name = arg.substr(0, equals);
        attached = arg.substr(equals + 1);
        has_attached = true;
      }
    } else if (arg.size() > 2) {
      name = arg.substr(0, 2);
      attached = arg.substr(2);
      has_attached = true;
    }
    const auto value = [&]() -> std::optional<std::string_view> {
      if (has_attached) return attached;
      return args.value();
    };
    const auto missing = [&] {
      error = "option " + std::string(name) + " needs a value; " + std::string(kParallelUsage);
      return std::nullopt;
    };
    if (name == "-j" || name == "--jobs") {
      const auto text = value();
      if (!text) return missing();
      if (!count(*text, 1, options.jobs)) {
        error = std::string(name) + " " + std::string(*text) + ": the job slots must be a whole " +
                "number of at least 1";
        return std::nullopt;
      }
    } else if (name == "-S" || name == "--sshlogin") {
      const auto text = value();
      if (!text || text->empty()) return missing();
      options.logins.emplace_back(*text);
    } else if (name == "--slf" || name == "--sshloginfile") {
      const auto text = value();
      if (!text || text->empty()) return missing();
      options.login_file = std::string(*text);
    } else if (name == "--joblog") {
      const auto text = value();
      if (!text || text->empty()) return missing();
      options.joblog = std::string(*text);
    } else if (name == "--retries") {
      const auto text = value();
      if (!text) return missing();
      if (!count(*text, 1, options.retries)) {
        error = "--retries " + std::string(*text) + ": the tries must be a whole number of at " +
                "least 1";
        return std::nullopt;
      }
    } else if (name == "--bar" && !has_attached) {
      options.bar = true;
    } else if (name == "--spread" && !has_attached) {
      options.spread = true;
    } else if ((name == "-h" || name == "--help") && !has_attached) {
      options.help = true;
    } else if (name == "--version" && !has_attached) {
      options.version = true;
    } else {
      error = "unknown option " + std::string(arg) + "; " + std::string(kParallelUsage);
      return std::nullopt;
    }
  }
  return options;
}

}  // namespace freecells
