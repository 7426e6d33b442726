#include "design/search.h"

#include "design/limits.h"
#include "design/values.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <span>
#include <tuple>

namespace design {

bool sameError(double a, double b) {
    return std::fabs(a - b) <= 1e-12 * std::max({a, b, 1e-3});
}

bool withinError(double error, double limit) {
    return !(error > limit) || sameError(error, limit);
}

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kInf = std::numeric_limits<double>::infinity();
// The ranking error beyond which a design misses its target.
constexpr double kFarOff = 0.1;

double rankingError(const Figures &fig, const Target &t) {
    return std::max({std::fabs(fig.f0 / t.f0 - 1), std::fabs(fig.gain / t.gain - 1),
                     std::fabs(fig.q / t.q - 1)});
}

// Where f0, gain and Q must lie for the ranking error to be within `error`,
// a little wider for rounding: most candidates fall outside and are dropped
// without the divisions of their error.
struct Gate {
    double fLo = 0, fHi = kInf, gLo = 0, gHi = kInf, qLo = 0, qHi = kInf;
    Gate() = default;
    Gate(const Target &t, double error) {
        if (!std::isfinite(error))
            return;
        const double wide = error * (1 + 1e-9) + 1e-15;
        const double below = std::max(0.0, 1 - wide) * (1 - 1e-9), above = (1 + wide) * (1 + 1e-9);
        fLo = t.f0 * below, fHi = t.f0 * above;
        gLo = t.gain * below, gHi = t.gain * above;
        qLo = t.q * below, qHi = t.q * above;
    }
    bool passes(const Figures &f) const {
        return f.f0 >= fLo && f.f0 <= fHi && f.gain >= gLo && f.gain <= gHi && f.q >= qLo &&
               f.q <= qHi;
    }
};

// Whether the parts set the filter, not the op-amp, whose figures vary from
// one op-amp to the next. Below 2 Q^2 = A0 the op-amp's Q rises with the
// parts'; beyond, it falls again towards A0 / (2 Q), the open-loop gain's.
// And an op-amp that takes more than half off f0 sets f0 by its GBW.
bool partsSetQ(double idealQ, const OpAmp &op) {
    return 2 * idealQ * idealQ < op.a0;
}
bool partsSetF0(double idealF0, double realF0) {
    return realF0 > 0.5 * idealF0;
}

double partSum(const Candidate &c) {
    return c.parts.r1 + c.parts.r2 + c.parts.r3;
}

// Best first; equal errors go to the smaller R1 + R2 + R3, and the parts
// themselves settle the rest so the order never depends on the visit order.
bool better(const Candidate &a, const Candidate &b) {
    if (!sameError(a.error, b.error))
        return a.error < b.error;
    return std::tuple(partSum(a), a.parts.c1, a.parts.r1, a.parts.r2, a.parts.r3) <
           std::tuple(partSum(b), b.parts.c1, b.parts.r1, b.parts.r2, b.parts.r3);
}

// The `count` best seen so far, and the error a newcomer must not exceed.
// A long list (every design within a limit, asked for by a count of a
// million) is gathered as it comes, to twice its length, then sorted and
// cut: inserting each in place would cost the square of its length. Its
// bound then moves only at each cut, which admits more to be looked at but
// keeps the same best; a stable sort leaves the order that inserting each
// after its equals gives.
class Best {
  public:
    Best(std::size_t count, double bound)
        : m_count(count), m_bound(bound), m_gathering(count > kSortedUpTo) {
        m_list.reserve(std::min(count, kSortedUpTo) + 1);
    }
    double bound() const { return m_list.size() < m_count ? m_bound : m_list.back().error; }
    // Whether a design of this error may still enter: one the same as the
    // bound but for rounding is at it.
    bool admits(double error) const { return withinError(error, m_gathering ? m_bound : bound()); }
    // Whether the bound moved.
    bool offer(const Candidate &c) {
        if (!admits(c.error))
            return false;
        if (m_gathering) {
            m_list.push_back(c);
            if (m_list.size() < 2 * m_count)
                return false;
            const double before = m_bound;
            sortGathered();
            m_bound = m_list.back().error;
            return !(m_bound == before);
        }
        if (m_list.size() == m_count && !better(c, m_list.back()))
            return false;
        const double before = bound();
        m_list.insert(std::upper_bound(m_list.begin(), m_list.end(), c, better), c);
        if (m_list.size() > m_count)
            m_list.pop_back();
        return !(bound() == before);
    }
    std::vector<Candidate> take() {
        if (m_gathering)
            sortGathered();
        return std::move(m_list);
    }

  private:
    static constexpr std::size_t kSortedUpTo = 4096;

    void sortGathered() {
        std::stable_sort(m_list.begin(), m_list.end(), better);
        if (m_list.size() > m_count)
            m_list.resize(m_count);
    }

