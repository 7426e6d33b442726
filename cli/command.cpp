/*
 * Gives the commands their common ground: parsing through CLI11, checked numbers, text layout and
 * output. Arguments::parse runs cli::parse and then checks the count of positionals; an empty
 * result means go on, a status means end with it. The value readers return either the number or a
 * Problem, which report prints and turns into a status. Text goes through put, which shares the
 * capture pointers and the first stdout error with flushOutput, so flushOutput belongs after the
 * last put.
 */
#include "cli/command.h"

#include "design/values.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>

namespace cli {

namespace {
// Null means the real stream. The strings belong to the caller and must outlive the capture.
std::string *g_out = nullptr, *g_err = nullptr;
int g_outError = 0; // errno of the first write to stdout that failed
} // namespace

// Passing null for both ends the capture.
void captureOutput(std::string *out, std::string *err) {
    g_out = out;
    g_err = err;
}

// Any stream other than stdout counts as stderr when capturing. A failed write is remembered for
// stdout alone, and the first error is kept because later ones may merely follow from it.
void put(std::FILE *to, std::string_view text) {
    if (std::string *into = to == stdout ? g_out : g_err)
        into->append(text);
    else if (std::fwrite(text.data(), 1, text.size(), to) != text.size() && to == stdout &&
             g_outError == 0)
        g_outError = errno != 0 ? errno : EIO;
}

// errno is cleared so that a stale value is not taken for the cause. ferror catches a write that
// failed earlier even when this flush succeeds. Zero means no failure was noted.
int flushOutput() {
    errno = 0;
    if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && g_outError == 0)
        g_outError = errno != 0 ? errno : EIO;
    return g_outError;
}

int report(const Problem &problem) {
    put(stderr, problem.text);
    put(stderr, "\n");
    return kBadInput;
}

int wrongUsage(std::string_view usage) {
    put(stderr, usage);
    return kWrongUsage;
}

namespace {

// CLI11 names the option before a colon: "--series: 1 required TEXT missing".
std::string optionOf(const std::string &message) {
    const auto colon = message.find(':');
    return colon == std::string::npos ? message : message.substr(0, colon);
}

} // namespace

// The longest 64-bit value, -9223372036854775808, takes 20 characters, so the buffer of 24
// suffices and the error code goes unchecked.
std::string integerText(long long value) {
    std::array<char, 24> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    return std::string(buf.data(), res.ptr);
}

