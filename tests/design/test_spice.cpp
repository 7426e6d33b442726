// The engine's realised figures against ngspice: each exported netlist is
// simulated in batch mode, and the peak, gain and Q read off the simulated
// response must agree within 0.1%, with an ideal op-amp and with the
// single-pole model. The noise netlists' .noise analysis likewise gives the
// engine's output noise density at every frequency.

#include "design/cascade.h"
#include "design/netlist.h"
#include "design/noise.h"
#include "design/search.h"
#include "tests/design/cascadefixture.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using design::OpAmp;
using design::Parts;
using designtest::cascade;

struct Point {
    double f, magnitude;
};

class TempDir {
  public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "quillane-spice-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        if (!m_path.empty())
            fs::remove_all(m_path, ignored);
    }
    const fs::path &path() const { return m_path; }

  private:
    fs::path m_path;
};

// Runs `deck` in ngspice's batch mode with a control block in place of its
// closing `tail`: `before` its wrdata, which writes `vectors` at every point
// of the sweep. Each row read back, its numbers in order.
std::vector<std::vector<double>> runNgspice(std::string deck, std::string_view tail,
                                            std::string_view before, std::string_view vectors,
                                            const fs::path &dir) {
    const auto end = deck.rfind(tail);
    EXPECT_NE(end, std::string::npos);
    deck.erase(end);
    const fs::path data = dir / "out.txt";
    deck += ".control\nset wr_singlescale\nrun\n" + std::string(before) + "wrdata " +
            data.string() + " " + std::string(vectors) + "\nquit 0\n.endc\n.end\n";
    const fs::path deckFile = dir / "deck.cir";
    std::ofstream(deckFile) << deck;
    const std::string command = std::string(QUILLANE_NGSPICE) + " -b '" + deckFile.string() +
                                "' > '" + (dir / "log.txt").string() + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<std::vector<double>> rows;
    std::ifstream in(data);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream row(line);
        std::vector<double> numbers;
        for (double v; row >> v;)
            numbers.push_back(v);
        rows.push_back(std::move(numbers));
    }
    return rows;
}

// The netlist as exported, run for the complex output voltage at every
// frequency of its sweep.
std::vector<Point> simulate(const std::string &netlist, const fs::path &dir) {
    std::vector<Point> points;
    for (const auto &row : runNgspice(netlist, ".end\n", "", "vr(out) vi(out)", dir))
        if (row.size() >= 3)
            points.push_back({row[0], std::hypot(row[1], row[2])});
    return points;
}

struct Simulated {
    double f0, gain, q;
};

// The peak by a parabola through the three highest points in log frequency,
// the half-power points by interpolation through the points around them:
// at 1000 points a decade both are good to about 1e-6, far inside 0.1%.
Simulated measure(const std::vector<Point> &p) {
    std::size_t top = 0;
    for (std::size_t i = 1; i < p.size(); ++i)
        if (p[i].magnitude > p[top].magnitude)
            top = i;
    EXPECT_GT(top, 0u);
    EXPECT_LT(top + 1, p.size());
    const double x0 = std::log(p[top - 1].f), x1 = std::log(p[top].f), x2 = std::log(p[top + 1].f);
    const double y0 = p[top - 1].magnitude, y1 = p[top].magnitude, y2 = p[top + 1].magnitude;
    const double denom = (x0 - x1) * (x0 - x2) * (x1 - x2);
    const double a = (x2 * (y1 - y0) + x1 * (y0 - y2) + x0 * (y2 - y1)) / denom;
    const double b = (x2 * x2 * (y0 - y1) + x1 * x1 * (y2 - y0) + x0 * x0 * (y1 - y2)) / denom;
    const double c =
        (x1 * x2 * (x1 - x2) * y0 + x2 * x0 * (x2 - x0) * y1 + x0 * x1 * (x0 - x1) * y2) / denom;
    const double xPeak = -b / (2 * a);
    const double gain = c - b * b / (4 * a);
    const double half = gain / std::sqrt(2.0);
    // Inverse quadratic interpolation: log f as a parabola in the magnitude
    // through the three points around the crossing.
    auto crossing = [&](std::size_t i) {
        double x = 0;
        for (std::size_t a = i - 1; a <= i + 1; ++a) {
            double term = std::log(p[a].f);
            for (std::size_t b = i - 1; b <= i + 1; ++b)
                if (b != a)
                    term *= (half - p[b].magnitude) / (p[a].magnitude - p[b].magnitude);
            x += term;
        }
        return std::exp(x);
    };
    std::size_t lo = top, hi = top;
    while (lo > 0 && p[lo].magnitude > half)
        --lo;
    while (hi + 1 < p.size() && p[hi].magnitude > half)
        ++hi;
    EXPECT_LT(p[lo].magnitude, half);
    EXPECT_LT(p[hi].magnitude, half);
    const double fLow = crossing(lo), fHigh = crossing(hi);
    const double f0 = std::exp(xPeak);
    return {f0, gain, f0 / (fHigh - fLow)};
}

