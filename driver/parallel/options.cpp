// The command line of freecells-parallel (options.hpp): each option a row of kOptions.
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

// Parses `text` as a whole number of at least `least` into `value`; false where it is not one.
bool parse_number(std::string_view text, int64_t least, std::optional<int64_t>& value) {
  int64_t n = 0;
  if (read_integer_argument(text, n) != ArgumentRead::ok || n < least) return false;
  value = n;
  return true;
}

// An option: its names, and the one field it sets: a flag (it takes no value), a word (a value
// that is not empty), one more of a list of words, or a whole number of at least 1 (which
// `number_is` names in the error line).
struct Option {
  std::string_view name, long_name = {};
  bool ParallelOptions::*flag = nullptr;
  std::string ParallelOptions::*word = nullptr;
  std::vector<std::string> ParallelOptions::*words = nullptr;
  std::optional<int64_t> ParallelOptions::*number = nullptr;
  std::string_view number_is = {};
};

constexpr Option kOptions[] = {
    {.name = "-j",
     .long_name = "--jobs",
     .number = &ParallelOptions::jobs,
     .number_is = "the job slots"},
    {.name = "-S", .long_name = "--sshlogin", .words = &ParallelOptions::logins},
    {.name = "--slf", .long_name = "--sshloginfile", .word = &ParallelOptions::login_file},
    {.name = "--joblog", .word = &ParallelOptions::joblog},
    {.name = "--retries", .number = &ParallelOptions::retries, .number_is = "the tries"},
    {.name = "--timeout", .number = &ParallelOptions::timeout, .number_is = "the seconds"},
    {.name = "--bar", .flag = &ParallelOptions::bar},
    {.name = "--spread", .flag = &ParallelOptions::spread},
    {.name = "-h", .long_name = "--help", .flag = &ParallelOptions::help},
    {.name = "--version", .flag = &ParallelOptions::version},
};

const Option* find_option(std::string_view name) {
  for (const Option& option : kOptions) {
    if (name == option.name || (!option.long_name.empty() && name == option.long_name)) {
      return &option;
    }
  }
  return nullptr;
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
    std::string_view name = arg;
    std::optional<std::string_view> value;
    if (arg.starts_with("--")) {
      if (const std::size_t equals = arg.find('='); equals != std::string_view::npos) {
        name = arg.substr(0, equals);
        value = arg.substr(equals + 1);
      }
    } else if (arg.size() > 2) {
      name = arg.substr(0, 2);
      value = arg.substr(2);
    }
    const Option* option = find_option(name);
    // A flag takes no value: "--bar=1" is no option.
    if (option == nullptr || (option->flag != nullptr && value)) {
      error = "unknown option " + std::string(arg) + "; " + std::string(kParallelUsage);
      return std::nullopt;
    }
    if (option->flag != nullptr) {
      options.*option->flag = true;
      continue;
    }
    if (!value) value = args.value();
    if (!value || (option->number == nullptr && value->empty())) {
      error = "option " + std::string(name) + " needs a value; " + std::string(kParallelUsage);
      return std::nullopt;
    }
    if (option->word != nullptr) options.*option->word = std::string(*value);
    if (option->words != nullptr) (options.*option->words).emplace_back(*value);
    if (option->number != nullptr && !parse_number(*value, 1, options.*option->number)) {
      error = std::string(name) + " " + std::string(*value) + ": " +
              std::string(option->number_is) + " must be a whole number of at least 1";
      return std::nullopt;
    }
  }
  return options;
}

}  // namespace freecells