// Adds a plain "s" for counts other than 1, zero included, so the noun must form its plural that
// way.
std::string countText(long long count, std::string_view noun) {
    return integerText(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

std::optional<int> parse(CLI::App &app, const Invocation &call, std::string_view help,
                         std::string_view usage) {
    // Help wins over mistakes elsewhere on the line, but after "--" a "-h" is an ordinary value
    // and does not count.
    const auto end = std::find(call.args.begin(), call.args.end(), "--");
    if (std::find_if(call.args.begin(), end,
                     [](const std::string &a) { return a == "-h" || a == "--help"; }) != end) {
        put(stdout, help);
        return kDone;
    }
    const auto misused = [&](const std::string &what) {
        put(stderr, what + "\n");
        return wrongUsage(usage);
    };
    // Unknown options then land in remaining() and are refused below in this program's own words.
    app.allow_extras();
    // A flag given twice is refused as an option with a value is: none of
    // them counts.
    for (CLI::Option *flag : app.get_options(
             [](CLI::Option *o) { return o->get_expected_max() == 0 && !o->get_positional(); }))
        flag->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    // CLI11 takes its vector back to front, hence the reverse iterators.
    std::vector<std::string> args(call.args.rbegin(), call.args.rend());
    // ArgumentMismatch derives from ParseError, so its handler has to stand first.
    try {
        app.parse(args);
    } catch (const CLI::ArgumentMismatch &e) {
        const std::string message = e.what();
        const std::string option = optionOf(message);
        if (message.find("missing") != std::string::npos)
            return misused(option + ": a value is missing");
        // "At least 2 required but received 1" and "At Most 2 required but
        // received 3" are a wrong count of values when the option stands
        // once: "--edges 700" or "--band 1 2 3".
        // "--count 1" or "--count=1".
        const auto given = std::count_if(call.args.begin(), end, [&](const std::string &a) {
            return a == option || a.starts_with(option + "=");
        });
        const auto count = message.find(" required but received");
        // Cuts out the word before " required": "At least 2 required but received 1" yields "takes
        // 2 values".
        if (given < 2 && count != std::string::npos) {
            const auto number = message.rfind(' ', count - 1);
            return misused(option + ": takes " + message.substr(number + 1, count - number - 1) +
                           " values");
        }
        return misused(option + ": given more than once");
    } catch (const CLI::ParseError &e) {
        return misused(design::quotedInput(e.what()));
    }
    // CLI11 hands "--" back among the extras once it has ended the options.
    auto extras = app.remaining();
    if (const auto dashes = std::find(extras.begin(), extras.end(), "--");
        end != call.args.end() && dashes != extras.end())
        extras.erase(dashes);
    if (!extras.empty())
        return misused(design::quotedInput(extras.front()) + ": unknown option");
    return std::nullopt;
}

// An empty set_help_flag removes CLI11's own help option, leaving -h and --help to cli::parse.
// Positionals are gathered without a limit and counted in parse.
Arguments::Arguments(std::size_t count) : m_count(count) {
    app.set_help_flag();
    app.add_option("values", positionals);
}

std::optional<int> Arguments::parse(const Invocation &call, std::string_view help,
                                    std::string_view usage) {
    if (const auto status = cli::parse(app, call, help, usage))
        return *status;
    if (positionals.size() != m_count)
        return wrongUsage(usage);
    return std::nullopt;
}

// Each row needs a cell for every column, as cells are indexed unchecked. Widths are counted in
// bytes.
std::string table(const std::vector<Column> &columns,
                  const std::vector<std::vector<std::string>> &rows) {
    std::vector<std::size_t> width(columns.size());
    for (std::size_t c = 0; c < columns.size(); ++c) {
        width[c] = columns[c].heading.size();
        for (const auto &row : rows)
            width[c] = std::max(width[c], row[c].size());
    }
    auto line = [&](auto cell) {
        std::string out;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const std::string text = cell(c);
            const std::string pad(width[c] - text.size(), ' ');
            out += c == 0 ? "" : "  ";
            // A left-aligned last column gets no padding, which avoids trailing blanks.
            out += columns[c].left ? text + (c + 1 < columns.size() ? pad : "") : pad + text;
        }
        return out + "\n";
    };
    std::string out = line([&](std::size_t c) { return columns[c].heading; });
    for (const auto &row : rows)
        out += line([&](std::size_t c) { return row[c]; });
    return out;
}

std::string optionHelp(const std::vector<OptionHelp> &lines, std::size_t column) {
    std::string help;
    for (const auto &[option, text] : lines) {
        std::string line = "  " + std::string(option);
        // Needs at least one blank before the text. At column 17, "  --csv" gets 10 blanks, while
        // "  --temperature K" is 17 long already and pushes its text to the next line.
        line = line.size() < column ? line + std::string(column - line.size(), ' ')
                                    : line + "\n" + std::string(column, ' ');
        help += line + std::string(text) + "\n";
    }
    return help;
}

std::variant<double, Problem> positiveValue(std::string_view what, const std::string &text,
                                            char separator) {
    const auto value = design::readValue(text, separator);
    if (!value)
        return Problem{std::string(what) + ": " + design::quotedInput(text) + " is not a number"};
    // Written as a negation so that NaN is refused too.
    if (!(*value > 0))
        return Problem{std::string(what) + ": " + design::quotedInput(text) +
                       " must be above zero"};
    return *value;
}

std::variant<double, Problem> limitedValue(std::string_view what, const std::string &text,
                                           char separator, const Limits &limits) {
    auto value = positiveValue(what, text, separator);
    // A Problem from positiveValue makes get_if null and passes through unchanged.
    if (const double *v = std::get_if<double>(&value);
        v && !design::limits::within(*v, limits.lo, limits.hi))
        return Problem{std::string(what) + ": " + design::quotedInput(text) + " lies outside " +
                       limitsText(limits, separator)};
    return value;
}

std::string limitsText(const Limits &limits, char separator) {
    return "the " + std::string(limits.what) + " (" + design::figureText(limits.lo, separator, 6) +
           " to " + design::figureText(limits.hi, separator, 6) + (limits.unit.empty() ? "" : " ") +
           std::string(limits.unit) + ")";
}

std::variant<long long, Problem> wholeNumber(std::string_view what, const std::string &text,
                                             char separator, long long lo, long long hi) {
    // Two steps for two messages: "abc" is not a number, while 2.5 is one but not whole. Both lo
    // and hi are allowed.
    if (!design::readValue(text, separator))
        return Problem{std::string(what) + ": " + design::quotedInput(text) + " is not a number"};
    const auto value = design::readWholeNumber(text, separator);
    if (!value || *value < lo || *value > hi)
        return Problem{std::string(what) + ": " + design::quotedInput(text) +
                       " is not a whole number from " + integerText(lo) + " to " + integerText(hi)};
    return *value;
}

} // namespace cli
