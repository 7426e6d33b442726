// Cascades chosen for less noise: among the combinations of the stages'
// candidates within a deviation limit, the one of least output noise. Every
// candidate's noise density and |H|^2 are taken once, on the quadrature
// nodes of one chain's noise integral, so that a combination's noise is sums
// of products; a branch is dropped once its deviation or the least noise it
// could still reach rules it out. The few that come out nearly as quiet as
// the quietest are integrated again as cascadeNoise() integrates, and that
// figure decides.

#include "design/chainnoise.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace design {

namespace {

// Combinations the depth-first walk takes on, as the chain search does;
// beyond, single-stage moves from the least deviation's combination.
constexpr double kMostCombinations = 40000;
// Those within this share of the quietest on the shared nodes are
// integrated again: the nodes of one chain's quadrature integrate the
// others' noise to within 1e-11 of their own quadrature (orders 2 to 4,
// E12 to E96, with and without an op-amp, every combination).
constexpr double kCloseShare = 1e-6;

using Rows = std::vector<std::vector<double>>; // [candidate][node or grid point]

struct Walk {
    const std::vector<std::vector<std::vector<double>>> &dev; // [stage][candidate][grid point]
    std::vector<Rows> power, norm;                            // [stage][candidate][node]
    std::vector<double> weight;                               // per node
    double limit;

    // A chain exactly at the limit is within it, whichever way rounding
    // takes its deviation: stages' candidates with ten times the resistors at
    // a tenth of the capacitors have the same figures but for the last bits.
    bool within(double deviation) const { return withinError(deviation, limit); }

    std::size_t stages() const { return dev.size(); }
    std::size_t points() const { return dev.front().front().size(); }

    double deviation(const std::vector<std::size_t> &choice) const {
        double worst = 0;
        for (std::size_t k = 0; k < points(); ++k) {
            double sum = 0;
            for (std::size_t i = 0; i < stages(); ++i)
                sum += dev[i][choice[i]][k];
            worst = std::max(worst, std::fabs(sum));
        }
        return worst;
    }
    // The chain's output noise on the nodes: each stage's own through the
    // stages after it, t = t |H_i|^2 + P_i stage by stage.
    double noise(const std::vector<std::size_t> &choice) const {
        double total = 0;
        for (std::size_t k = 0; k < weight.size(); ++k) {
            double t = 0;
            for (std::size_t i = 0; i < stages(); ++i)
                t = t * norm[i][choice[i]][k] + power[i][choice[i]][k];
            total += weight[k] * t;
        }
        return total;
    }
};

struct Found {
    double noise, deviation;
    std::vector<std::size_t> choice;
};

// Every combination within the limit whose noise on the nodes comes within
// kCloseShare of the quietest, depth first with the partial sums of the
// deviation and of the noise kept level by level.
std::vector<Found> everyQuiet(const Walk &w, const std::vector<std::size_t> &least) {
    const std::size_t n = w.stages(), g = w.points(), nodes = w.weight.size();
    // How far the stages from i on can still move each grid point's
    // deviation, and the least noise they can still add at each node: the
    // least |H|^2 and density of every stage from i on, through the least
    // |H|^2 of those after it.
    Rows reach(n + 1, std::vector<double>(g, 0)), through(n + 1, std::vector<double>(nodes, 1)),
        floor(n + 1, std::vector<double>(nodes, 0));
    for (std::size_t i = n; i-- > 0;) {
        for (std::size_t k = 0; k < g; ++k) {
            double most = 0;
            for (const auto &c : w.dev[i])
                most = std::max(most, std::fabs(c[k]));
            reach[i][k] = reach[i + 1][k] + most;
        }
        for (std::size_t k = 0; k < nodes; ++k) {
            double leastNorm = HUGE_VAL, leastPower = HUGE_VAL;
            for (std::size_t c = 0; c < w.norm[i].size(); ++c) {
                leastNorm = std::min(leastNorm, w.norm[i][c][k]);
                leastPower = std::min(leastPower, w.power[i][c][k]);
            }
            floor[i][k] = leastPower * through[i + 1][k] + floor[i + 1][k];
            through[i][k] = leastNorm * through[i + 1][k];
        }
    }
    double best = w.noise(least);
    std::vector<Found> found;
    Rows partial(n + 1, std::vector<double>(g, 0)), t(n + 1, std::vector<double>(nodes, 0));
    std::vector<std::size_t> choice(n, 0);
    // A branch is dropped on a limit a little wider, for rounding; a whole
    // chain is then held to the limit itself.
    const double beyond = w.limit * (1 + 1e-9) + 1e-15;
    auto visit = [&](auto &self, std::size_t i) -> void {
        for (std::size_t c = 0; c < w.dev[i].size(); ++c) {
            const auto &d = w.dev[i][c];
            bool outside = false;
            double worst = 0;
            for (std::size_t k = 0; k < g; ++k) {
                const double sum = partial[i][k] + d[k];
                partial[i + 1][k] = sum;
                outside = outside || std::fabs(sum) - reach[i + 1][k] > beyond;
                worst = std::max(worst, std::fabs(sum));
            }
            if (outside || (i + 1 == n && !w.within(worst)))
                continue;
            const auto &h = w.norm[i][c], &p = w.power[i][c];
            const auto &after = through[i + 1], &rest = floor[i + 1];
            double bound = 0;
            for (std::size_t k = 0; k < nodes; ++k) {
                const double v = t[i][k] * h[k] + p[k];
                t[i + 1][k] = v;
                bound += w.weight[k] * (v * after[k] + rest[k]);
            }
            if (bound > best * (1 + kCloseShare))
                continue;
            choice[i] = c;
            if (i + 1 < n) {
                self(self, i + 1);
                continue;
            }
            // A whole chain: the bound is its noise.
            best = std::min(best, bound);
            found.push_back({bound, worst, choice});
        }
    };
    visit(visit, 0);
    std::erase_if(found, [&](const Found &f) { return f.noise > best * (1 + kCloseShare); });
    return found;
}

// Passes of single-stage moves from `least` to a quieter chain within the
// limit, until none is quieter.
std::vector<Found> movesFrom(const Walk &w, const std::vector<std::size_t> &least) {
    Found best{w.noise(least), w.deviation(least), least};
    for (int pass = 0; pass < 50; ++pass) {
        bool moved = false;
        for (std::size_t i = 0; i < w.stages(); ++i) {
            auto trial = best.choice;
            for (std::size_t c = 0; c < w.dev[i].size(); ++c) {
                trial[i] = c;
                const double deviation = w.deviation(trial);
                if (!w.within(deviation))
                    continue;
                const double noise = w.noise(trial);
                if (noise < best.noise) {
                    best = {noise, deviation, trial};
                    moved = true;
                }
            }
        }
        if (!moved)
            break;
    }
    return {best};
}

} // namespace

