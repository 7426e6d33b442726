#pragma once
// How a designing command ranks what it finds, for design, cascade and bank:
// --rank error|noise and the limit that goes with noise (a design's
// --max-error P%, a cascade's --max-deviation DB; a bank takes either, as its
// bands are), with their checks.

#include "cli/command.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// The limit's option: its name, the unit it is written in (a suffix the
// user may add), the largest value and what the value is, for the messages;
// a value read is divided by `scale` ("1%" is 0.01).
struct RankLimit {
    std::string_view option, unit, what;
    double most, scale;
};
inline constexpr RankLimit kMaxError{"--max-error", "%", "error", 10, 100};
inline constexpr RankLimit kMaxDeviation{"--max-deviation", "dB", "deviation", 10, 1};

struct Rank {
    bool byNoise = false;
    std::optional<double> limit;        // with noise, when given
    const RankLimit *limitOf = nullptr; // the option that gave it
    std::string_view name() const { return byNoise ? "noise" : "error"; }
};

// The line that says a ranking by noise saw only the best designs by error
// (design::kQuietRankedMost), after `lead` ("For bands 25 and 31, ").
std::string cappedRankingLine(const std::string &lead = {});

class RankOptions {
  public:
    explicit RankOptions(std::initializer_list<RankLimit> limits);
    void add(CLI::App &app);
    // At most one limit, and only with noise.
    std::variant<Rank, Problem> read(char separator) const;

  private:
    struct Limit {
        RankLimit limit;
        std::string text;
        CLI::Option *option = nullptr;
    };
    std::vector<Limit> m_limits;
    std::string m_rank = "error";
};

} // namespace cli
