#include "cli/rankoptions.h"

#include "design/noise.h"
#include "design/values.h"

namespace cli {

RankOptions::RankOptions(std::initializer_list<RankLimit> limits) {
    for (const RankLimit &limit : limits)
        m_limits.push_back({limit, {}, nullptr});
}

void RankOptions::add(CLI::App &app) {
    app.add_option("--rank", m_rank);
    for (Limit &limit : m_limits)
        limit.option = app.add_option(std::string(limit.limit.option), limit.text);
}

std::string cappedRankingLine(const std::string &lead) {
    return (lead.empty() ? "Only" : lead + "only") + std::string(" the best ") +
           integerText(static_cast<long long>(design::kQuietRankedMost)) +
           " designs by error were ranked by noise; more lie within the error limit (a lower "
           "--max-error or narrower ranges rank them all).\n";
}

std::variant<Rank, Problem> RankOptions::read(char separator) const {
    if (m_rank != "error" && m_rank != "noise")
        return Problem{"--rank: " + design::quotedInput(m_rank) + " is neither error nor noise"};
    Rank rank;
    rank.byNoise = m_rank == "noise";
    for (const Limit &given : m_limits) {
        if (given.option->count() == 0)
            continue;
        const RankLimit &limit = given.limit;
        const std::string option(limit.option);
        if (!rank.byNoise)
            return Problem{option + ": needs --rank noise"};
        if (rank.limitOf)
            return Problem{option + ": give either " + std::string(rank.limitOf->option) + " or " +
                           option + ", not both"};
        std::string number = given.text;
        // "1%", "0.5dB" or "0.5 dB".
        if (number.ends_with(limit.unit)) {
            number.resize(number.size() - limit.unit.size());
            if (number.ends_with(' '))
                number.pop_back();
        }
        const auto value = design::readValue(number, separator);
        if (!value || !(*value >= 0 && *value <= limit.most))
            return Problem{option + ": " + design::quotedInput(given.text) + " is no " +
                           std::string(limit.what) + " from 0 to " +
                           design::figureText(limit.most, separator, 3) +
                           (limit.unit == "%" ? "" : " ") + std::string(limit.unit)};
        rank.limit = *value / limit.scale;
        rank.limitOf = &limit;
    }
    return rank;
}

} // namespace cli
