// Designing a bank band by band, moving bands onto shared capacitor values
// when asked, and counting the parts to buy.

#include "design/bankstages.h"
#include "design/limits.h"
#include "design/noise.h"
#include "design/series.h"
#include "design/values.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <thread>

namespace design {
namespace {

std::optional<std::size_t> position(const std::vector<Band> &all, const Band &band) {
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].k == band.k && all[i].label == band.label)
            return i;
    return std::nullopt;
}

// Two series values are one part when they agree to far better than any
// tolerance; the factor keeps a last-bit difference from splitting a line.
bool sameValue(double a, double b) {
    return std::abs(a - b) <= 1e-9 * std::max(std::abs(a), std::abs(b));
}

std::variant<double, Failure> bankQ(const BankOptions &options) {
    if (options.q && options.crossoverDb)
        return Failure{"Give either Q or the crossover level, not both."};
    if (options.q) {
        if (!(*options.q > 0) || !std::isfinite(*options.q))
            return Failure{"Q must be a number above 0."};
        return *options.q;
    }
    if (options.crossoverDb) {
        const auto q = crossoverQ(options.system, *options.crossoverDb);
        if (!limits::within(*options.crossoverDb, limits::minCrossoverDb, limits::maxCrossoverDb) ||
            !q || !std::isfinite(*q))
            return Failure{
                "The crossover level must lie from " +
                figureText(limits::minCrossoverDb, options.search.separator, 6) + " to " +
                figureText(limits::maxCrossoverDb, options.search.separator, 6) + " dB."};
        return *q;
    }
    return halfPowerQ(options.system);
}

// How many parts of the bank have each value, to see what a change of one
// band's parts does to the number of values to buy.
class ValueCounts {
  public:
    explicit ValueCounts(const std::vector<BankBand> &bands) {
        for (const BankBand &band : bands)
            add(band.design.parts, 1);
    }
    void add(const Parts &p, int sign) {
        for (double r : {p.r1, p.r2, p.r3})
            bump('R', r, sign);
        for (double c : {p.c1, p.c2})
            bump('C', c, sign);
    }
    int distinct() const { return static_cast<int>(m_counts.size()); }
    int uses(char kind, double value) const {
        const auto found = m_counts.find({kind, value});
        return found == m_counts.end() ? 0 : found->second;
    }

  private:
    struct Less {
        bool operator()(const std::pair<char, double> &a, const std::pair<char, double> &b) const {
            if (a.first != b.first)
                return a.first < b.first;
            return a.second < b.second && !sameValue(a.second, b.second);
        }
    };
    void bump(char kind, double value, int sign) {
        const auto [at, added] = m_counts.try_emplace({kind, value}, 0);
        at->second += sign;
        if (at->second == 0)
            m_counts.erase(at);
    }
    std::map<std::pair<char, double>, int, Less> m_counts;
};

// For each band and each capacitor value of the range, the band's best
// design with that value, kept only where its error stays within the limit
// (or within the band's own best error, where that is already worse). One
// exactly at it is within, by the search's own rule: the same design at
// another capacitor may round its error a unit in the last place beyond.
using Choices = std::vector<std::vector<std::optional<Candidate>>>;

Choices allowedChoices(const std::vector<BankBand> &bands, const std::vector<double> &caps,
                       const SearchOptions &search, double limit, int threads) {
    Choices with(bands.size(), std::vector<std::optional<Candidate>>(caps.size()));
    parallelFor(bands.size(), threads, [&](std::size_t j) {
        SearchOptions fixed = search;
        fixed.count = 1;
        const double allowed = std::max(limit, bands[j].design.error);
        for (std::size_t v = 0; v < caps.size(); ++v) {
            if (sameValue(caps[v], bands[j].design.parts.c1)) {
                with[j][v] = bands[j].design;
                continue;
            }
            fixed.fixedCap = caps[v];
            const auto found = design::search(bands[j].target, fixed);
            const auto *list = std::get_if<std::vector<Candidate>>(&found);
            if (list && !list->empty() && withinError(list->front().error, allowed))
                with[j][v] = list->front();
        }
    });
    return with;
}