struct SpiceCase {
    const char *name;
    Parts parts;
    std::optional<OpAmp> opamp;
};

void PrintTo(const SpiceCase &c, std::ostream *os) {
    *os << c.name;
}

const SpiceCase kCases[] = {
    {"q4_ideal", Parts::equal(10e-9, 62e3, 2e3, 130e3), {}},
    {"q4_tl072", Parts::equal(10e-9, 62e3, 2e3, 130e3), OpAmp{3e6, 1e5, 0}},
    {"low_q_ideal", Parts::equal(100e-9, 10e3, 4.7e3, 22e3), {}},
    {"gain_ten_ideal", Parts::equal(4.7e-9, 6.8e3, 820, 130e3), {}},
    {"q10_20k_slow", Parts::equal(1e-9, 82e3, 200, 160e3), OpAmp{1e6, 1e5, 0}},
    {"q10_20k_lm358", Parts::equal(1e-9, 82e3, 200, 160e3), OpAmp{0.7e6, 1e5, 0}},
    {"q10_20k_fast", Parts::equal(1e-9, 82e3, 200, 160e3), OpAmp{55e6, 1e5, 0}},
    {"low_a0", Parts::equal(22e-9, 33e3, 1.5e3, 68e3), OpAmp{3e6, 2e3, 0}},
    {"unequal_caps_opamp", Parts{10e-9, 4.7e-9, 47e3, 2.2e3, 100e3}, OpAmp{1e6, 1e5, 0}},
};

class Spice : public testing::TestWithParam<SpiceCase> {};

