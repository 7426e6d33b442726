// Designing a bank band by band, moving bands onto shared capacitor values
// when asked, and counting the parts to buy.

#include "design/bank.h"

#include "design/series.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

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
        if (!q || !std::isfinite(*q))
            return Failure{"The crossover level must be below 0 dB."};
        return *q;
    }
    return halfPowerQ(options.system);
}

int distinctValues(const std::vector<BankBand> &bands) {
    std::vector<double> r, c;
    for (const BankBand &band : bands) {
        const Parts &p = band.design.parts;
        r.insert(r.end(), {p.r1, p.r2, p.r3});
        c.insert(c.end(), {p.c1, p.c2});
    }
    const auto count = [](std::vector<double> &values) {
        std::sort(values.begin(), values.end());
        return static_cast<int>(std::unique(values.begin(), values.end(), sameValue) -
                                values.begin());
    };
    return count(r) + count(c);
}

// Capacitor sharing as a set cover: a capacitor value covers a band when the
// band's best design with it is within the limit (or within the band's own
// best error, where that is already worse). The value that covers the most
// bands still uncovered is taken first, ties going to the smaller summed
// error; then each band takes the best of the taken values that cover it.
// Greedy cover is not always the least set, but it never takes a value that
// covers no new band, and every band is covered by its own best value.
void shareCapacitors(std::vector<BankBand> &bands, const SearchOptions &search, double limit) {
    const Series &series = search.capacitorSeries ? *search.capacitorSeries : *findSeries("E6");
    const std::vector<double> caps = seriesValues(series, search.capMin, search.capMax);
    const std::size_t n = bands.size();

    std::vector<std::vector<std::optional<Candidate>>> with(n);
    for (std::size_t j = 0; j < n; ++j) {
        with[j].resize(caps.size());
        SearchOptions fixed = search;
        fixed.count = 1;
        for (std::size_t v = 0; v < caps.size(); ++v) {
            if (sameValue(caps[v], bands[j].design.parts.c1)) {
                with[j][v] = bands[j].design;
                continue;
            }
            fixed.fixedCap = caps[v];
            const auto found = design::search(bands[j].target, fixed);
            if (const auto *list = std::get_if<std::vector<Candidate>>(&found);
                list && !list->empty())
                with[j][v] = list->front();
        }
    }
    const auto covers = [&](std::size_t j, std::size_t v) {
        return with[j][v] && with[j][v]->error <= std::max(limit, bands[j].design.error);
    };

    std::vector<bool> covered(n, false), taken(caps.size(), false);
    for (;;) {
        std::size_t best = caps.size();
        int bestCount = 0;
        double bestError = 0;
        for (std::size_t v = 0; v < caps.size(); ++v) {
            int count = 0;
            double error = 0;
            for (std::size_t j = 0; j < n; ++j)
                if (!covered[j] && covers(j, v)) {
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
            covered[j] = covered[j] || covers(j, best);
    }

    for (std::size_t j = 0; j < n; ++j) {
        std::optional<std::size_t> choice;
        for (std::size_t v = 0; v < caps.size(); ++v)
            if (taken[v] && covers(j, v) &&
                (!choice || with[j][v]->error < with[j][*choice]->error))
                choice = v;
        if (choice)
            bands[j].design = *with[j][*choice];
    }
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
    const auto q = bankQ(options);
    if (const auto *failure = std::get_if<Failure>(&q))
        return *failure;

    BankDesign bank;
    bank.system = options.system;
    bank.q = std::get<double>(q);
    bank.gain = options.gain;
    bank.opamp = options.search.opamp;
    bank.resistorSeries =
        options.search.resistorSeries ? options.search.resistorSeries->name : "E24";
    bank.capacitorSeries = options.search.fixedCap          ? std::string_view()
                           : options.search.capacitorSeries ? options.search.capacitorSeries->name
                                                            : "E6";

    SearchOptions search = options.search;
    search.count = 1;
    for (std::size_t i = *first; i <= *last; ++i) {
        const Target target{all[i].f, bank.gain, bank.q};
        auto found = design::search(target, search);
        if (const auto *failure = std::get_if<Failure>(&found))
            return Failure{"Band " + std::string(all[i].label) + ": " + failure->message};
        const auto &list = std::get<std::vector<Candidate>>(found);
        if (list.empty())
            return Failure{"Band " + std::string(all[i].label) + " has no design."};
        bank.bands.push_back({all[i], target, list.front(), std::nullopt});
    }

    if (options.shareCapacitorsWithin && !options.search.fixedCap) {
        std::vector<BankBand> shared = bank.bands;
        shareCapacitors(shared, search, *options.shareCapacitorsWithin);
        const int saved = distinctValues(bank.bands) - distinctValues(shared);
        if (saved > 0) {
            bank.bands = std::move(shared);
            bank.valuesSaved = saved;
        }
    }

    if (options.tolerance)
        for (BankBand &band : bank.bands)
            band.tolerance =
                tolerance(band.design.parts, bank.opamp, band.target.f0, *options.tolerance);
    return bank;
}

PartsList partsList(const BankDesign &bank) {
    PartsList list;
    const auto add = [&](char kind, double value, std::string_view series) {
        for (BomLine &line : list.lines)
            if (line.kind == kind && sameValue(line.value, value)) {
                ++line.count;
                return;
            }
        list.lines.push_back({kind, value, series, 1});
    };
    for (const BankBand &band : bank.bands) {
        const Parts &p = band.design.parts;
        for (double r : {p.r1, p.r2, p.r3})
            add('R', r, bank.resistorSeries);
        for (double c : {p.c1, p.c2})
            add('C', c, bank.capacitorSeries);
    }
    std::sort(list.lines.begin(), list.lines.end(), [](const BomLine &a, const BomLine &b) {
        if (a.kind != b.kind)
            return a.kind == 'R';
        return a.value < b.value;
    });
    const int n = static_cast<int>(bank.bands.size());
    list.resistors = 3 * n;
    list.capacitors = 2 * n;
    list.opAmps = n;
    list.distinctValues = static_cast<int>(list.lines.size());
    return list;
}

} // namespace design