// Greedy set cover of the bands by capacitor values: the value that the most
// bands not yet covered may take goes first, ties to the smaller summed
// error; then each band takes the best of the chosen values. It sees only
// the capacitors.
std::vector<BankBand> coverByCapacitors(std::vector<BankBand> bands, const Choices &with) {
    const std::size_t n = bands.size(), values = n ? with[0].size() : 0;
    std::vector<bool> covered(n, false), taken(values, false);
    for (;;) {
        std::size_t best = values;
        int bestCount = 0;
        double bestError = 0;
        for (std::size_t v = 0; v < values; ++v) {
            int count = 0;
            double error = 0;
            for (std::size_t j = 0; j < n; ++j)
                if (!covered[j] && with[j][v]) {
                    ++count;
                    error += with[j][v]->error;
                }
            if (count > bestCount || (count == bestCount && count > 0 && error < bestError)) {
                best = v;
                bestCount = count;
                bestError = error;
            }
        }
        if (bestCount == 0)
            break;
        taken[best] = true;
        for (std::size_t j = 0; j < n; ++j)
            covered[j] = covered[j] || with[j][best].has_value();
    }
    for (std::size_t j = 0; j < n; ++j) {
        std::optional<std::size_t> choice;
        for (std::size_t v = 0; v < values; ++v)
            if (taken[v] && with[j][v] && (!choice || with[j][v]->error < with[j][*choice]->error))
                choice = v;
        if (choice)
            bands[j].design = *with[j][*choice];
    }
    return bands;
}

// What moves together: each band on its own, and the bands whose centres are
// a power of ten apart (25, 250 and 2k5 of the third-octave system), which
// with capacitors a power of ten apart take the same resistors.
std::vector<std::vector<std::size_t>> moveGroups(const std::vector<BankBand> &bands) {
    std::vector<std::vector<std::size_t>> groups;
    for (std::size_t j = 0; j < bands.size(); ++j)
        groups.push_back({j});
    std::vector<bool> placed(bands.size(), false);
    for (std::size_t j = 0; j < bands.size(); ++j) {
        if (placed[j])
            continue;
        std::vector<std::size_t> family = {j};
        for (std::size_t m = j + 1; m < bands.size(); ++m) {
            const double decades = std::log10(bands[m].target.f0 / bands[j].target.f0);
            if (std::abs(decades - std::round(decades)) < 1e-9) {
                family.push_back(m);
                placed[m] = true;
            }
        }
        if (family.size() > 1)
            groups.push_back(std::move(family));
    }
    return groups;
}

// Local search over all the bank's values: each step moves one group onto
// capacitor values, at least one of them used by a band outside the group,
// where that removes the most distinct values, R and C together (ties to the
// smaller summed error); it stops when no move removes one. Counting
// resistors matters: bands a decade apart share their resistors through
// capacitors a factor ten apart, and a move that saves a capacitor but needs
// three new resistors does not pay.
void moveOntoSharedCapacitors(std::vector<BankBand> &bands, const Choices &with,
                              const std::vector<double> &caps) {
    const auto groups = moveGroups(bands);
    const auto capIndex = [&](double cap) -> std::optional<std::size_t> {
        for (std::size_t v = 0; v < caps.size(); ++v)
            if (sameValue(caps[v], cap))
                return v;
        return std::nullopt;
    };
    ValueCounts counts(bands);
    std::vector<std::pair<std::size_t, const Candidate *>> best, move;
    for (;;) {
        best.clear();
        int bestDelta = 0;
        double bestError = 0;
        for (const auto &group : groups) {
            for (std::size_t v = 0; v < caps.size(); ++v) {
                move.clear();
                bool changed = false;
                for (std::size_t m : group) {
                    const auto index =
                        capIndex(caps[v] * bands[group.front()].target.f0 / bands[m].target.f0);
                    if (!index || !with[m][*index])
                        break;
                    move.emplace_back(m, &*with[m][*index]);
                    changed = changed || !sameValue(caps[*index], bands[m].design.parts.c1);
                }
                if (move.size() != group.size() || !changed)
                    continue;
                const int before = counts.distinct();
                for (const auto &[m, c] : move)
                    counts.add(bands[m].design.parts, -1);
                bool shared = false;
                double error = 0;
                for (const auto &[m, c] : move) {
                    shared = shared || counts.uses('C', c->parts.c1) > 0;
                    error += c->error;
                }
                for (const auto &[m, c] : move)
                    counts.add(c->parts, 1);
                const int delta = counts.distinct() - before;
                for (const auto &[m, c] : move) {
                    counts.add(c->parts, -1);
                    counts.add(bands[m].design.parts, 1);
                }
                if (shared && (delta < bestDelta ||
                               (delta == bestDelta && !best.empty() && error < bestError))) {
                    best = move;
                    bestDelta = delta;
                    bestError = error;
                }
            }
        }
        if (best.empty())
            break;
        for (const auto &[m, c] : best) {
            counts.add(bands[m].design.parts, -1);
            counts.add(c->parts, 1);
            bands[m].design = *c;
        }
    }
}

