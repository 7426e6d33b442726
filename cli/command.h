#pragma once
// What every subcommand of quillane-calc shares: how it is called, how its
// arguments are parsed (CLI11) and reported, and how its numbers are read.
// Each subcommand lives in a file of its own and is listed in main.cpp.

#include "design/limits.h"

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace cli {

struct Invocation {
    std::string_view name;         // "design"
    std::vector<std::string> args; // after the subcommand's name
    char separator;                // of the user's regional settings
};

using Run = int (*)(const Invocation &);

struct Command {
    std::string_view name;
    Run run;
    std::string_view usage; // one or more "quillane-calc NAME ..." lines
};

// A problem with the input: one line on stderr, exit status 1.
struct Problem {
    std::string text;
};

// Exit statuses: 0 done, 1 bad input, 2 wrong usage.
constexpr int kDone = 0, kBadInput = 1, kWrongUsage = 2;

int report(const Problem &problem);
// The usage line on stderr, and the status of wrong usage.
int wrongUsage(std::string_view usage);
// Everything the commands print goes through here, to stdout or stderr.
void put(std::FILE *to, std::string_view text);
// Flushes stdout; the errno of the first write to it that failed, 0 if all
// of the output was written.
int flushOutput();
// From now on, what would go to stdout and stderr is appended to these
// strings instead (both null: the streams again). For the fuzz target.
void captureOutput(std::string *out, std::string *err);

// Parses the arguments into `app`, whose positionals land in `positionals`;
// "--" ends the options. Help is printed. Wrong usage (an unknown option, a
// missing value, an option given twice) is one line and `usage` on stderr.
// Returns the exit status to end with, or nothing to go on.
std::optional<int> parse(CLI::App &app, const Invocation &call, std::string_view help,
                         std::string_view usage);

// How a command starts: it adds its options to `app`, then parse() reads the
// call, with exactly `count` values beside the options.
class Arguments {
  public:
    CLI::App app;
    std::vector<std::string> positionals;

    explicit Arguments(std::size_t count);
    // An exit status to end with (help printed, wrong usage or a wrong count
    // of values reported), or nothing to go on.
    std::optional<int> parse(const Invocation &call, std::string_view help, std::string_view usage);

  private:
    std::size_t m_count;
};

std::string integerText(long long value);
// A count and its noun, the noun's plural (an "s") for every count but 1:
// "1 band", "0 bands", "19 bands".
std::string countText(long long count, std::string_view noun);

// Moves a read value into `target`, or hands back the problem:
// if (auto problem = take(x, positiveValue(...))) return *problem;
template <class T, class U> std::optional<Problem> take(T &target, std::variant<U, Problem> read) {
    if (auto *problem = std::get_if<Problem>(&read))
        return std::move(*problem);
    target = static_cast<T>(std::get<U>(std::move(read)));
    return std::nullopt;
}

// A plain-text table: columns as wide as their widest cell, two spaces apart,
// each left- or right-aligned.
struct Column {
    std::string heading;
    bool left;
};
std::string table(const std::vector<Column> &columns,
                  const std::vector<std::vector<std::string>> &rows);

// Lines of a command's --help: each option, then its text from `column` on
// (on a line of its own after an option too long for the column).
struct OptionHelp {
    std::string_view option, text;
};
std::string optionHelp(const std::vector<OptionHelp> &lines, std::size_t column);

// Readers for option and argument texts; `what` names the option ("--gbw")
// or the argument ("FREQ") in the message.
std::variant<double, Problem> positiveValue(std::string_view what, const std::string &text,
                                            char separator);
// The widest values an option takes, and for its message what they are:
// "the resistor limits (0.001 to 1e12 ohms)".
struct Limits {
    double lo, hi;
    std::string_view unit, what;
};
inline constexpr Limits kResistorLimits{design::limits::minOhms, design::limits::maxOhms, "ohms",
                                        "resistor limits"};
inline constexpr Limits kCapacitorLimits{design::limits::minFarads, design::limits::maxFarads, "F",
                                         "capacitor limits"};
inline constexpr Limits kGbwLimits{design::limits::minGbw, design::limits::maxGbw, "Hz",
                                   "GBW limits"};
inline constexpr Limits kA0Limits{design::limits::minA0, design::limits::maxA0, "",
                                  "open-loop gain limits"};
inline constexpr Limits kFrequencyLimits{design::limits::minFrequency, design::limits::maxFrequency,
                                         "Hz", "frequency limits"};
inline constexpr Limits kRatioLimits{design::limits::minRatio, design::limits::maxRatio, "",
                                     "limits of a gain or Q"};
inline constexpr Limits kTemperatureLimits{
    design::limits::minTemperature, design::limits::maxTemperature, "K", "temperature limits"};
inline constexpr Limits kSignalLimits{0, design::limits::maxSignal, "V rms", "signal limits"};
std::string limitsText(const Limits &limits, char separator);
// A positive value within the limits.
std::variant<double, Problem> limitedValue(std::string_view what, const std::string &text,
                                           char separator, const Limits &limits);
// A whole number from lo to hi, read exactly (no rounding to a double first).
std::variant<long long, Problem> wholeNumber(std::string_view what, const std::string &text,
                                             char separator, long long lo, long long hi);

} // namespace cli