std::vector<std::size_t> quietestChain(const CascadeDesign &d,
                                       const std::vector<std::vector<std::vector<double>>> &dev,
                                       const std::vector<std::size_t> &least, double limit,
                                       const NoiseOptions &options) {
    const auto band = cascadeNoiseBand(d, options);
    if (!band)
        return least;
    // The nodes the least deviation's chain is integrated on, for all.
    std::vector<QuadratureNode> nodes;
    const double leastPower = chainNoisePower(d, least, options, *band, &nodes);
    Walk w{dev, {}, {}, {}, limit};
    for (const auto &node : nodes)
        w.weight.push_back(node.weight);
    double combinations = 1;
    for (const auto &stage : d.stages) {
        Rows power, norm;
        for (const auto &c : stage.candidates) {
            std::vector<double> p(nodes.size()), h(nodes.size());
            for (std::size_t k = 0; k < nodes.size(); ++k)
                std::tie(p[k], h[k]) = stageNoiseAndNorm(c.parts, nodes[k].f, d.opamp,
                                                         options.opamp, options.temperature);
            power.push_back(std::move(p));
            norm.push_back(std::move(h));
        }
        w.power.push_back(std::move(power));
        w.norm.push_back(std::move(norm));
        combinations *= static_cast<double>(stage.candidates.size());
    }
    auto found = combinations <= kMostCombinations ? everyQuiet(w, least) : movesFrom(w, least);
    // The figure cascadeNoise() gives decides, then the smaller deviation.
    for (auto &f : found)
        f.noise = f.choice == least ? leastPower : chainNoisePower(d, f.choice, options, *band);
    const auto quietest =
        std::min_element(found.begin(), found.end(), [](const auto &a, const auto &b) {
            return std::pair(a.noise, a.deviation) < std::pair(b.noise, b.deviation);
        });
    return quietest == found.end() ? least : quietest->choice;
}

} // namespace design