// Capacitor sharing: the local search run from the bank as designed and from
// the greedy cover, and the one with fewer values kept. Neither is sure to
// find the least number there is, but every band stays within its limit and
// the result never has more values than the bank as designed.
std::vector<BankBand> shareCapacitors(const std::vector<BankBand> &bands,
                                      const SearchOptions &search, double limit, int threads) {
    const Series &series = search.capacitorSeries ? *search.capacitorSeries : *findSeries("E6");
    const std::vector<double> caps = seriesValues(series, search.capMin, search.capMax);
    const Choices with = allowedChoices(bands, caps, search, limit, threads);
    std::vector<BankBand> fromBank = bands;
    moveOntoSharedCapacitors(fromBank, with, caps);
    std::vector<BankBand> fromCover = coverByCapacitors(bands, with);
    moveOntoSharedCapacitors(fromCover, with, caps);
    return ValueCounts(fromCover).distinct() < ValueCounts(fromBank).distinct() ? fromCover
                                                                                : fromBank;
}

} // namespace

std::variant<BankDesign, Failure> designBank(const BankOptions &options) {
    const std::vector<Band> all = bands(options.system);
    const auto first = options.first ? position(all, *options.first) : std::size_t{0};
    const auto last = options.last ? position(all, *options.last) : all.size() - 1;
    if (!first)
        return Failure{"The first band is no band of this system."};
    if (!last)
        return Failure{"The last band is no band of this system."};
    if (*first > *last)
        return Failure{"The first band (" + std::string(all[*first].label) +
                       ") lies above the last (" + std::string(all[*last].label) + "); swap them."};
    if (!(options.gain > 0) || !std::isfinite(options.gain))
        return Failure{"The gain must be a number above 0."};
    const bool cascades = options.order != 1 || options.filterClass;
    const auto q =
        cascades ? std::variant<double, Failure>(halfPowerQ(options.system)) : bankQ(options);
    if (const auto *failure = std::get_if<Failure>(&q))
        return *failure;

    BankDesign bank;
    bank.system = options.system;
    bank.q = std::get<double>(q);
    bank.gain = options.gain;
    bank.order = options.order;
    bank.response = options.response;
    bank.rippleDb = options.rippleDb;
    bank.filterClass = options.filterClass;
    bank.opamp = options.search.opamp;
    bank.resistorSeries =
        options.search.resistorSeries ? options.search.resistorSeries->name : "E24";
    bank.capacitorSeries = options.search.fixedCap          ? std::string_view()
                           : options.search.capacitorSeries ? options.search.capacitorSeries->name
                                                            : "E6";
    if (cascades) {
        if (auto failure = designCascadeBands(
                bank, std::span(all).subspan(*first, *last - *first + 1), options))
            return *failure;
        return bank;
    }

    const bool quiet = options.rank == CascadeRank::Noise;
    if (quiet && options.shareCapacitorsWithin)
        return Failure{"Capacitor sharing moves bands by their error: rank the bank by error to "
                       "share capacitors."};
    SearchOptions search = options.search;
    search.count = 1;
    const std::size_t n = *last - *first + 1;
    std::vector<std::variant<std::vector<Candidate>, Failure>> found(n);
    std::vector<QuietCoverage> coverage(n);
    const auto designBand = [&](std::size_t i, std::size_t rankedMost) {
        const Target target{all[*first + i].f, bank.gain, bank.q};
        if (!quiet) {
            found[i] = design::search(target, search);
            return;
        }
        auto designs =
            quietest(target, search, options.noise, options.maxError, &coverage[i], rankedMost);
        if (auto *failure = std::get_if<Failure>(&designs))
            found[i] = std::move(*failure);
        else
            found[i] =
                std::vector<Candidate>{std::get<std::vector<QuietDesign>>(designs).front().design};
    };
    // Ranked by noise, a band holds every design within its limit while it
    // ranks them, some 430 MB when there are a million. Side by side each
    // band ranks at most kQuietFirstPass (a few megabytes); one with more
    // within its limit is ranked again in full, one band at a time. Either
    // way a band has the design of a full ranking.
    parallelFor(n, options.threads, [&](std::size_t i) { designBand(i, kQuietFirstPass); });
    for (std::size_t i = 0; quiet && i < n; ++i)
        if (coverage[i].capped)
            designBand(i, kQuietRankedMost);
    for (std::size_t i = 0; i < n; ++i) {
        const Band &band = all[*first + i];
        if (const auto *failure = std::get_if<Failure>(&found[i]))
            return Failure{"Band " + std::string(band.label) + ": " + failure->message};
        const auto &list = std::get<std::vector<Candidate>>(found[i]);
        if (list.empty())
            return Failure{"Band " + std::string(band.label) + " has no design."};
        bank.bands.push_back(
            {band, {band.f, bank.gain, bank.q}, list.front(), {}, {}, {}, {}, coverage[i].capped});
    }

    if (options.shareCapacitorsWithin && !options.search.fixedCap) {
        std::vector<BankBand> shared =
            shareCapacitors(bank.bands, search, *options.shareCapacitorsWithin, options.threads);
        const int saved = ValueCounts(bank.bands).distinct() - ValueCounts(shared).distinct();
        if (saved > 0) {
            bank.bands = std::move(shared);
            bank.valuesSaved = saved;
        }
    }

    if (options.tolerance)
        parallelFor(
            n, toleranceThreads(options.threads, options.tolerance->samples), [&](std::size_t i) {
                BankBand &band = bank.bands[i];
                band.tolerance =
                    tolerance(band.design.parts, bank.opamp, band.target.f0, *options.tolerance);
            });
    return bank;
}