    std::size_t m_count;
    double m_bound;
    bool m_gathering;
    std::vector<Candidate> m_list;
};

// Where the ideal op-amp's figures (f0, gain, Q) of a candidate must lie for
// its ranking error to stay within a bound.
struct Window {
    double fLo, fHi, gLo, gHi, qLo, qHi;
};

// The op-amp's relative shift of each figure, (real / ideal) - 1, over a
// region of ideal figures: f0, gain and Q.
struct Shift {
    std::array<double, 3> lo{0, 0, 0}, hi{0, 0, 0};
};

Window windowFor(const Target &t, double error, const Shift &shift) {
    constexpr double slack = 1e-9; // rounding in the bounds, never in the ranking
    const double below = std::max(0.0, 1 - error) * (1 - slack);
    const double above = (1 + error) * (1 + slack);
    return {t.f0 * below / (1 + shift.hi[0]),   t.f0 * above / (1 + shift.lo[0]),
            t.gain * below / (1 + shift.hi[1]), t.gain * above / (1 + shift.lo[1]),
            t.q * below / (1 + shift.hi[2]),    t.q * above / (1 + shift.lo[2])};
}

// The op-amp moves the figures of every circuit with the same ideal f0 and Q
// alike: scaling all impedances changes nothing, and the gain (R1 against R2,
// their sum held) only scales the response. So a circuit built for those
// figures stands for them all, here one of gain Q^2, which keeps R1 and R2
// alike and both in it.
Parts partsFor(double f0, double q) {
    const double c = 10e-9;
    const double r3 = q / (kPi * f0 * c);
    const double r12 = 2 * r3 / (4 * q * q); // R1 = R2, in parallel R3 / (4 Q^2)
    return Parts::equal(c, r12, r12, r3);
}

std::array<double, 3> shiftOf(const Figures &ideal, double f0, double gain, double q) {
    return {f0 / ideal.f0 - 1, gain / ideal.gain - 1, q / ideal.q - 1};
}

std::optional<std::array<double, 3>> shiftAt(double f0, double q, const OpAmp &op) {
    const Parts parts = partsFor(f0, q);
    const auto real = realised(parts, op);
    if (!real)
        return std::nullopt;
    return shiftOf(closedForm(parts), real->f0, real->gain, real->q);
}

// shiftAt for every pair of f0s and qs (f0 outer), solved together from the
// target's circuit in vector code as the Monte Carlo solves its samples
// (realisedNear: within a few units in the last place of realised()); a
// pair whose roots do not settle from there is solved on its own.
template <std::size_t kF, std::size_t kQ>
std::optional<std::array<std::array<double, 3>, kF * kQ>>
shiftsAt(const std::array<double, kF> &f0s, const std::array<double, kQ> &qs, const OpAmp &op,
         const Target &near) {
    constexpr std::size_t n = kF * kQ;
    std::array<Parts, n> parts{};
    std::array<double, n> r12, r3, c, f0, gain, q, level;
    std::array<unsigned char, n> settled{};
    for (std::size_t k = 0; k < n; ++k) {
        parts[k] = partsFor(f0s[k / kQ], qs[k % kQ]);
        r12[k] = parts[k].r1, r3[k] = parts[k].r3, c[k] = parts[k].c1;
    }
    const bool solved =
        realisedNear(partsFor(near.f0, near.q), op, near.f0, n,
                     {r12.data(), r12.data(), r3.data(), c.data(), c.data()},
                     {f0.data(), gain.data(), q.data(), level.data(), settled.data()});
    std::array<std::array<double, 3>, n> out{};
    for (std::size_t k = 0; k < n; ++k) {
        if (solved && settled[k]) {
            out[k] = shiftOf(closedForm(parts[k]), f0[k], gain[k], q[k]);
        } else if (const auto s = shiftAt(f0s[k / kQ], qs[k % kQ], op)) {
            out[k] = *s;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// The shift over the window's box of ideal figures, sampled on a grid and
// widened: it varies slowly and monotonically across a box this small, so
// the extremes lie at its faces. The window for `error` is then grown until
// the box it was sampled on holds it.
// The op-amp's shift at the target's own figures.
using Centre = std::optional<std::array<double, 3>>;

std::optional<Shift> shiftOver(const Target &t, double error, const OpAmp &op,
                               const Centre &centre) {
    // An op-amp that moves f0 or Q by a quarter rules the filter: the parts
    // cannot make up for it in any useful sense.
    if (!centre || std::fabs((*centre)[0]) > 0.25 || std::fabs((*centre)[2]) > 0.25)
        return std::nullopt;
    Shift shift;
    shift.lo = shift.hi = *centre;
    Window box = windowFor(t, error, shift);
    for (int round = 0; round < 12; ++round) {
        Shift found;
        found.lo = {kInf, kInf, kInf};
        found.hi = {-kInf, -kInf, -kInf};
        // The gain only scales the response: f0 and Q span the grid.
        const std::array<double, 3> fs{box.fLo, std::sqrt(box.fLo * box.fHi), box.fHi};
        const std::array<double, 3> qs{box.qLo, std::sqrt(box.qLo * box.qHi), box.qHi};
        const auto shifts = shiftsAt(fs, qs, op, t);
        if (!shifts)
            return std::nullopt;
        for (const auto &s : *shifts)
            for (int f = 0; f < 3; ++f) {
                found.lo[f] = std::min(found.lo[f], s[f]);
                found.hi[f] = std::max(found.hi[f], s[f]);
            }
        for (int f = 0; f < 3; ++f) {
            const double margin = 0.25 * (found.hi[f] - found.lo[f]) + 1e-9;
            found.lo[f] -= margin;
            found.hi[f] += margin;
        }
        // A shift that varies this much across the box is no longer small
        // and smooth: the regions must come from the whole reach.
        for (int f = 0; f < 3; ++f)
            if (!(found.lo[f] > -0.5) || !(found.hi[f] - found.lo[f] < 0.2))
                return std::nullopt;
        const Window need = windowFor(t, error, found);
        if (need.fLo >= box.fLo && need.fHi <= box.fHi && need.gLo >= box.gLo &&
            need.gHi <= box.gHi && need.qLo >= box.qLo && need.qHi <= box.qHi)
            return found;
        box = {std::min(box.fLo, need.fLo) * 0.95, std::max(box.fHi, need.fHi) * 1.05,
               std::min(box.gLo, need.gLo) * 0.95, std::max(box.gHi, need.gHi) * 1.05,
               std::min(box.qLo, need.qLo) * 0.95, std::max(box.qHi, need.qHi) * 1.05};
    }
    return std::nullopt;
}

// A part of the ideal figures the search looks through: the box that holds
// every circuit there whose op-amp's figures can come within the error it
// was made for, and the op-amp's shift across it, which narrows the window
// as better designs turn up.
struct Region {
    Window box{0, kInf, 0, kInf, 0, kInf};
    Shift shift;
};

Window intersect(const Window &a, const Window &b) {
    return {std::max(a.fLo, b.fLo), std::min(a.fHi, b.fHi), std::max(a.gLo, b.gLo),
            std::min(a.gHi, b.gHi), std::max(a.qLo, b.qLo), std::min(a.qHi, b.qHi)};
}

// The ideal figures the parts in the ranges can reach: Q = sqrt(S R3) / 2
// and f0 = sqrt(S / R3) / (2 pi C), with S = G1 + G2.
struct Reach {
    double fLo, fHi, qLo, qHi;
};

// Where the op-amp leaves the ideal figures when it cannot be bounded near
// the target at once: for every ideal Q, the band of ideal f0 whose op-amp's
// f0 lies within the error (the op-amp's f0 rises with the ideal f0), and the
// op-amp's Q and gain across it. The op-amp's Q rises with the ideal Q up to
// a peak, where the open-loop gain takes over, and falls beyond it; so the
// ideal Qs that come close form at most two runs, one either side of the
// peak, found on a grid and refined at their ends.
class Distortion {
  public:
    Distortion(const Target &t, double error, const OpAmp &op, const Reach &reach)
        : m_t(t), m_op(op), m_reach(reach), m_below(std::max(0.0, 1 - error)), m_above(1 + error) {}

    // The op-amp's figures at one ideal circuit, and the ideal f0.
    struct Sample {
        double f0;
        std::array<double, 3> shift;
        bool measured = false; // the shift is the op-amp's at f0, not a stand-in
    };
    // One ideal Q: the band of ideal f0 that comes close in f0 (none when
    // the op-amp's f0 cannot reach the target there), and where the
    // op-amp's Q across it lies: below the target's error, within, above.
    static constexpr int kBelow = -1, kHit = 0, kAbove = 1, kEmpty = 2;
    struct Point {
        double q = 0;
        std::vector<Sample> band;
        double qMin = kInf, qMax = 0;
        int side = kEmpty;
    };

    std::vector<Region> regions() const {
        // The grid: factors of 2 in Q across the reach.
        std::vector<Point> grid;
        const double span = std::log(m_reach.qHi / m_reach.qLo);
        const int steps = std::max(1, static_cast<int>(std::ceil(span / std::log(2.0))));
        for (int i = 0; i <= steps; ++i)
            grid.push_back(at(m_reach.qLo * std::exp(span * i / steps)));
        // Between grid points, where the op-amp's Q passes the target (from
        // below it to above it, or back beyond the peak) a run lies that the
        // grid stepped over; where the band begins or ends, its last point.
        for (std::size_t i = 0; i + 1 < grid.size(); ++i) {
            const Point &a = grid[i], &b = grid[i + 1];
            const bool crossing = a.side * b.side == -1;
            const bool rim = (a.side == kEmpty) != (b.side == kEmpty);
            if (!crossing && !rim)
                continue;
            Point lo = a, hi = b;
            std::optional<Point> hit;
            for (int k = 0; k < 40 && !hit && std::fabs(std::log(hi.q / lo.q)) > 1e-6; ++k) {
                Point mid = at(std::sqrt(lo.q * hi.q));
                if (mid.side == kHit)
                    hit = std::move(mid);
                else if (crossing ? mid.side == a.side : (mid.side == kEmpty) == (a.side == kEmpty))
                    lo = std::move(mid);
                else
                    hi = std::move(mid);
            }
            const Point &found = hit ? *hit : a.side != kEmpty ? lo : hi;
            if (found.q != a.q && found.q != b.q)
                grid.insert(grid.begin() + static_cast<long>(++i), found);
        }
        // A peak of the op-amp's Q that comes close between two grid points.
        std::size_t top = 0;
        for (std::size_t i = 1; i < grid.size(); ++i)
            if (grid[i].qMax > grid[top].qMax)
                top = i;
        if (grid[top].side == kBelow && top > 0 && top + 1 < grid.size()) {
            const Point peak = peakBetween(grid[top - 1].q, grid[top + 1].q);
            if (peak.side == kHit)
                grid.insert(grid.begin() + static_cast<long>(peak.q > grid[top].q ? top + 1 : top),
                            peak);
        }
        std::vector<Region> out;
        for (std::size_t i = 0; i < grid.size(); ++i) {
            if (grid[i].side != kHit)
                continue;
            std::vector<Point> run;
            // The run's ends: between the last miss and the first hit.
            run.push_back(i == 0 ? grid[0] : edge(grid[i - 1], grid[i]));
            while (i < grid.size() && grid[i].side == kHit)
                run.push_back(grid[i++]);
            run.push_back(i == grid.size() ? grid.back() : edge(grid[i], grid[i - 1]));
            const Region r = regionOf(run);
            // Runs that meet are one region, so no circuit is looked at twice.
            if (!out.empty() && r.box.qLo <= out.back().box.qHi * (1 + 1e-6)) {
                Region &last = out.back();
                last.box = {std::min(last.box.fLo, r.box.fLo),
                            std::max(last.box.fHi, r.box.fHi),
                            0,
                            kInf,
                            last.box.qLo,
                            r.box.qHi};
                for (int f = 0; f < 3; ++f) {
                    last.shift.lo[f] = std::min(last.shift.lo[f], r.shift.lo[f]);
                    last.shift.hi[f] = std::max(last.shift.hi[f], r.shift.hi[f]);
                }
            } else {
                out.push_back(r);
            }
        }
        return out;
    }

    Point at(double q) const {
        Point p;
        p.q = q;
        const auto low = idealFor(m_t.f0 * m_below, q);
        const auto high = idealFor(m_t.f0 * m_above, q);
        if (!low || !high || !(low->f0 < m_reach.fHi) || !(high->f0 > m_reach.fLo))
            return p;
        // The ends' shifts are known where they lie within the reach.
        auto shiftFor = [&](const Sample *end, double f0) {
            return end && end->measured && end->f0 == f0 ? std::optional(end->shift) : shift(f0, q);
        };
        const std::array<const Sample *, 3> ends{&*low, nullptr, &*high};
        const std::array<double, 3> f0s{low->f0, std::sqrt(low->f0 * high->f0), high->f0};
        for (std::size_t k = 0; k < 3; ++k) {
            const double within = std::clamp(f0s[k], m_reach.fLo, m_reach.fHi);
            if (const auto s = shiftFor(ends[k], within)) {
                p.band.push_back({within, *s});
                p.qMin = std::min(p.qMin, q * (1 + (*s)[2]));
                p.qMax = std::max(p.qMax, q * (1 + (*s)[2]));
            }
        }
        if (!p.band.empty())
            p.side = p.qMax < m_t.q * m_below ? kBelow : p.qMin > m_t.q * m_above ? kAbove : kHit;
        return p;
    }

  private:
    std::optional<std::array<double, 3>> shift(double f0, double q) const {
        return shiftAt(f0, q, m_op);
    }

    // The ideal f0 whose op-amp's f0 is `aim` at ideal Q `q`, within the
    // reach: secant steps on ln f0, kept in the bracket found so far.
    std::optional<Sample> idealFor(double aim, double q) const {
        const double goal = std::log(aim);
        const double xLo = std::log(m_reach.fLo), xHi = std::log(m_reach.fHi);
        double lo = -kInf, hi = kInf;
        double x = std::clamp(goal, xLo, xHi), xPrev = 0, gPrev = 0;
        bool havePrev = false;
        std::optional<Sample> best;
        for (int i = 0; i < 60; ++i) {
            const double f0 = std::exp(x);
            const auto s = shift(f0, q);
            double g = 0;
            if (!s) {
                hi = x; // no peak: beyond what the op-amp manages
                havePrev = false;
            } else {
                g = x + std::log1p((*s)[0]) - goal;
                best = Sample{f0, *s, true};
                if (g == 0)
                    return best;
                (g < 0 ? lo : hi) = x;
            }
            if (lo >= xHi)
                return Sample{m_reach.fHi, {}}; // aim beyond the reach's top
            if (hi <= xLo)
                return Sample{m_reach.fLo, {}}; // aim below the reach's foot
            if (hi - lo < 1e-10)
                break;
            double next = x - g; // the op-amp's f0 moves less than the ideal one
            if (s && havePrev && g != gPrev)
                next = x - g * (x - xPrev) / (g - gPrev);
            if (!s || !(next > lo && next < hi))
                next = std::isfinite(lo) && std::isfinite(hi) ? 0.5 * (lo + hi)
                       : std::isfinite(lo)                    ? std::min(lo + 1, xHi)
                                                              : std::max(hi - 1, xLo);
            if (s) {
                xPrev = x, gPrev = g;
                havePrev = true;
            }
            x = std::clamp(next, xLo, xHi);
        }
        return best;
    }

    // Between a miss and a hit, the point on the miss's side of where they
    // change, to a thousandth in Q: the runs end there.
    Point edge(Point miss, Point hit) const {
        for (int i = 0; i < 12 && std::fabs(std::log(hit.q / miss.q)) > 1e-3; ++i) {
            Point mid = at(std::sqrt(miss.q * hit.q));
            (mid.side == kHit ? hit : miss) = std::move(mid);
        }
        return miss;
    }

    // The highest op-amp's Q between two ideal Qs, or a hit on the way:
    // golden sections in ln Q.
    Point peakBetween(double lo, double hi) const {
        constexpr double r = 0.6180339887498949;
        double a = std::log(lo), b = std::log(hi);
        Point c = at(std::exp(b - r * (b - a))), d = at(std::exp(a + r * (b - a)));
        for (int i = 0; i < 30 && c.side != kHit && d.side != kHit; ++i) {
            if (c.qMax > d.qMax) {
                b = std::log(d.q);
                d = std::move(c);
                c = at(std::exp(b - r * (b - a)));
            } else {
                a = std::log(c.q);
                c = std::move(d);
                d = at(std::exp(a + r * (b - a)));
            }
        }
        return c.side == kHit || c.qMax > d.qMax ? c : d;
    }

    // The box over a run's points and the shift across it, widened as in
    // shiftOver: the figures vary slowly and monotonically between points.
    Region regionOf(const std::vector<Point> &run) const {
        Region r;
        r.shift.lo = {kInf, kInf, kInf};
        r.shift.hi = {-kInf, -kInf, -kInf};
        double fLo = kInf, fHi = 0;
        for (const auto &p : run)
            for (const auto &s : p.band) {
                fLo = std::min(fLo, s.f0);
                fHi = std::max(fHi, s.f0);
                for (int f = 0; f < 3; ++f) {
                    r.shift.lo[f] = std::min(r.shift.lo[f], s.shift[f]);
                    r.shift.hi[f] = std::max(r.shift.hi[f], s.shift[f]);
                }
            }
        for (int f = 0; f < 3; ++f) {
            const double margin = 0.25 * (r.shift.hi[f] - r.shift.lo[f]) + 1e-9;
            r.shift.lo[f] = std::max(r.shift.lo[f] - margin, -1 + 1e-12);
            r.shift.hi[f] += margin;
        }
        const double spread = 0.25 * std::log(fHi / fLo) + 1e-6;
        r.box = {fLo * std::exp(-spread),
                 fHi * std::exp(spread),
                 0,
                 kInf,
                 std::min(run.front().q, run.back().q),
                 std::max(run.front().q, run.back().q)};
        return r;
    }

    const Target &m_t;
    const OpAmp &m_op;
    Reach m_reach;
    double m_below, m_above;
};

// The indices [first, last) of the keys within [lo, hi], the same as
// lower_bound(lo) and upper_bound(hi) (an empty range at first when hi is
// below lo), found by walking from a guess of where they lie. The keys are
// the values, or with kNegated their negatives: reciprocals fall as the
// values rise. The searches can tell to a value or two where the range
// lies: their parts step through the series as the capacitor does, the
// same number of values each time, and the values for R1 and R2 keep their
// distance from R3's. The first call looks the range up.
template <bool kNegated = false> class Range {
  public:
    explicit Range(std::span<const double> values)
        : m_v(values.data()), m_n(static_cast<std::ptrdiff_t>(values.size())) {}

    // The range, guessed a step on from the last one.
    std::pair<std::size_t, std::size_t> next(double lo, double hi) {
        const std::ptrdiff_t before = m_first;
        walk(lo, hi, m_first + m_step);
        m_step = m_first - before;
        return {static_cast<std::size_t>(m_first), static_cast<std::size_t>(m_last)};
    }

    // The range, guessed as far from `anchor` as it lay from the last one.
    std::pair<std::size_t, std::size_t> near(double lo, double hi, std::size_t anchor) {
        const auto from = static_cast<std::ptrdiff_t>(anchor);
        walk(lo, hi, from + m_step);
        m_step = m_first - from;
        return {static_cast<std::size_t>(m_first), static_cast<std::size_t>(m_last)};
    }

  private:
    double key(std::ptrdiff_t i) const { return kNegated ? -m_v[i] : m_v[i]; }

    void walk(double lo, double hi, std::ptrdiff_t guess) {
        if (m_started) {
            m_first = std::clamp<std::ptrdiff_t>(guess, 0, m_n);
        } else {
            m_first = std::partition_point(m_v, m_v + m_n,
                                           [lo](double v) { return (kNegated ? -v : v) < lo; }) -
                      m_v;
            m_started = true;
        }
        while (m_first > 0 && key(m_first - 1) >= lo)
            --m_first;
        while (m_first < m_n && key(m_first) < lo)
            ++m_first;
        // As wide as the last range to begin with.
        m_last = std::min(m_first + m_width, m_n);
        while (m_last > m_first && key(m_last - 1) > hi)
            --m_last;
        while (m_last < m_n && key(m_last) <= hi)
            ++m_last;
        m_width = m_last - m_first;
    }

    const double *m_v;
    std::ptrdiff_t m_n, m_first = 0, m_last = 0, m_width = 0, m_step = 0;
    bool m_started = false;
};

// lower_bound(lo) among the values as an index, for values that move
// through the series a step at a time: walked from where the last one went
// (`at`), as far on again as it went then (`step`), which takes a compare or
// two; both move on to this one.
inline std::ptrdiff_t followTo(const double *v, std::ptrdiff_t n, std::ptrdiff_t &at,
                               std::ptrdiff_t &step, double lo) {
    std::ptrdiff_t i = std::clamp<std::ptrdiff_t>(at + step, 0, n);
    while (i > 0 && v[i - 1] >= lo)
        --i;
    while (i < n && v[i] < lo)
        ++i;
    step = i - at;
    at = i;
    return i;
}

// The `count` smallest errors offered, rising; on the stack for the counts
// a window asks for.
class SmallestErrors {
  public:
    explicit SmallestErrors(std::size_t count) : m_count(count) {
        // One more than the count: a newcomer goes in before the last goes.
        if (count >= m_inline.size())
            m_heap.resize(count + 1);
        m_v = count >= m_inline.size() ? m_heap.data() : m_inline.data();
    }
    bool full() const { return m_size == m_count; }
    double last() const { return m_v[m_size - 1]; }
    // Whether the error entered a full list, which moves its last.
    bool keep(double error) {
        if (full() && !(error < last()))
            return false;
        std::size_t i = m_size;
        for (; i > 0 && error < m_v[i - 1]; --i)
            m_v[i] = m_v[i - 1];
        m_v[i] = error;
        if (m_size < m_count)
            ++m_size;
        return full();
    }

  private:
    std::size_t m_count, m_size = 0;
    std::array<double, 17> m_inline{};
    std::vector<double> m_heap;
    double *m_v;
};

// The exact parts for a target, capacitor by capacitor: with w = 2 pi f0 C,
// R1 = Q / (w gain), R2 = Q / (w (2 Q^2 - gain)) and R3 = 2 Q / w.
struct ExactParts {
    double twoPiF0, q, gain, margin;
    bool possible;
    explicit ExactParts(const Target &t)
        : twoPiF0(2 * kPi * t.f0), q(t.q), gain(t.gain), margin(2 * t.q * t.q - t.gain),
          possible(t.f0 > 0 && t.gain > 0 && t.q > 0 && margin > 0) {}
    std::optional<Parts> at(double c) const {
        if (!possible || !(c > 0))
            return std::nullopt;
        const double w = twoPiF0 * c;
        return Parts::equal(c, q / (w * gain), q / (w * margin), 2 * q / w);
    }
};

struct Searcher {
    const Target &target;
    const std::optional<OpAmp> &opamp;
    std::span<const double> caps;
    std::span<const double> res;
    std::span<const double> capsG, resG; // 1 / each value
    mutable long long examined = 0;

    // The figures of the parts into `cand` (with an ideal op-amp, and with
    // the op-amp when there is one), and whether they make a design whose
    // figures pass the gate: not when there are none or the op-amp would
    // set them. The candidate is filled only for those that pass.
    template <bool kOpAmp>
    bool analyse(double c, double r1, double r2, double r3, const Gate &gate,
                 Candidate &cand) const {
        ++examined;
        const Parts parts = Parts::equal(c, r1, r2, r3);
        return admit<kOpAmp>(parts, closedForm(parts), gate, cand);
    }

    // analyse() from the parts' ideal figures on.
    template <bool kOpAmp>
    bool admit(const Parts &parts, const Figures &ideal, const Gate &gate, Candidate &cand) const {
        if constexpr (!kOpAmp) {
            if (!gate.passes(ideal))
                return false;
            cand.parts = parts;
            cand.ideal = ideal;
            return true;
        } else {
            if (!partsSetQ(ideal.q, *opamp))
                return false;
            const auto real = realised(parts, opamp);
            if (!real || !partsSetF0(ideal.f0, real->f0) || !gate.passes(*real))
                return false;
            cand.parts = parts;
            cand.ideal = ideal;
            cand.withOpAmp = real;
            return true;
        }
    }

    template <bool kOpAmp> double errorOf(const Candidate &cand) const {
        return rankingError(kOpAmp ? *cand.withOpAmp : cand.ideal, target);
    }

    // A first bound: the neighbours of the exact parts at every capacitance,
    // aimed at the target the op-amp's shift leaves. The count-th best of
    // these is an error the true count best cannot exceed. Errors beyond
    // `most`, where the bound is held anyway, count for nothing: the gate
    // drops them from the start.
    template <bool kOpAmp>
    double initialBound(std::size_t count, double most, const Centre &centre) const {
        Target aim = target;
        if (centre) {
            aim.f0 /= 1 + (*centre)[0];
            aim.gain /= 1 + (*centre)[1];
            aim.q /= 1 + (*centre)[2];
        }
        const ExactParts exact(aim);
        if (!exact.possible)
            return kInf;
        // The count smallest errors, rising.
        SmallestErrors errors(count);
        Gate gate(target, most);
        Candidate cand{};
        // The combinations written down a few capacitors at a time and
        // analysed together in vector code, then taken in the order they
        // were written.
        constexpr std::size_t kBatch = 64, kPerCap = 8;
        struct Columns {
            std::array<double, kBatch> c, r1, r2, r3, f0, gain, q, fLow, fHigh;
        } col;
        std::size_t size = 0;
        // A combination written down, kept when `keep` (else the next one
        // goes over it): no branch on which neighbours there are.
        auto add = [&](double c, double r1, double r2, double r3, bool keep) {
            col.c[size] = c, col.r1[size] = r1, col.r2[size] = r2, col.r3[size] = r3;
            size += keep;
        };
        auto analyseAll = [&] {
            closedForms(
                size, {col.r1.data(), col.r2.data(), col.r3.data(), col.c.data(), col.c.data()},
                {col.f0.data(), col.gain.data(), col.q.data(), col.fLow.data(), col.fHigh.data()});
            examined += static_cast<long long>(size);
            for (std::size_t j = 0; j < size; ++j) {
                const Parts parts = Parts::equal(col.c[j], col.r1[j], col.r2[j], col.r3[j]);
                const Figures ideal{col.f0[j], col.gain[j], col.q[j], col.fLow[j], col.fHigh[j]};
                if (admit<kOpAmp>(parts, ideal, gate, cand) && errors.keep(errorOf<kOpAmp>(cand)))
                    gate = Gate(target, errors.last());
            }
            size = 0;
        };
        const double *v = res.data();
        const auto n = static_cast<std::ptrdiff_t>(res.size());
        // Where each exact value goes among the series' values: looked up
        // at the first capacitance, then followed from one to the next.
        std::ptrdiff_t at1 = 0, at2 = 0, at3 = 0, step1 = 0, step2 = 0, step3 = 0;
        if (const auto first = exact.at(caps.front())) {
            at1 = std::lower_bound(v, v + n, first->r1) - v;
            at2 = std::lower_bound(v, v + n, first->r2) - v;
            at3 = std::lower_bound(v, v + n, first->r3) - v;
        }
        for (double c : caps) {
            const auto p = exact.at(c);
            if (!p)
                continue;
            if (size + kPerCap > kBatch)
                analyseAll();
            // The values either side of each exact one (one at the ends),
            // R1's outermost, then R2's, then R3's.
            const std::ptrdiff_t i1 = followTo(v, n, at1, step1, p->r1),
                                 i2 = followTo(v, n, at2, step2, p->r2),
                                 i3 = followTo(v, n, at3, step3, p->r3);
            const double r1a = v[std::max<std::ptrdiff_t>(i1 - 1, 0)], r1b = v[std::min(i1, n - 1)];
            const double r2a = v[std::max<std::ptrdiff_t>(i2 - 1, 0)], r2b = v[std::min(i2, n - 1)];
            const double r3a = v[std::max<std::ptrdiff_t>(i3 - 1, 0)], r3b = v[std::min(i3, n - 1)];
            const bool two1 = (i1 > 0 && i1 < n), two2 = (i2 > 0 && i2 < n);
            const bool two3 = (i3 > 0 && i3 < n);
            add(c, r1a, r2a, r3a, true);
            add(c, r1a, r2a, r3b, two3);
            add(c, r1a, r2b, r3a, two2);
            add(c, r1a, r2b, r3b, two2 && two3);
            add(c, r1b, r2a, r3a, two1);
            add(c, r1b, r2a, r3b, two1 && two3);
            add(c, r1b, r2b, r3a, two1 && two2);
            add(c, r1b, r2b, r3b, two1 && two2 && two3);
        }
        analyseAll();
        return errors.full() ? errors.last() : kInf;
    }

    Window window(double error, const Region &region) const {
        if (!std::isfinite(error))
            return region.box;
        return intersect(windowFor(target, error, region.shift), region.box);
    }

    // Every combination whose ideal figures fall in a region's window, the
    // window narrowing as better designs turn up. With equal capacitors
    // f0 = sqrt(S / R3) / (2 pi C) and Q = sqrt(S R3) / 2 with S = G1 + G2,
    // and gain = R3 / (2 R1): C and R3 bound S, and R1 then bounds R2.
    template <bool kOpAmp> void run(Best &best, const Region &region) const {
        // The window, the gate and what the bounds below take from them, made
        // again as the bound moves. Divisions are most of what the bounds
        // cost, so they multiply by reciprocals made here where they can:
        // that moves a bound by a unit in the last place, far inside the
        // slack the window leaves around the error.
        Window w{};
        Gate gate;
        double r3LoC = 0, r3HiC = 0, fourQLo2 = 0, fourQHi2 = 0, twoGHi = 0, perTwoGLo = 0,
               perTwoGHi = 0, admitted = 0;
        auto follow = [&] {
            const double bound = best.bound();
            w = window(bound, region);
            gate = Gate(target, bound);
            r3LoC = w.qLo / (kPi * w.fHi);
            r3HiC = w.qHi / (kPi * w.fLo);
            fourQLo2 = 4 * w.qLo * w.qLo;
            fourQHi2 = 4 * w.qHi * w.qHi;
            twoGHi = 2 * w.gHi;
            perTwoGLo = 1 / (2 * w.gLo);
            perTwoGHi = 1 / twoGHi;
            // Wider than Best's own test, which it makes on what is left.
            admitted = bound * (1 + 1e-9) + 1e-15;
        };
        follow();
        // Beyond this conductance R2 lies below the range, whatever R1.
        const double g2Beyond = (1 + 1e-12) / res.front() * (1 + 1e-9);
        // R2 by its conductance: its window is one in G2.
        Range r3Range(res), r1Range(res);
        Range<true> r2Range(resG);
        Candidate cand{};
        // The smaller capacitors put R3 above the range: those before the
        // first that does not, looked up (the least R3 falls as C rises),
        // are skipped at once, as the test in the loop would skip them.
        const double rHighest = res.back();
        const auto smallest = static_cast<std::size_t>(
            std::partition_point(capsG.begin(), capsG.end(),
                                 [&](double perC) { return r3LoC * perC > rHighest; }) -
            capsG.begin());
        for (std::size_t k = smallest; k < caps.size(); ++k) {
            const double c = caps[k], perC = capsG[k], twoPiC = 2 * kPi * c;
            // R3 falls as C rises: once it is too low for R1 = R3 / (2 gain)
            // or R2 <= R3 / (4 Q^2 - 2 gain) to reach the range (with room
            // for rounding), no larger capacitor brings a design.
            const double r3Most = r3HiC * perC;
            if (r3Most * perTwoGLo < res.front())
                break;
            if (fourQLo2 > 2 * twoGHi && r3Most < res.front() * (fourQLo2 - twoGHi) * (1 - 1e-6))
                break;
            // The smaller capacitors put R3 above the range.
            const double r3Least = r3LoC * perC;
            if (r3Least > res.back())
                continue;
            const auto [r3First, r3Last] = r3Range.next(r3Least, r3Most);
            for (std::size_t i3 = r3First; i3 < r3Last; ++i3) {
                const double r3 = res[i3], g3 = resG[i3];
                const double aLo = twoPiC * w.fLo, aHi = twoPiC * w.fHi;
                const double sLo = std::max(r3 * aLo * aLo, fourQLo2 * g3);
                const double sHi = std::min(r3 * aHi * aHi, fourQHi2 * g3);
                if (!(sLo <= sHi))
                    continue;
                const double r1Lo = std::max(r3 * perTwoGHi, 1 / sHi * (1 - 1e-12));
                // No R2 in the range for any R1 of the window: R2's window
                // reaches highest for the lowest R1, at most 1 / r1Lo.
                const double g1Most = std::min(twoGHi * g3, sHi) * (1 + 1e-9);
                if (sLo - g1Most > g2Beyond)
                    continue;
                const auto [r1First, r1Last] = r1Range.near(r1Lo, r3 * perTwoGLo, i3);
                for (std::size_t i1 = r1First; i1 < r1Last; ++i1) {
                    const double g1 = resG[i1];
                    const double g2Hi = sHi - g1;
                    if (!(g2Hi > 0))
                        continue;
                    const double g2Lo = sLo - g1;
                    const auto [r2First, r2Last] =
                        r2Range.near(-(g2Hi * (1 + 1e-12)), -(g2Lo * (1 - 1e-12)), i1);
                    for (std::size_t i2 = r2First; i2 < r2Last; ++i2) {
                        if (!analyse<kOpAmp>(c, res[i1], res[i2], r3, gate, cand))
                            continue;
                        cand.error = errorOf<kOpAmp>(cand);
                        if (cand.error <= admitted && best.offer(cand))
                            follow();
                    }
                }
            }
        }
    }
};

// Why no design comes close: which way the exact resistors leave the range
// at the capacitances allowed, or, when some capacitance fits them, that the
// series is too coarse.
Failure farOff(const Target &t, std::span<const double> caps, double rMin, double rMax) {
    bool fits = false, tooHigh = false, tooLow = false;
    for (double c : caps) {
        const auto p = exactParts(t, c);
        if (!p)
            continue;
        const bool high = std::max({p->r1, p->r2, p->r3}) > rMax;
        const bool low = std::min({p->r1, p->r2, p->r3}) < rMin;
        fits = fits || (!high && !low);
        tooHigh = tooHigh || (high && !low);
        tooLow = tooLow || (low && !high);
    }
    const std::string head = "No design within the ranges comes within 10% of the target: ";
    if (fits)
        return Failure{head + "choose a finer series or other capacitors."};
    if (tooHigh && !tooLow)
        return Failure{head + "the resistors would have to be larger than the resistor range "
                              "allows; raise its upper end or allow larger capacitors."};
    if (tooLow && !tooHigh)
        return Failure{head + "the resistors would have to be smaller than the resistor range "
                              "allows; lower its lower end or allow smaller capacitors."};
    return Failure{head + "R2 and R3 lie too far apart for this gain and Q; widen the resistor "
                          "range."};
}

// The ideal figures the values can reach, a little wider for rounding.
Reach reachOf(std::span<const double> caps, std::span<const double> res) {
    const double rLo = res.front(), rHi = res.back();
    const double cLo = caps.front(), cHi = caps.back();
    constexpr double slack = 1 + 1e-6;
    return {std::sqrt(2 / rHi / rHi) / (2 * kPi * cHi) / slack,
            std::sqrt(2 / rLo / rLo) / (2 * kPi * cLo) * slack,
            std::sqrt(2 / rHi * rLo) / 2 / slack, std::sqrt(2 / rLo * rHi) / 2 * slack};
}

// Where to look with an op-amp. Near the target the op-amp's shift is
// mostly small and smooth, bounded at once on a few points; that box is all
// there is when, at the highest Q the parts reach, the op-amp's Q is still
// above the target's (it rises with the ideal Q up to its peak, so nothing
// beyond comes back). Otherwise, or when the shift cannot be bounded there,
// the regions come from the whole reach.
std::vector<Region> opAmpRegions(const Target &t, double error, const OpAmp &op, const Reach &reach,
                                 const Centre &centre) {
    const Distortion distortion(t, error, op, reach);
    if (const auto shift = shiftOver(t, error, op, centre)) {
        const Window w = windowFor(t, error, *shift);
        if (reach.qHi <= w.qHi || distortion.at(reach.qHi).side == Distortion::kAbove)
            return {Region{{0, kInf, 0, kInf, 0, kInf}, *shift}};
    }
    return distortion.regions();
}

// The values a search goes through: views of the series' tables where they
// hold them, else of values made for this search.
struct Prepared {
    std::vector<double> ownCaps, ownRes, ownCapsG, ownResG;
    std::span<const double> caps, res;
    std::span<const double> capsG, resG; // 1 / each value
};

// The best designs, none more than the bound off; nothing when none is.
std::vector<Candidate> find(const Target &target, const SearchOptions &options,
                            const Prepared &values, SearchStats *stats) {
    const Searcher searcher{target,     options.opamp, values.caps,
                            values.res, values.capsG,  values.resG};
    const auto count = static_cast<std::size_t>(options.count);
    // A design more than 10% off is no design, so none is listed and the
    // bound never starts wider: that keeps every search pruned.
    const double most = std::min(kFarOff, std::max(options.maxError, 0.0));
    const Centre centre =
        options.opamp ? shiftAt(target.f0, target.q, *options.opamp) : std::nullopt;
    const double first = options.opamp ? searcher.initialBound<true>(count, most, centre)
                                       : searcher.initialBound<false>(count, most, centre);
    const double bound = std::min(first, most);
    Best best(count, bound);
    if (!options.opamp) {
        searcher.run<false>(best, Region{});
    } else {
        std::vector<Region> regions;
        Reach reach = reachOf(values.caps, values.res);
        // Only where the parts set the filter (partsSetQ, partsSetF0).
        reach.qHi = std::min(reach.qHi, std::sqrt(options.opamp->a0 / 2) * (1 + 1e-6));
        reach.fHi = std::min(reach.fHi, 2 * target.f0 * (1 + bound) * (1 + 1e-6));
        if (reach.qLo < reach.qHi && reach.fLo < reach.fHi)
            regions = opAmpRegions(target, bound, *options.opamp, reach, centre);
        for (const auto &region : regions)
            searcher.run<true>(best, region);
    }
    if (stats) {
        const auto n = static_cast<long long>(values.res.size());
        *stats = {searcher.examined, static_cast<long long>(values.caps.size()) * n * n * n};
    }
    return best.take();
}

// A figure for advice (six digits at most, "2.7e6" beyond a million), as
// readValue reads it back with the same separator.
std::string adviceFigure(double value, char separator) {
    return figureText(value, separator, 6);
}

double roundedUp(double value, int digits) {
    const double unit = std::pow(10.0, std::floor(std::log10(value)) - (digits - 1));
    return std::ceil(value / unit) * unit;
}

// The least value of a figure of the op-amp that brings a design, between
// one that does not (`lo`) and one that does (`hi`): bisection on ln, then
// rounded up to two digits where that still brings one, else to six.
template <class Works> double leastThatWorks(Works works, double lo, double hi) {
    const double most = hi;
    while (hi / lo > 1.02) {
        const double mid = std::sqrt(lo * hi);
        (works(mid) ? hi : lo) = mid;
    }
    const double rounded = roundedUp(hi, 2);
    return rounded <= most && works(rounded) ? rounded : roundedUp(hi, 6);
}

// No design with this op-amp: which of its GBW and its open-loop gain stands
// in the way, and what would do, found by searching again with other
// figures; nothing when the parts stand in the way, whatever the op-amp.
std::optional<Failure> opAmpFailure(const Target &t, const SearchOptions &options,
                                    const Prepared &values) {
    const OpAmp op = *options.opamp;
    auto works = [&](double gbw, double a0) {
        SearchOptions o = options;
        o.count = 1;
        o.opamp = OpAmp{gbw, a0, op.slewRate};
        return !find(t, o, values, nullptr).empty();
    };
    const double gbwMax = std::max(limits::maxGbw, op.gbw);
    const double a0Max = std::max(limits::maxA0, op.a0);
    const std::string slow = "The op-amp is too slow for this filter: choose one with a GBW of at "
                             "least ";
    if (!works(gbwMax, a0Max)) {
        SearchOptions ideal = options;
        ideal.opamp.reset();
        ideal.count = 1;
        if (find(t, ideal, values, nullptr).empty())
            return std::nullopt;
        return Failure{"No op-amp of a GBW and an open-loop gain up to " +
                       adviceFigure(gbwMax, options.separator) +
                       " brings this filter within 10% of the target: lower Q or the centre "
                       "frequency."};
    }
    const bool faster = works(gbwMax, op.a0), moreGain = works(op.gbw, a0Max);
    auto leastGbwFor = [&](double a0) {
        return leastThatWorks([&](double g) { return works(g, a0); }, op.gbw, gbwMax);
    };
    auto leastA0For = [&](double gbw) {
        return leastThatWorks([&](double a) { return works(gbw, a); }, op.a0, a0Max);
    };
    if (faster && !moreGain)
        return Failure{slow + adviceFigure(leastGbwFor(op.a0), options.separator) + " Hz."};
    if (moreGain && !faster)
        return Failure{"The op-amp's open-loop gain is too low for this filter, however fast it "
                       "is: choose one with an open-loop gain of at least " +
                       adviceFigure(leastA0For(op.gbw), options.separator) + "."};
    if (faster && moreGain)
        return Failure{slow + adviceFigure(leastGbwFor(op.a0), options.separator) +
                       " Hz, or one with an open-loop gain of at least " +
                       adviceFigure(leastA0For(op.gbw), options.separator) + "."};
    const double gbw = leastGbwFor(a0Max);
    return Failure{"The op-amp is too slow and its open-loop gain too low for this filter: "
                   "choose one with a GBW of at least " +
                   adviceFigure(gbw, options.separator) + " Hz and an open-loop gain of at least " +
                   adviceFigure(leastA0For(gbw), options.separator) + "."};
}

} // namespace

std::optional<Parts> exactParts(const Target &t, double c) {
    return ExactParts(t).at(c);
}

std::variant<std::vector<Candidate>, Failure>
search(const Target &target, const SearchOptions &options, SearchStats *stats) {
    const bool finite =
        std::isfinite(target.f0) && std::isfinite(target.gain) && std::isfinite(target.q);
    if (!finite || !(target.f0 > 0) || !(target.gain > 0) || !(target.q > 0))
        return Failure{"The centre frequency, gain and Q must be positive numbers."};
    if (!(target.gain < 2 * target.q * target.q))
        return Failure{"The gain must stay below 2 x Q squared, or R2 would have to be negative: "
                       "lower the gain or raise Q."};
    if (options.count < 1)
        return Failure{"Ask for at least one design."};
    if (options.opamp && !(options.opamp->gbw > 0 && options.opamp->a0 > 0))
        return Failure{"The op-amp's GBW and open-loop gain must be positive."};

    static const Series &e24 = *findSeries("E24"), &e6 = *findSeries("E6");
    const Series &rSeries = options.resistorSeries ? *options.resistorSeries : e24;
    const Series &cSeries = options.capacitorSeries ? *options.capacitorSeries : e6;
    namespace lim = limits;
    const auto within = [](double lo, double hi, double min, double max) {
        return lim::within(lo, min, max) && lim::within(hi, min, max);
    };
    const auto span = [&options](double min, double max, const char *unit) {
        const char separator = options.separator;
        return figureText(min, separator, 6) + " to " + figureText(max, separator, 6) + " " + unit;
    };
    // Views of the series' tables, or of values made here (the spans stay
    // on the vectors' storage: `values` is not moved).
    Prepared values;
    auto valuesOf = [](const Series &series, double lo, double hi, std::vector<double> &own,
                       std::vector<double> &ownG) -> TabledValues {
        if (const auto tabled = tabledValuesAndReciprocals(series, lo, hi))
            return *tabled;
        own = seriesValues(series, lo, hi);
        for (double value : own)
            ownG.push_back(1 / value);
        return {own, ownG};
    };
    if (options.fixedCap) {
        if (!within(*options.fixedCap, *options.fixedCap, lim::minFarads, lim::maxFarads))
            return Failure{"The capacitance must lie from " +
                           span(lim::minFarads, lim::maxFarads, "F") + "."};
        values.ownCaps.push_back(*options.fixedCap);
        values.ownCapsG.push_back(1 / *options.fixedCap);
        values.caps = values.ownCaps;
        values.capsG = values.ownCapsG;
    } else {
        if (!(options.capMin <= options.capMax) ||
            !within(options.capMin, options.capMax, lim::minFarads, lim::maxFarads))
            return Failure{"The capacitor range must lie within " +
                           span(lim::minFarads, lim::maxFarads, "F") +
                           ", its lower end not above its upper end."};
        const auto caps =
            valuesOf(cSeries, options.capMin, options.capMax, values.ownCaps, values.ownCapsG);
        values.caps = caps.values;
        values.capsG = caps.reciprocals;
        if (values.caps.empty())
            return Failure{"No " + std::string(cSeries.name) +
                           " capacitor lies within the capacitor range: widen it."};
    }
    if (!(options.rMin <= options.rMax) ||
        !within(options.rMin, options.rMax, lim::minOhms, lim::maxOhms))
        return Failure{"The resistor range must lie within " +
                       span(lim::minOhms, lim::maxOhms, "ohms") +
                       ", its lower end not above its upper end."};
    const auto res = valuesOf(rSeries, options.rMin, options.rMax, values.ownRes, values.ownResG);
    values.res = res.values;
    values.resG = res.reciprocals;
    if (values.res.empty())
        return Failure{"No " + std::string(rSeries.name) +
                       " resistor lies within the resistor range: widen it."};
    auto found = find(target, options, values, stats);
    if (!found.empty())
        return found;
    if (options.opamp)
        if (auto failure = opAmpFailure(target, options, values))
            return *failure;
    return farOff(target, values.caps, options.rMin, options.rMax);
}

} // namespace design
