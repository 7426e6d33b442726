// How the bands of a bank fit together: each band's realised response, the
// envelope, the sum, where neighbours cross and how much the bank ripples.

#include "design/bank.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>

namespace design {
namespace {

double db(double magnitude) {
    return 20 * std::log10(magnitude);
}

double envelopeAt(const BankDesign &bank, double f) {
    double largest = 0;
    for (const BankBand &band : bank.bands)
        largest = std::max(largest, std::abs(transfer(band.design.parts, f, bank.opamp)));
    return largest;
}

// Bisection on the log axis for the frequency between two neighbours' centres
// where their magnitudes are equal: the lower band falls and the upper rises
// all the way across.
double crossing(const BankDesign &bank, const BankBand &lower, const BankBand &upper) {
    const auto excess = [&](double f) {
        return std::abs(transfer(lower.design.parts, f, bank.opamp)) -
               std::abs(transfer(upper.design.parts, f, bank.opamp));
    };
    double lo = std::log(lower.target.f0), hi = std::log(upper.target.f0);
    for (int i = 0; i < 200 && hi - lo > 1e-15 * std::abs(hi); ++i) {
        const double mid = (lo + hi) / 2;
        (excess(std::exp(mid)) > 0 ? lo : hi) = mid;
    }
    return std::exp((lo + hi) / 2);
}

// Golden-section search for the largest of `value` on [lo, hi] (log axis).
double golden(const std::function<double(double)> &value, double lo, double hi) {
    const double ratio = (std::sqrt(5.0) - 1) / 2;
    double a = lo, b = hi;
    double x1 = b - ratio * (b - a), x2 = a + ratio * (b - a);
    double v1 = value(x1), v2 = value(x2);
    for (int i = 0; i < 80 && b - a > 1e-13 * std::abs(b); ++i) {
        if (v1 < v2) {
            a = x1;
            x1 = x2;
            v1 = v2;
            x2 = a + ratio * (b - a);
            v2 = value(x2);
        } else {
            b = x2;
            x2 = x1;
            v2 = v1;
            x1 = b - ratio * (b - a);
            v1 = value(x1);
        }
    }
    return std::max({v1, v2, value(a), value(b)});
}

// Max - min in dB of `magnitude` from `from` to `to`: a grid fine enough to
// separate every peak and dip (64 points per band step), then each local
// extremum of the grid refined on the two intervals beside it.
double ripple(const std::function<double(double)> &magnitude, double from, double to,
              std::size_t steps) {
    if (!(to > from))
        return 0;
    const std::size_t n = 64 * std::max<std::size_t>(steps, 1) + 1;
    const double lo = std::log(from), hi = std::log(to);
    std::vector<double> x(n), v(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = i + 1 == n ? hi : lo + (hi - lo) * static_cast<double>(i) / (n - 1);
        v[i] = db(magnitude(std::exp(x[i])));
    }
    double top = *std::max_element(v.begin(), v.end());
    double bottom = *std::min_element(v.begin(), v.end());
    const auto at = [&](double sign) {
        return [&, sign](double logF) { return sign * db(magnitude(std::exp(logF))); };
    };
    for (std::size_t i = 1; i + 1 < n; ++i) {
        if (v[i] >= v[i - 1] && v[i] >= v[i + 1])
            top = std::max(top, golden(at(1), x[i - 1], x[i + 1]));
        if (v[i] <= v[i - 1] && v[i] <= v[i + 1])
            bottom = std::min(bottom, -golden(at(-1), x[i - 1], x[i + 1]));
    }
    return top - bottom;
}

} // namespace

std::complex<double> bankSum(const BankDesign &bank, double f) {
    std::complex<double> sum = 0;
    for (const BankBand &band : bank.bands)
        sum += transfer(band.design.parts, f, bank.opamp);
    return sum;
}

BankResponse bankResponse(const BankDesign &bank, double from, double to, int points) {
    BankResponse result;
    for (const BankBand &band : bank.bands) {
        const auto curve = response(band.design.parts, bank.opamp, from, to, points);
        if (result.f.empty())
            for (const ResponsePoint &point : curve)
                result.f.push_back(point.f);
        std::vector<double> levels;
        levels.reserve(curve.size());
        for (const ResponsePoint &point : curve)
            levels.push_back(point.magnitudeDb);
        result.bandDb.push_back(std::move(levels));
    }
    for (std::size_t i = 0; i < result.f.size(); ++i) {
        double largest = -HUGE_VAL;
        for (const auto &levels : result.bandDb)
            largest = std::max(largest, levels[i]);
        result.envelopeDb.push_back(largest);
        result.sumDb.push_back(db(std::abs(bankSum(bank, result.f[i]))));
    }

    for (std::size_t i = 0; i + 1 < bank.bands.size(); ++i) {
        const double f = crossing(bank, bank.bands[i], bank.bands[i + 1]);
        result.crossoverDb.push_back(
            db(std::abs(transfer(bank.bands[i].design.parts, f, bank.opamp)) / bank.gain));
    }
    if (!bank.bands.empty()) {
        const double first = bank.bands.front().target.f0, last = bank.bands.back().target.f0;
        const std::size_t steps = bank.bands.size() - 1;
        result.envelopeRippleDb =
            ripple([&](double f) { return envelopeAt(bank, f); }, first, last, steps);
        result.sumRippleDb =
            ripple([&](double f) { return std::abs(bankSum(bank, f)); }, first, last, steps);
    }
    return result;
}

} // namespace design