TEST_P(Spice, SimulatedFiguresMatchRealised) {
    const auto &c = GetParam();
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const auto points = simulate(design::netlist(c.parts, c.opamp), dir.path());
    ASSERT_GT(points.size(), 1000u);
    const auto sim = measure(points);
    const auto fig = design::realised(c.parts, c.opamp);
    ASSERT_TRUE(fig);
    EXPECT_NEAR(sim.f0 / fig->f0, 1, 1e-3) << sim.f0 << " vs " << fig->f0;
    EXPECT_NEAR(sim.gain / fig->gain, 1, 1e-3) << sim.gain << " vs " << fig->gain;
    EXPECT_NEAR(sim.q / fig->q, 1, 1e-3) << sim.q << " vs " << fig->q;
    if (c.opamp) {
        // The op-amp's effect is really there, not lost in the netlist.
        const auto ideal = design::closedForm(c.parts);
        EXPECT_NE(sim.f0 / ideal.f0, 1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Netlists, Spice, testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

// High-Q designs the search found with an op-amp that takes a good part of
// their Q away: ngspice's figures are the ones the search ranked them by, and
// they come as close to the target. Swept finely across the peak, for Q 100.
struct FoundCase {
    const char *name;
    design::Target target;
    OpAmp opamp;
};

void PrintTo(const FoundCase &c, std::ostream *os) {
    *os << c.name;
}

const FoundCase kFound[] = {
    {"q100_open_loop_gain", {1000, 1, 100}, OpAmp{1e12, 1e5, 0}},
    {"q100_gbw_and_gain", {20e3, 1, 100}, OpAmp{100e6, 1e5, 0}},
};

class SpiceFound : public testing::TestWithParam<FoundCase> {};

TEST_P(SpiceFound, SimulatedFiguresAreTheRankedOnes) {
    const auto &c = GetParam();
    design::SearchOptions o;
    o.rMin = 1, o.rMax = 1e12;
    o.opamp = c.opamp;
    o.count = 1;
    const auto result = design::search(c.target, o);
    ASSERT_TRUE(std::holds_alternative<std::vector<design::Candidate>>(result));
    const auto &found = std::get<std::vector<design::Candidate>>(result).front();
    ASSERT_TRUE(found.withOpAmp);
    std::string deck = design::netlist(found.parts, c.opamp);
    const auto ac = deck.find(".ac ");
    ASSERT_NE(ac, std::string::npos);
    auto number = [](double v) {
        std::array<char, 32> buf{};
        return std::string(buf.data(), std::to_chars(buf.data(), buf.data() + buf.size(), v).ptr);
    };
    const double f0 = found.withOpAmp->f0;
    deck.replace(ac, deck.find('\n', ac) - ac,
                 ".ac lin 2001 " + number(f0 * 0.97) + " " + number(f0 * 1.03));
    TempDir dir;
    const auto sim = measure(simulate(deck, dir.path()));
    EXPECT_NEAR(sim.f0 / f0, 1, 1e-4) << sim.f0;
    EXPECT_NEAR(sim.gain / found.withOpAmp->gain, 1, 1e-4) << sim.gain;
    EXPECT_NEAR(sim.q / found.withOpAmp->q, 1, 1e-3) << sim.q;
    const double error =
        std::max({std::fabs(sim.f0 / c.target.f0 - 1), std::fabs(sim.gain / c.target.gain - 1),
                  std::fabs(sim.q / c.target.q - 1)});
    EXPECT_NEAR(error, found.error, 1e-3);
    EXPECT_LT(error, 0.03);
    // The op-amp's part is large: the parts alone would be far off.
    EXPECT_GT(design::closedForm(found.parts).q / c.target.q, 1.2);
}

INSTANTIATE_TEST_SUITE_P(Found, SpiceFound, testing::ValuesIn(kFound),
                         [](const auto &info) { return std::string(info.param.name); });

// Two stages in a row from the pieces a filter bank uses: ngspice's response
// is the product of the engine's two transfer functions.
TEST(Netlist, StagesInARow) {
    const Parts first = Parts::equal(10e-9, 62e3, 2e3, 130e3);
    const Parts second = Parts::equal(4.7e-9, 33e3, 1.5e3, 68e3);
    const OpAmp op{1e6, 1e5, 0};
    std::string deck = "* two stages\nVIN in 0 DC 0 AC 1\n";
    deck += design::netlistStage(first, op, "in", "mid", "_1");
    deck += design::netlistStage(second, op, "mid", "out", "_2");
    deck += design::opAmpSubcircuit(op);
    deck += ".ac dec 20 100 10000\n.end\n";
    TempDir dir;
    const auto points = simulate(deck, dir.path());
    ASSERT_EQ(points.size(), 41u);
    for (const auto &p : points) {
        const double want =
            std::abs(design::transfer(first, p.f, op) * design::transfer(second, p.f, op));
        EXPECT_NEAR(p.magnitude / want, 1, 1e-6) << p.f;
    }
}

// As exported, with nothing added: batch mode runs it and prints the sweep.
TEST(Netlist, RunsAsItIs) {
    TempDir dir;
    const fs::path file = dir.path() / "bandpass.cir";
    std::ofstream(file) << design::netlist(Parts::equal(10e-9, 62e3, 2e3, 130e3),
                                           OpAmp{3e6, 1e5, 0});
    const fs::path log = dir.path() / "log.txt";
    const std::string command =
        std::string(QUILLANE_NGSPICE) + " -b '" + file.string() + "' > '" + log.string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(log);
    const std::string output{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(output.find("No. of Data Rows : 4001"), std::string::npos) << output;
    EXPECT_EQ(output.find("rror"), std::string::npos) << output;
}

struct NoiseSpiceCase {
    const char *name;
    Parts parts;
    std::optional<OpAmp> opamp;
    design::OpAmpNoise noise;
    double temperature;
};

void PrintTo(const NoiseSpiceCase &c, std::ostream *os) {
    *os << c.name;
}

// Q 0.7, 4 and 20 at 1 kHz; the op-amp ideal or single-pole, noiseless or
// noisy, with a 1/f corner inside the band or without.
const design::OpAmpNoise kQuiet{}, kFlat{18e-9, 0.5e-12, 0}, kCorner{5e-9, 1e-12, 300};
const NoiseSpiceCase kNoiseCases[] = {
    {"q0_7_ideal_quiet", Parts::equal(10e-9, 22e3, 22e3, 22e3), {}, kQuiet, 300.15},
    {"q0_7_single_pole_corner", Parts::equal(10e-9, 22e3, 22e3, 22e3), OpAmp{1e6, 1e5, 0}, kCorner,
     300.15},
    {"q4_ideal_flat", Parts::equal(10e-9, 62e3, 2e3, 130e3), {}, kFlat, 300.15},
    {"q4_single_pole_corner_hot", Parts::equal(10e-9, 62e3, 2e3, 130e3), OpAmp{3e6, 1e5, 0},
     kCorner, 350},
    {"q20_ideal_corner", Parts::equal(10e-9, 33e3, 400, 620e3), {}, kCorner, 300.15},
    {"q20_single_pole_flat", Parts::equal(10e-9, 33e3, 400, 620e3), OpAmp{1e6, 1e5, 0}, kFlat,
     300.15},
};

class NoiseSpice : public testing::TestWithParam<NoiseSpiceCase> {};

// A noise netlist's output noise density as ngspice's .noise analysis gives
// it: frequency and V / sqrt(Hz) at every point of its sweep.
std::vector<Point> simulateNoise(const std::string &deck, const fs::path &dir) {
    std::vector<Point> points;
    for (const auto &row :
         runNgspice(deck, ".print noise all\n.end\n", "setplot noise1\n", "onoise_spectrum", dir))
        if (row.size() >= 2)
            points.push_back({row[0], row[1]});
    return points;
}

TEST_P(NoiseSpice, OutputDensityMatchesTheEngine) {
    const auto &c = GetParam();
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const auto points =
        simulateNoise(design::noiseNetlist(c.parts, c.opamp, c.noise, c.temperature), dir.path());
    double worst = 0;
    for (const auto &p : points) {
        const double want =
            design::noiseDensity(c.parts, p.f, c.opamp, c.noise, c.temperature).total();
        worst = std::max(worst, std::fabs(p.magnitude / want - 1));
        // Within 1% is the need; they agree to about 1e-6.
        EXPECT_NEAR(p.magnitude / want, 1, 1e-4) << p.f << " Hz";
    }
    EXPECT_EQ(points.size(), 401u); // four decades at 100 a decade
    RecordProperty("worst_relative_difference", std::to_string(worst));
}

// A cascade's noise netlist, every stage's op-amp noisy: ngspice's output
// density is the engine's sum of every stage's sources through the stages
// after it, order 3 with a noisy single-pole op-amp with a 1/f corner, and
// order 2 with an ideal noisy one.
TEST(CascadeNoiseSpice, OutputDensityMatchesTheEngine) {
    struct Case {
        design::Response response;
        int order;
        double f1, f2;
        std::optional<OpAmp> opamp;
        design::OpAmpNoise noise;
    };
    const Case cases[] = {
        {design::Response::Butterworth, 3, 707.946, 1412.538, OpAmp{3e6, 2e5, 0}, kCorner},
        {design::Response::Chebyshev, 2, 891.251, 1122.018, std::nullopt, kFlat},
    };
    for (const auto &c : cases) {
        const auto result = cascade(c.response, c.order, c.f1, c.f2, c.opamp);
        ASSERT_TRUE(std::holds_alternative<design::CascadeDesign>(result));
        const auto &d = std::get<design::CascadeDesign>(result);
        TempDir dir;
        const auto points = simulateNoise(design::cascadeNoiseNetlist(d, c.noise), dir.path());
        EXPECT_EQ(points.size(), 401u);
        double worst = 0;
        for (const auto &p : points) {
            double power = 0;
            for (const auto &stage : design::cascadeNoiseDensity(d, p.f, c.noise))
                power += stage.total() * stage.total();
            worst = std::max(worst, std::fabs(p.magnitude / std::sqrt(power) - 1));
            EXPECT_NEAR(p.magnitude / std::sqrt(power), 1, 1e-4) << p.f << " Hz";
        }
        RecordProperty("worst_relative_difference_order_" + std::to_string(c.order),
                       std::to_string(worst));
    }
}

INSTANTIATE_TEST_SUITE_P(NoiseNetlists, NoiseSpice, testing::ValuesIn(kNoiseCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Netlist, NamesTheNodesAndParts) {
    const auto text = design::netlist(Parts::equal(10e-9, 62e3, 2e3, 130e3), std::nullopt);
    for (const char *line : {"R1 in a 62000\n", "R2 a 0 2000\n", "C1 a out 1e-08\n",
                             "C2 a b 1e-08\n", "R3 b out 130000\n", "VIN in 0 DC 0 AC 1\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_EQ(text.substr(text.size() - 5), ".end\n");
}

// A cascade's netlist simulates to the engine's chain response within 0.1 dB
// over a decade either side of the centre: every response with and without
// an op-amp, the even and the odd orders, the highest order, the least and
// the largest ripple, edges at the ripple and at half power.
TEST(CascadeNetlist, SimulatesToTheChainResponse) {
    using design::Response;
    struct Case {
        design::Prototype prototype;
        double f1, f2;
        std::optional<OpAmp> opamp;
    };
    const Case cases[] = {
        {{Response::Butterworth, 3, 0.5, false}, 707.946, 1412.538, std::nullopt},
        {{Response::Chebyshev, 4, 0.5, false}, 891.251, 1122.018, OpAmp{3e6, 2e5, 0}},
        {{Response::Bessel, 5, 0.5, false}, 2000, 4000, OpAmp{10e6, 1e5, 0}},
        {{Response::Butterworth, 10, 0.5, false}, 707.946, 1412.538, OpAmp{3e6, 2e5, 0}},
        {{Response::Chebyshev, 6, 3, false}, 500, 2000, std::nullopt},
        {{Response::Chebyshev, 5, 0.01, true}, 1000, 4000, OpAmp{10e6, 1e5, 0}},
        {{Response::Bessel, 10, 0.5, false}, 707.946, 1412.538, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "order " << c.prototype.order << ", ripple "
                                        << c.prototype.rippleDb << ", " << c.f1 << " to " << c.f2);
        // The least resistance 100 ohms for the Q near 17 of the narrow Chebyshev.
        const auto result = cascade(c.prototype, c.f1, c.f2, c.opamp, 100);
        ASSERT_TRUE(std::holds_alternative<design::CascadeDesign>(result));
        const auto &d = std::get<design::CascadeDesign>(result);
        TempDir dir;
        const auto points = simulate(design::cascadeNetlist(d), dir.path());
        ASSERT_GT(points.size(), 4000u);
        int compared = 0;
        for (const auto &p : points) {
            if (p.f < d.f0 / 10 || p.f > d.f0 * 10)
                continue;
            const double want = std::abs(design::cascadeTransfer(d, p.f));
            EXPECT_NEAR(20 * std::log10(p.magnitude / want), 0, 0.1) << p.f;
            ++compared;
        }
        EXPECT_GT(compared, 1900);
    }
}

} // namespace