PartsList partsList(std::span<const Parts> stages, std::string_view resistorSeries,
                    std::string_view capacitorSeries) {
    PartsList list;
    const auto add = [&](char kind, double value, std::string_view series) {
        for (BomLine &line : list.lines)
            if (line.kind == kind && sameValue(line.value, value)) {
                ++line.count;
                return;
            }
        list.lines.push_back({kind, value, series, 1});
    };
    for (const Parts &p : stages) {
        for (double r : {p.r1, p.r2, p.r3})
            add('R', r, resistorSeries);
        for (double c : {p.c1, p.c2})
            add('C', c, capacitorSeries);
    }
    std::sort(list.lines.begin(), list.lines.end(), [](const BomLine &a, const BomLine &b) {
        if (a.kind != b.kind)
            return a.kind == 'R';
        return a.value < b.value;
    });
    const int n = static_cast<int>(stages.size());
    list.resistors = 3 * n;
    list.capacitors = 2 * n;
    list.opAmps = n;
    list.distinctValues = static_cast<int>(list.lines.size());
    return list;
}

namespace {

// What `threads` asks for: itself, or for 0 one per core.
std::size_t workers(int threads) {
    return threads > 0 ? static_cast<std::size_t>(threads)
                       : std::max(1u, std::thread::hardware_concurrency());
}

} // namespace

int toleranceThreads(int threads, int samples) {
    const std::size_t fit = kToleranceMemoryBudget / toleranceMemory(samples);
    return static_cast<int>(std::clamp<std::size_t>(fit, 1, workers(threads)));
}

void parallelFor(std::size_t n, int threads, const std::function<void(std::size_t)> &work) {
    const std::size_t count = std::min(n, workers(threads));
    std::atomic<std::size_t> next{0};
    const auto drain = [&] {
        for (std::size_t i; (i = next++) < n;)
            work(i);
    };
    std::vector<std::jthread> pool;
    for (std::size_t t = 1; t < count; ++t)
        pool.emplace_back(drain);
    drain();
}

PartsList partsList(const BankDesign &bank) {
    std::vector<Parts> stages;
    for (const BankBand &band : bank.bands)
        for (const Parts *p : bandStages(band))
            stages.push_back(*p);
    return partsList(stages, bank.resistorSeries, bank.capacitorSeries);
}

} // namespace design
