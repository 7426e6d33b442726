#include "design/series.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace design {

namespace {

// The published tables, not the rounding formula round(10^(i/n)): E24 and
// below keep their historical values (2.7, 3.0 ... 8.2) and E192 has 9.20.
constexpr double kE3[] = {1.0, 2.2, 4.7};
constexpr double kE6[] = {1.0, 1.5, 2.2, 3.3, 4.7, 6.8};
constexpr double kE12[] = {1.0, 1.2, 1.5, 1.8, 2.2, 2.7, 3.3, 3.9, 4.7, 5.6, 6.8, 8.2};
constexpr double kE24[] = {1.0, 1.1, 1.2, 1.3, 1.5, 1.6, 1.8, 2.0, 2.2, 2.4, 2.7, 3.0,
                           3.3, 3.6, 3.9, 4.3, 4.7, 5.1, 5.6, 6.2, 6.8, 7.5, 8.2, 9.1};
constexpr double kE48[] = {1.00, 1.05, 1.10, 1.15, 1.21, 1.27, 1.33, 1.40, 1.47, 1.54, 1.62, 1.69,
                           1.78, 1.87, 1.96, 2.05, 2.15, 2.26, 2.37, 2.49, 2.61, 2.74, 2.87, 3.01,
                           3.16, 3.32, 3.48, 3.65, 3.83, 4.02, 4.22, 4.42, 4.64, 4.87, 5.11, 5.36,
                           5.62, 5.90, 6.19, 6.49, 6.81, 7.15, 7.50, 7.87, 8.25, 8.66, 9.09, 9.53};
constexpr double kE96[] = {
    1.00, 1.02, 1.05, 1.07, 1.10, 1.13, 1.15, 1.18, 1.21, 1.24, 1.27, 1.30, 1.33, 1.37, 1.40, 1.43,
    1.47, 1.50, 1.54, 1.58, 1.62, 1.65, 1.69, 1.74, 1.78, 1.82, 1.87, 1.91, 1.96, 2.00, 2.05, 2.10,
    2.15, 2.21, 2.26, 2.32, 2.37, 2.43, 2.49, 2.55, 2.61, 2.67, 2.74, 2.80, 2.87, 2.94, 3.01, 3.09,
    3.16, 3.24, 3.32, 3.40, 3.48, 3.57, 3.65, 3.74, 3.83, 3.92, 4.02, 4.12, 4.22, 4.32, 4.42, 4.53,
    4.64, 4.75, 4.87, 4.99, 5.11, 5.23, 5.36, 5.49, 5.62, 5.76, 5.90, 6.04, 6.19, 6.34, 6.49, 6.65,
    6.81, 6.98, 7.15, 7.32, 7.50, 7.68, 7.87, 8.06, 8.25, 8.45, 8.66, 8.87, 9.09, 9.31, 9.53, 9.76};
constexpr double kE192[] = {
    1.00, 1.01, 1.02, 1.04, 1.05, 1.06, 1.07, 1.09, 1.10, 1.11, 1.13, 1.14, 1.15, 1.17, 1.18, 1.20,
    1.21, 1.23, 1.24, 1.26, 1.27, 1.29, 1.30, 1.32, 1.33, 1.35, 1.37, 1.38, 1.40, 1.42, 1.43, 1.45,
    1.47, 1.49, 1.50, 1.52, 1.54, 1.56, 1.58, 1.60, 1.62, 1.64, 1.65, 1.67, 1.69, 1.72, 1.74, 1.76,
    1.78, 1.80, 1.82, 1.84, 1.87, 1.89, 1.91, 1.93, 1.96, 1.98, 2.00, 2.03, 2.05, 2.08, 2.10, 2.13,
    2.15, 2.18, 2.21, 2.23, 2.26, 2.29, 2.32, 2.34, 2.37, 2.40, 2.43, 2.46, 2.49, 2.52, 2.55, 2.58,
    2.61, 2.64, 2.67, 2.71, 2.74, 2.77, 2.80, 2.84, 2.87, 2.91, 2.94, 2.98, 3.01, 3.05, 3.09, 3.12,
    3.16, 3.20, 3.24, 3.28, 3.32, 3.36, 3.40, 3.44, 3.48, 3.52, 3.57, 3.61, 3.65, 3.70, 3.74, 3.79,
    3.83, 3.88, 3.92, 3.97, 4.02, 4.07, 4.12, 4.17, 4.22, 4.27, 4.32, 4.37, 4.42, 4.48, 4.53, 4.59,
    4.64, 4.70, 4.75, 4.81, 4.87, 4.93, 4.99, 5.05, 5.11, 5.17, 5.23, 5.30, 5.36, 5.42, 5.49, 5.56,
    5.62, 5.69, 5.76, 5.83, 5.90, 5.97, 6.04, 6.12, 6.19, 6.26, 6.34, 6.42, 6.49, 6.57, 6.65, 6.73,
    6.81, 6.90, 6.98, 7.06, 7.15, 7.23, 7.32, 7.41, 7.50, 7.59, 7.68, 7.77, 7.87, 7.96, 8.06, 8.16,
    8.25, 8.35, 8.45, 8.56, 8.66, 8.76, 8.87, 8.98, 9.09, 9.20, 9.31, 9.42, 9.53, 9.65, 9.76, 9.88};

constexpr std::array kSeries = {
    Series{"E3", kE3},   Series{"E6", kE6},   Series{"E12", kE12},   Series{"E24", kE24},
    Series{"E48", kE48}, Series{"E96", kE96}, Series{"E192", kE192},
};

constexpr double kMaxValue = std::numeric_limits<double>::max();

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The series value `hundredths` x 10^(decade - 2), correctly rounded once
// from the exact decimal: 4.7 in the 1k decade is exactly 4700, and every
// decade a double holds comes out right, not only those whose power of ten
// is exact.
double seriesValue(long hundredths, int decade) {
    std::array<char, 20> digits{}, power{};
    const auto d = std::to_chars(digits.data(), digits.data() + digits.size(), hundredths).ptr;
    const auto p = std::to_chars(power.data(), power.data() + power.size(), decade - 2).ptr;
    std::string text(digits.data(), d);
    text += 'e';
    text.append(power.data(), p);
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Making a value goes through its decimal text, which costs far more than
// the searches that ask for the values again and again: a built-in series'
// values over every decade a part's range can touch (the part limits, with
// the decade either side) are made once, on first use, with their
// reciprocals, which the searches would otherwise divide out every time.
constexpr int kFirstTabled = -17, kLastTabled = 14;

struct Table {
    std::vector<double> values, reciprocals;
};

Table makeTable(const Series &series) {
    Table t;
    for (int decade = kFirstTabled; decade <= kLastTabled; ++decade)
        for (double mantissa : series.decade)
            t.values.push_back(seriesValue(std::lround(mantissa * 100), decade));
    for (double value : t.values)
        t.reciprocals.push_back(1 / value);
    return t;
}

// Each series' table made on its first use: a static of its own, whose
// guard costs a load once it is made (the searches ask on every call).
template <std::size_t I> const Table *tableOf() {
    static const Table table = makeTable(kSeries[I]);
    return &table;
}

template <std::size_t... I>
constexpr std::array<const Table *(*)(), sizeof...(I)> tableMakers(std::index_sequence<I...>) {
    return {&tableOf<I>...};
}

const Table *tableFor(const Series &series) {
    static constexpr auto makers = tableMakers(std::make_index_sequence<kSeries.size()>());
    for (std::size_t i = 0; i < kSeries.size(); ++i)
        if (&series == &kSeries[i])
            return makers[i]();
    return nullptr;
}

} // namespace

std::span<const Series> allSeries() {
    return kSeries;
}

const Series *findSeries(std::string_view name) {
    for (const auto &series : kSeries)
        if (sameName(series.name, name))
            return &series;
    return nullptr;
}

namespace {

// The decades the values of [low, high] lie in, with one either side for
// the logarithms' rounding, and the range widened by its slack.
struct Decades {
    double lo, hi;
    int first, last;
};

std::optional<Decades> decadesOf(double low, double high) {
    if (!(low > 0) || !(high >= low) || !std::isfinite(high))
        return std::nullopt;
    const double lo = low * (1 - 1e-9);
    const double hi = high * (1 + 1e-9);
    // A value beyond the doubles is no part.
    const int first = static_cast<int>(std::floor(std::log10(lo))) - 1;
    const int last = static_cast<int>(std::floor(std::log10(std::min(hi, kMaxValue)))) + 1;
    if (last < first)
        return std::nullopt;
    return Decades{lo, hi, first, last};
}

} // namespace

std::optional<TabledValues> tabledValuesAndReciprocals(const Series &series, double low,
                                                       double high) {
    // The part limits, well inside the decades the table holds, without the
    // logarithms that would say so exactly; the same values in the same
    // order as the decades would give.
    if (!(low >= 1e-15 && high >= low && high <= 1e12))
        return std::nullopt;
    const auto *table = tableFor(series);
    if (!table)
        return std::nullopt;
    const auto &values = table->values;
    const double lo = low * (1 - 1e-9), hi = high * (1 + 1e-9);
    const auto from = std::lower_bound(values.begin(), values.end(), lo);
    const auto to = std::upper_bound(from, values.end(), hi);
    const auto first = static_cast<std::size_t>(from - values.begin());
    const auto size = static_cast<std::size_t>(to - from);
    return TabledValues{std::span(values).subspan(first, size),
                        std::span(table->reciprocals).subspan(first, size)};
}

std::optional<std::span<const double>> tabledValues(const Series &series, double low, double high) {
    if (const auto tabled = tabledValuesAndReciprocals(series, low, high))
        return tabled->values;
    return std::nullopt;
}

std::vector<double> seriesValues(const Series &series, double low, double high) {
    if (const auto tabled = tabledValues(series, low, high))
        return std::vector<double>(tabled->begin(), tabled->end());
    std::vector<double> values;
    const auto d = decadesOf(low, high);
    if (!d)
        return values;
    values.reserve(series.decade.size() * static_cast<std::size_t>(d->last - d->first + 1));
    for (int decade = d->first; decade <= d->last; ++decade) {
        for (double mantissa : series.decade) {
            const double value = seriesValue(std::lround(mantissa * 100), decade);
            if (value >= d->lo && value <= d->hi && std::isfinite(value))
                values.push_back(value);
        }
    }
    return values;
}

} // namespace design
