// The design subcommands of quillane-calc from outside: exit statuses, one
// line on stderr for bad input and nothing on stdout, JSON against the
// engine, and the German locale's decimal comma.

#include "design/cascade.h"
#include "design/netlist.h"
#include "design/noise.h"
#include "design/search.h"
#include "design/values.h"
#include "tests/cli/clicases.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

using clitest::BadCase;
using clitest::BadInput;
using clitest::run;

// A row gives a test name, the arguments, the exit status, text to find in the message and, in a
// few rows, a locale setting. Status 2 stands for a malformed command line (unknown or repeated
// option, wrong number of values), status 1 for a value or combination that is refused. Some rows
// sit exactly on a limit: at Q 4, 2 x Q squared is 32, so gain 32 is already too much, and
// 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold.
const BadCase kBad[] = {
    {"unknown_option", {"design", "1k", "1", "4", "--colour"}, 2, "--colour"},
    {"missing_value", {"design", "1k", "1", "4", "--series"}, 2, "--series"},
    {"not_a_number", {"design", "1k", "1", "4", "--gbw", "fast"}, 1, "--gbw"},
    {"freq_not_a_number", {"design", "1kHz", "1", "4"}, 1, "FREQ"},
    {"gain_negative", {"design", "1k", "-1", "4"}, 1, "GAIN"},
    {"q_zero", {"design", "1k", "1", "0"}, 1, "Q"},
    {"unknown_series", {"design", "1k", "1", "4", "--series", "E25"}, 1, "--series"},
    {"unknown_cap_series", {"design", "1k", "1", "4", "--cap-series", "E7"}, 1, "--cap-series"},
    {"unknown_opamp", {"design", "1k", "1", "4", "--opamp", "XYZ123"}, 1, "--opamp"},
    {"inverted_r", {"design", "1k", "1", "4", "--r-min", "100k", "--r-max", "10k"}, 1, "--r-min"},
    {"empty_r", {"design", "1k", "1", "4", "--r-min", "1k05", "--r-max", "1k08"}, 1, "--r-min"},
    // A range of one value is refused, as the windows refuse it.
    {"single_r",
     {"design", "1k", "1", "4", "--r-min", "10k", "--r-max", "10k"},
     1,
     "--r-min: the range is a single value (--r-min equals --r-max); widen it"},
    {"single_cap",
     {"design", "1k", "1", "4", "--cap-min", "10n", "--cap-max", "10n"},
     1,
     "--cap-min: the range is a single value (--cap-min equals --cap-max); for one capacitor "
     "give --cap"},
    {"inverted_cap",
     {"design", "1k", "1", "4", "--cap-min", "1u", "--cap-max", "1n"},
     1,
     "--cap-min"},
    {"negative_cap", {"design", "1k", "1", "4", "--cap", "-10n"}, 1, "--cap"},
    {"tolerance_above_50", {"design", "1k", "1", "4", "--tolerance", "1%:60%"}, 1, "--tolerance"},
    {"tolerance_negative", {"design", "1k", "1", "4", "--tolerance", "-1:5"}, 1, "--tolerance"},
    {"tolerance_form", {"design", "1k", "1", "4", "--tolerance", "5"}, 1, "--tolerance"},
    {"samples_zero", {"design", "1k", "1", "4", "--samples", "0"}, 1, "--samples"},
    {"samples_too_many", {"design", "1k", "1", "4", "--samples", "10000001"}, 1, "--samples"},
    {"samples_fraction", {"design", "1k", "1", "4", "--samples", "1.5"}, 1, "--samples"},
    {"count_zero", {"design", "1k", "1", "4", "--count", "0"}, 1, "--count"},
    {"gain_2q2", {"design", "1k", "32", "4"}, 1, "2 x Q squared"},
    {"inf_gbw", {"response", "10n", "62k", "2k", "130k", "--gbw", "inf"}, 1, "--gbw"},
    {"hex_part", {"netlist", "0x10", "62k", "2k", "130k"}, 1, "C"},
    {"points_one", {"response", "10n", "62k", "2k", "130k", "--points", "1"}, 1, "--points"},
    {"inverted_sweep",
     {"response", "10n", "62k", "2k", "130k", "--from", "2k", "--to", "1k"},
     1,
     "--from"},
    {"point_under_comma",
     {"design", "1k", "1", "4", "--cap", "4.7n"},
     1,
     "--cap",
     "LC_ALL=de_DE.UTF-8"},
    // Ranges far outside real parts are refused, never an abort (134).
    {"r_range_far_above",
     {"design", "1k", "1", "4", "--r-min", "2e23", "--r-max", "3e23"},
     1,
     "resistor limits"},
    {"r_range_far_below",
     {"design", "1k", "1", "4", "--r-min", "1e-24", "--r-max", "1e-23"},
     1,
     "--r-min"},
    {"cap_range_far_below",
     {"design", "1k", "1", "4", "--cap-min", "1e-30", "--cap-max", "1e-29"},
     1,
     "capacitor limits"},
    {"r_range_beyond_1e20",
     {"design", "1k", "1", "4", "--r-min", "5e21", "--r-max", "9e21"},
     1,
     "--r-min: \"5e21\" lies outside the resistor limits (0.001 to 1e12 ohms)"},
    // Nothing printed may be nan or inf: the input is refused instead.
    {"netlist_extreme_parts", {"netlist", "1e-300", "1e300", "1e300", "1e300"}, 1, "C:"},
    {"response_extreme_parts", {"response", "1e-300", "1e300", "1e300", "1e300"}, 1, "C:"},
    {"response_to_far", {"response", "10n", "10k", "10k", "10k", "--to", "1e300"}, 1, "--to"},
    {"response_from_subnormal",
     {"response", "10n", "10k", "10k", "10k", "--from", "1e-320", "--points", "3"},
     1,
     "--from"},
    {"response_gbw_tiny", {"response", "10n", "10k", "10k", "10k", "--gbw", "1e-300"}, 1, "--gbw"},
    // Frequencies, noise figures and levels far outside the real ones would
    // print nan, inf or a stage's message that names no option.
    {"noise_band_beyond_limits",
     {"noise", "10n", "62k", "2k", "130k", "--band", "1e-300", "1e300"},
     1,
     "--band: \"1e-300\" lies outside the frequency limits (0.001 to 1e9 Hz)"},
    {"design_noise_band_beyond_limits",
     {"design", "1k", "1", "4", "--rank", "noise", "--band", "1", "1e300"},
     1,
     "--band: \"1e300\""},
    {"noise_en_huge", {"noise", "10n", "62k", "2k", "130k", "--en", "1e308"}, 1, "--en"},
    {"noise_in_huge", {"noise", "10n", "62k", "2k", "130k", "--in", "1"}, 1, "--in"},
    {"noise_fc_huge", {"design", "1k", "1", "4", "--fc", "1e308"}, 1, "--fc"},
    {"noise_swing_huge", {"noise", "10n", "62k", "2k", "130k", "--swing", "1e308"}, 1, "--swing"},
    {"noise_signal_huge",
     {"noise", "10n", "62k", "2k", "130k", "--signal", "1e308"},
     1,
     "--signal"},
    {"noise_hot",
     {"noise", "10n", "62k", "2k", "130k", "--temperature", "1e308"},
     1,
     "--temperature"},
    {"netlist_noise_hot",
     {"netlist", "10n", "62k", "2k", "130k", "--noise", "--temperature", "1e308"},
     1,
     "--temperature: \"1e308\" lies outside the temperature limits (1 to 1000 K)"},
    {"cascade_at_huge",
     {"cascade", "--order", "3", "--edges", "800", "1250", "--at", "1e308"},
     1,
     "--at"},
    {"cascade_at_subnormal",
     {"cascade", "--order", "3", "--edges", "800", "1250", "--at", "1e-320"},
     1,
     "--at"},
    {"cascade_edges_below_limits",
     {"cascade", "--order", "3", "--edges", "1e-9", "1e-8"},
     1,
     "--edges: \"1e-9\""},
    {"cascade_bandwidth_huge",
     {"cascade", "--order", "3", "--centre", "1k", "--bandwidth", "1e308"},
     1,
     "--bandwidth: \"1e308\""},
    {"cascade_gain_tiny",
     {"cascade", "--order", "3", "--edges", "800", "1250", "--gain", "1e-9"},
     1,
     "--gain"},
    {"cascade_ripple_subnormal",
     {"cascade", "--order", "3", "--response", "chebyshev", "--ripple", "1e-320", "--edges", "800",
      "1250"},
     1,
     "--ripple: \"1e-320\" is below the least ripple, 0.01 dB"},
    {"a0_huge", {"design", "1", "1", "1e6", "--gbw", "1", "--a0", "1e300"}, 1, "--a0"},
    // The target is held to the Design Assistant's limits, even where ranges
    // wide enough would find parts for it.
    {"freq_above_limits",
     {"design", "1e12", "1", "4", "--cap-min", "1e-15", "--cap-max", "1e-12", "--r-min", "1m",
      "--r-max", "1k"},
     1,
     "FREQ: \"1e12\" lies outside the frequency limits (0.001 to 1e9 Hz)"},
    {"freq_below_limits",
     {"design", "1e-9", "1", "4", "--cap-min", "0.1", "--cap-max", "1", "--r-min", "1M", "--r-max",
      "1e12"},
     1,
     "FREQ: \"1e-9\" lies outside the frequency limits"},
    {"gain_above_limits",
     {"design", "1k", "1e7", "1e7", "--r-min", "1m", "--r-max", "1e12"},
     1,
     "GAIN: \"1e7\" lies outside the limits of a gain or Q (1e-6 to 1e6)"},
    {"q_above_limits",
     {"design", "1k", "1", "1e7", "--r-min", "1m", "--r-max", "1e12"},
     1,
     "Q: \"1e7\" lies outside the limits of a gain or Q"},
    {"q_below_limits", {"design", "1k", "1", "1e-7"}, 1, "Q: \"1e-7\" lies outside"},
    // What the user gave comes back quoted and escaped, on one line.
    {"opamp_newline", {"design", "1k", "1", "4", "--opamp", "TL\n072"}, 1, "\"TL\\n072\""},
    {"series_long", {"design", "1k", "1", "4", "--series", std::string(200, 'E')}, 1, "EEE...\""},
    {"rank_newline", {"design", "1k", "1", "4", "--rank", "noi\nse"}, 1, "--rank: \"noi\\nse\""},
    {"max_error_newline",
     {"design", "1k", "1", "4", "--rank", "noise", "--max-error", "1\n%"},
     1,
     "--max-error: \"1\\n%\""},
    {"seed_past_2_53", {"design", "1k", "1", "4", "--seed", "9007199254740993"}, 1, "--seed"},
    {"seed_fraction", {"design", "1k", "1", "4", "--seed", "2.5"}, 1, "--seed"},
    // Every usage error exits 2.
    {"given_twice",
     {"design", "1k", "1", "4", "--count", "1", "--count", "2"},
     2,
     "--count: given more than once"},
    {"given_twice_once_with_equals",
     {"design", "1k", "1", "4", "--count=1", "--count", "2"},
     2,
     "--count: given more than once"},
    // So is a flag: none of them counts.
    {"flag_twice",
     {"design", "1k", "1", "4", "--json", "--json"},
     2,
     "--json: given more than once"},
    {"flag_twice_once_with_value",
     {"design", "1k", "1", "4", "--json=true", "--json"},
     2,
     "--json: given more than once"},
    {"netlist_flag_twice",
     {"netlist", "10n", "62k", "2k", "130k", "--noise", "--noise"},
     2,
     "--noise: given more than once"},
    {"cascade_flag_twice",
     {"cascade", "--order", "3", "--response", "chebyshev", "--edges", "800", "1250", "--edges-3db",
      "--edges-3db"},
     2,
     "--edges-3db: given more than once"},
    // An option of two values given once with too few or too many is no
    // repeat.
    {"edges_one_value",
     {"cascade", "--order", "3", "--edges", "800"},
     2,
     "--edges: takes 2 values"},
    {"band_three_values",
     {"design", "1k", "1", "4", "--band", "100", "10k", "20k"},
     2,
     "--band: takes 2 values"},
    {"edges_twice",
     {"cascade", "--order", "3", "--edges", "800", "1250", "--edges", "900", "1100"},
     2,
     "--edges: given more than once"},
    {"short_unknown_option", {"design", "1k", "1", "4", "-x"}, 2, "-x"},
    {"three_dashes", {"design", "1k", "1", "4", "---count", "3"}, 2, "Usage"},
    {"options_after_double_dash", {"design", "1k", "1", "4", "--", "--count", "3"}, 2, "Usage"},
    {"negative_after_double_dash", {"design", "--", "-1k", "1", "4"}, 1, "FREQ"},
    {"too_few_arguments", {"design", "1k", "1"}, 2, "Usage"},
    {"too_many_arguments", {"netlist", "10n", "62k", "2k", "130k", "1"}, 2, "Usage"},
    {"opamps_argument", {"opamps", "TL072"}, 2, "Usage"},
    {"cascade_order_0", {"cascade", "--order", "0", "--edges", "800", "1250"}, 1, "--order"},
    {"cascade_order_11", {"cascade", "--order", "11", "--edges", "800", "1250"}, 1, "--order"},
    {"cascade_reversed", {"cascade", "--order", "3", "--edges", "1250", "800"}, 1, "--edges"},
    {"cascade_equal", {"cascade", "--order", "3", "--edges", "1k", "1k"}, 1, "--edges"},
    {"cascade_negative", {"cascade", "--order", "3", "--edges", "-800", "1250"}, 1, "--edges"},
    {"cascade_not_finite", {"cascade", "--order", "3", "--edges", "800", "inf"}, 1, "--edges"},
    {"cascade_ripple_0",
     {"cascade", "--order", "3", "--response", "chebyshev", "--ripple", "0", "--edges", "800",
      "1250"},
     1,
     "--ripple"},
    {"cascade_ripple_above_3",
     {"cascade", "--order", "3", "--response", "chebyshev", "--ripple", "3.5", "--edges", "800",
      "1250"},
     1,
     "--ripple"},
    {"cascade_too_wide",
     {"cascade", "--order", "3", "--centre", "1", "--bandwidth", "1e8"},
     1,
     "--bandwidth: the lower edge would lie at 1e-8 Hz"},
    {"cascade_gain_out_of_reach",
     {"cascade", "--order", "3", "--edges", "500", "2k", "--gain", "10k"},
     1,
     "stage 1"},
    {"cascade_no_band", {"cascade", "--order", "3"}, 1, "--edges"},
    {"cascade_centre_alone", {"cascade", "--order", "3", "--centre", "1k"}, 1, "--bandwidth"},
    {"cascade_edges_3db_butterworth",
     {"cascade", "--order", "3", "--edges", "800", "1250", "--edges-3db"},
     1,
     "--edges-3db: only a Chebyshev response has its edges at the ripple level"},
    {"cascade_response",
     {"cascade", "--order", "3", "--edges", "800", "1250", "--response", "cauer"},
     1,
     "--response"},
    {"cascade_stage_order",
     {"cascade", "--order", "3", "--edges", "800", "1250", "--stage-order", "1,1,2"},
     1,
     "--stage-order: \"1,1,2\" must name every stage from 1 to 3 once"},
    {"cascade_stage_order_short",
     {"cascade", "--order", "3", "--edges", "800", "1250", "--stage-order", "2,1"},
     1,
     "--stage-order: \"2,1\" must name every stage from 1 to 3 once"},
    {"cascade_no_order", {"cascade", "--edges", "800", "1250"}, 2, "Usage"},
    {"cascade_noise_without_netlist",
     {"cascade", "--order", "3", "--edges", "800", "1250", "--noise"},
     1,
     "--noise"},
    {"cascade_inverted_band",
     {"cascade", "--order", "3", "--edges", "800", "1250", "--band", "2k", "1k"},
     1,
     "--band"},
    // The cascade reads its prototype as the bank does and its sweep as the
    // response command does: what the user gave comes back escaped, and a
    // sweep beyond what can be worked out is refused, not printed as -inf.
    {"cascade_response_newline",
     {"cascade", "--order", "3", "--edges", "800", "1250", "--response", "x\ny"},
     1,
     "--response: \"x\\ny\""},
    {"cascade_rank_newline",
     {"cascade", "--order", "3", "--edges", "800", "1250", "--rank", "x\ny"},
     1,
     "--rank: \"x\\ny\""},
    {"cascade_max_deviation_newline",
     {"cascade", "--order", "3", "--edges", "800", "1250", "--rank", "noise", "--max-deviation",
      "x\ny"},
     1,
     "--max-deviation: \"x\\ny\""},
    {"cascade_csv_beyond_reach",
     {"cascade", "--order", "3", "--edges", "800", "1250", "--csv", "--to", "1e300"},
     1,
     "--from/--to"},
    {"cascade_csv_from_subnormal",
     {"cascade", "--order", "3", "--edges", "800", "1250", "--csv", "--from", "1e-320", "--points",
      "3"},
     1,
     "keep nearer the centre (1000 Hz)"},
    {"noise_inverted_band",
     {"noise", "10n", "62k", "2k", "130k", "--band", "2k", "1k"},
     1,
     "--band"},
    {"noise_one_band_edge", {"noise", "10n", "62k", "2k", "130k", "--band", "2k"}, 2, "--band"},
    {"noise_en_not_a_number", {"noise", "10n", "62k", "2k", "130k", "--en", "quiet"}, 1, "--en"},
    {"noise_signal_zero", {"noise", "10n", "62k", "2k", "130k", "--signal", "0"}, 1, "--signal"},
    {"noise_cold",
     {"noise", "10n", "62k", "2k", "130k", "--temperature", "-3"},
     1,
     "--temperature"},
    {"noise_too_few", {"noise", "10n", "62k", "2k"}, 2, "Usage"},
    // An option the output has no use for is refused, not silently dropped.
    {"netlist_temperature_without_noise",
     {"netlist", "10n", "62k", "2k", "130k", "--temperature", "320"},
     1,
     "--temperature: only for the netlist of --noise"},
    {"netlist_en_without_noise",
     {"netlist", "10n", "62k", "2k", "130k", "--en", "3n"},
     1,
     "--en: only for the netlist of --noise"},
    {"noise_points_without_csv",
     {"noise", "10n", "62k", "2k", "130k", "--points", "7"},
     1,
     "--points: only for the density of --csv"},
    {"rank_unknown", {"design", "1k", "1", "4", "--rank", "price"}, 1, "--rank"},
    {"max_error_without_rank", {"design", "1k", "1", "4", "--max-error", "1%"}, 1, "--max-error"},
    {"max_error_above_10",
     {"design", "1k", "1", "4", "--rank", "noise", "--max-error", "11%"},
     1,
     "--max-error"},
    {"cascade_rank_unknown",
     {"cascade", "--order", "3", "--edges", "800", "1250", "--rank", "deviation"},
     1,
     "--rank: \"deviation\" is neither error nor noise"},
    {"cascade_max_deviation_without_rank",
     {"cascade", "--order", "3", "--edges", "800", "1250", "--max-deviation", "1"},
     1,
     "--max-deviation: needs --rank noise"},
    {"cascade_max_deviation_above_10",
     {"cascade", "--order", "3", "--edges", "800", "1250", "--rank", "noise", "--max-deviation",
      "10.5dB"},
     1,
     "--max-deviation: \"10.5dB\" is no deviation from 0 to 10 dB"},
    {"cascade_max_deviation_negative",
     {"cascade", "--order", "3", "--edges", "800", "1250", "--rank", "noise", "--max-deviation",
      "-0.1"},
     1,
     "--max-deviation"},
    {"cascade_max_deviation_not_a_number",
     {"cascade", "--order", "3", "--edges", "800", "1250", "--rank", "noise", "--max-deviation",
      "flat"},
     1,
     "--max-deviation: \"flat\""},
    {"cascade_max_deviation_point_under_comma",
     {"cascade", "--order", "3", "--edges", "800", "1250", "--rank", "noise", "--max-deviation",
      "0.5"},
     1,
     "--max-deviation: \"0.5\"",
     "LC_ALL=de_DE.UTF-8"},
    {"cascade_max_deviation_below_least",
     {"cascade", "--order", "3", "--series", "E12", "--edges", "800", "1250", "--rank", "noise",
      "--max-deviation", "0,01 dB"},
     1,
     "No chain comes within the deviation limit: the least found is",
     "LC_ALL=de_DE.UTF-8"},
    {"max_error_below_best",
     {"design", "1k", "1", "4", "--rank", "noise", "--max-error", "0.1%"},
     1,
     "the best is"},
};

// Every row of kBad runs as a test of its own, so one failing row does not hide the others.
// GoogleTest wants the generated names unique and made of letters, digits and underscores, which a
// new row has to respect.
INSTANTIATE_TEST_SUITE_P(Design, BadInput, testing::ValuesIn(kBad), clitest::badCaseName);

// The plain call sets the reference. The same request is then spelled with the options first and
// "--" before the numbers, and once more with "--" at the very end, where nothing follows it.
TEST(DesignCommand, DoubleDashEndsTheOptions) {
    const auto plain = run({"design", "1k", "1", "4", "--count", "2"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    // Comparing the whole of stdout covers the status too: refused input prints nothing there, so
    // a spelling that was rejected would differ from the reference.
    EXPECT_EQ(run({"design", "--count", "2", "--", "1k", "1", "4"}).out, plain.out);
    EXPECT_EQ(run({"design", "1k", "1", "4", "--count", "2", "--"}).out, plain.out);
}

// Designs that differ only by a scale of every impedance have errors that
// differ in their last bits; the smaller R1 + R2 + R3 must still come first.
TEST(DesignCommand, TiesGoToTheSmallerResistors) {
    // Both ranges span 15 decades, 1e-3 to 1e12 ohms and 1e-15 to 1 farad. Ten times the
    // resistance with a tenth of the capacitance leaves every RC product as it was, so the same
    // design turns up at many scales and the first ten places hold near-equal errors. Narrower
    // ranges would leave too few copies to test the order.
    const auto r =
        run({"design", "1k", "1", "4", "--series", "E192", "--cap-series", "E192", "--r-min", "1m",
             "--r-max", "1e12", "--cap-min", "1e-15", "--cap-max", "1", "--count", "10", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto candidates = nlohmann::json::parse(r.out)["candidates"];
    // The count has to be checked before the loop, since a short list would give fewer neighbours
    // to compare.
    ASSERT_EQ(candidates.size(), 10u);
    // The tie-break figure is worked out again from the printed resistors, so the test depends on
    // the JSON alone and not on the engine's own sum.
    const auto sum = [](const nlohmann::json &c) {
        return c["r1_ohm"].get<double>() + c["r2_ohm"].get<double>() + c["r3_ohm"].get<double>();
    };
    int ties = 0;
    // Starts at 1 because each place is compared with the one before it. Index i - 1 is place i
    // counted from one, which is why the message names places i and i + 1.
    for (std::size_t i = 1; i < candidates.size(); ++i) {
        const double a = candidates[i - 1]["error"], b = candidates[i]["error"];
        // Relative tolerance: for errors near 0.004 a difference up to 4e-15 still counts as a
        // tie, which is the size of rounding in the last bits. Two errors of exactly zero compare
        // as 0 > 0, which is false, so they count as a tie as well.
        if (std::fabs(a - b) > 1e-12 * std::max(a, b))
            continue;
        ++ties;
        // Strictly less: two tied neighbours with the same resistor sum would fail here too, since
        // the order between them would rest on nothing.
        EXPECT_LT(sum(candidates[i - 1]), sum(candidates[i])) << "places " << i << ", " << i + 1;
    }
    // Ten candidates make nine neighbouring pairs. Without this lower bound the loop could skip
    // every pair and the test would pass without having compared a single sum.
    EXPECT_GE(ties, 5); // the case is one of scaled copies
}

// A fixed capacitor comes from no series: the JSON says so.
TEST(DesignCommand, FixedCapacitorIsNoSeries) {
    // One candidate is enough, because the series is reported once at the top of the document and
    // not per candidate.
    const auto r = run({"design", "1k", "1", "4", "--cap", "10n", "--count", "1", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out)["cap_series"], "fixed");
}

// Runs the command, then makes the same search through the engine and compares the two field by
// field. The doubles are compared exactly, so the JSON must print enough digits for each to be
// read back to the same bits.
TEST(DesignCommand, JsonIsTheEngineResult) {
    // The spelling is deliberately loose: "2k2" must arrive as 2200, "3M" as 3e6, and the
    // lower-case "e96" must come back as "E96".
    const auto r = run(
        {"design", "2k2", "1", "5", "--series", "e96", "--count", "4", "--gbw", "3M", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["target"]["f0_hz"], 2200.0);
    EXPECT_EQ(doc["target"]["gain"], 1.0);
    EXPECT_EQ(doc["target"]["q"], 5.0);
    EXPECT_EQ(doc["series"], "E96");
    // No capacitor series was given, so this pins the default. The engine options below leave
    // theirs unset as well, and the candidates can agree only if both defaults lead to the same
    // search.
    EXPECT_EQ(doc["cap_series"], "E6");
    // The tolerance block belongs to runs that ask for --tolerance. A reader of the JSON can
    // therefore take its absence to mean that nothing was sampled.
    EXPECT_FALSE(doc.contains("tolerance"));

    design::SearchOptions o;
    o.resistorSeries = design::findSeries("E96");
    // The bandwidth is that of --gbw and the zero is the slew rate, which --gbw does not supply.
    // The 1e5 between them is the value the command has to use when no option sets it; a changed
    // default would show up in the with_opamp figures.
    o.opamp = design::OpAmp{3e6, 1e5, 0};
    o.count = 4;
    // The search returns either the candidates or something else in a variant. If it were not the
    // candidates, std::get would throw and the test would fail here, not further down on an empty
    // list.
    const auto want = std::get<std::vector<design::Candidate>>(design::search({2200, 1, 5}, o));
    // The sizes must agree before the loop, which indexes the JSON array by the engine's count.
    ASSERT_EQ(doc["candidates"].size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        const auto &got = doc["candidates"][i];
        EXPECT_EQ(got["c_farad"], want[i].parts.c1);
        EXPECT_EQ(got["r1_ohm"], want[i].parts.r1);
        EXPECT_EQ(got["r2_ohm"], want[i].parts.r2);
        EXPECT_EQ(got["r3_ohm"], want[i].parts.r3);
        EXPECT_EQ(got["f0_hz"], want[i].ideal.f0);
        EXPECT_EQ(got["gain"], want[i].ideal.gain);
        EXPECT_EQ(got["q"], want[i].ideal.q);
        EXPECT_EQ(got["error"], want[i].error);
        EXPECT_EQ(got["with_opamp"]["f0_hz"], want[i].withOpAmp->f0);
        EXPECT_EQ(got["with_opamp"]["gain"], want[i].withOpAmp->gain);
        EXPECT_EQ(got["with_opamp"]["q"], want[i].withOpAmp->q);
        // This figure is not stored in the candidate. It is worked out from the parts, so the
        // check covers the call the command makes after the search.
        EXPECT_EQ(got["least_gbw_hz"], design::leastGbw(want[i].parts));
        EXPECT_FALSE(got["with_opamp"].contains("slew_limited_peak_v")); // --gbw gives no SR
    }
}

TEST(DesignCommand, ToleranceJsonIsReproducible) {
    // The position of the seed matters: counting from 0, "--seed" is element 10 and its value "99"
    // element 11, which is replaced further down. An argument added before it moves that index.
    const std::vector<std::string> args = {"design", "1k",          "1",     "4",         "--opamp",
                                           "tl072",  "--tolerance", "1%:2%", "--samples", "2k",
                                           "--seed", "99",          "--json"};
    // Two separate runs with one seed. Equal text means the sampling depends on nothing but the
    // arguments, neither the clock nor state left by an earlier run.
    const auto a = run(args), b = run(args);
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(a.out, b.out);
    const auto doc = nlohmann::json::parse(a.out);
    const auto &t = doc["tolerance"];
    // "2k" was given, so a count takes the same suffixes as a part value. In "1%:2%" the first
    // figure is for the resistors and the second for the capacitors.
    EXPECT_EQ(t["samples"], 2000);
    EXPECT_EQ(t["seed"], 99);
    EXPECT_EQ(t["r_percent"], 1.0);
    EXPECT_EQ(t["c_percent"], 2.0);
    // Four figures with seven statistics each. The parser calls a number a float only if its text
    // has a fraction or an exponent, so a round result has to be printed as 1000.0, since a bare
    // 1000 would be read as an integer and fail.
    for (const char *figure : {"f0_hz", "gain", "q", "gain_at_f0_db"})
        for (const char *key : {"min", "p5", "median", "p95", "max", "worst_low", "worst_high"})
            EXPECT_TRUE(t[figure][key].is_number_float()) << figure << " " << key;
    // The worst case must lie at or below the least value sampled. No sample may fall outside the
    // bound that claims to cover them.
    EXPECT_LE(t["f0_hz"]["worst_low"], t["f0_hz"]["min"]);
    const auto &first = doc["candidates"][0];
    // The op-amp was named "tl072" on the command line and is looked up as "TL072" here, so the
    // name is matched in any case. The limit is taken at the f0 reached with the op-amp, not at
    // the ideal one.
    EXPECT_EQ(first["with_opamp"]["slew_limited_peak_v"],
              design::slewLimitedAmplitude(design::findOpAmp("TL072")->slewRate,
                                           first["with_opamp"]["f0_hz"].get<double>()));
    auto other = args;
    // Swaps the seed 99 for 100 and leaves everything else alone. If the seed never reached the
    // generator, the two medians would be equal.
    other[11] = "100";
    EXPECT_NE(nlohmann::json::parse(run(other).out)["tolerance"]["f0_hz"]["median"],
              t["f0_hz"]["median"]);
}

// The German locale reads "4,7n" and shows commas in the table; JSON is the
// same as under any other locale.
TEST(DesignCommand, GermanLocale) {
    // Two spellings of one request are needed: "4.7n" for a locale with a decimal point and "4,7n"
    // for the German one, where the first form is refused, as the row point_under_comma expects.
    const auto r = clitest::underComma({"design", "1k", "1", "4", "--cap", "4.7n", "--count", "3"},
                                       {"design", "1k", "1", "4", "--cap", "4,7n", "--count", "3"});
    // Looks for the comma in the table to prove that the locale really took effect. Without this
    // check a run that ignored the locale could go unnoticed.
    EXPECT_NE(r.table.find("4,7 nF"), std::string::npos) << r.table;
}

// Runs under the German locale on purpose. The comma separates the columns of the CSV, so the
// numbers in it must keep the decimal point whatever the locale says.
TEST(ResponseCommand, CsvOfTheEngineResponse) {
    const auto r = run({"response", "10n", "62k", "2k", "130k", "--gbw", "1M", "--from", "100",
                        "--to", "10k", "--points", "21"},
                       "LC_ALL=de_DE.UTF-8");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines;
    std::string line;
    // A line is stored when its newline arrives. A last line without one would not be stored, and
    // the count below would come out one short.
    for (char ch : r.out) {
        if (ch == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += ch;
        }
    }
    // One header line and the 21 points asked for.
    ASSERT_EQ(lines.size(), 22u);
    EXPECT_EQ(lines[0], "frequency (Hz),magnitude (dB),phase (deg)");
    // The same parts, op-amp and sweep handed straight to the engine. 1e5 and the zero slew rate
    // are what --gbw alone must lead to, as in the design command.
    const auto want = design::response(design::Parts::equal(10e-9, 62e3, 2e3, 130e3),
                                       design::OpAmp{1e6, 1e5, 0}, 100, 10e3, 21);
    for (std::size_t i = 0; i < want.size(); ++i) {
        const auto &row = lines[i + 1];
        // The two commas cut the row into its three columns. If the first is missing, a is npos
        // and a + 1 wraps to 0, so the second search finds nothing either and the check on b
        // catches both cases.
        const auto a = row.find(','), b = row.find(',', a + 1);
        ASSERT_NE(b, std::string::npos) << row;
        // The frequency is checked as a ratio, since it runs over two decades. Level and phase are
        // checked by their difference, because either may pass through zero, where a ratio means
        // nothing.
        EXPECT_NEAR(std::stod(row.substr(0, a)) / want[i].f, 1, 1e-9) << row;
        EXPECT_NEAR(std::stod(row.substr(a + 1, b - a - 1)), want[i].magnitudeDb, 1e-8) << row;
        EXPECT_NEAR(std::stod(row.substr(b + 1)), want[i].phaseDeg, 1e-7) << row;
    }
}

// Compares the complete text of three netlists: ideal op-amp, named op-amp, and named op-amp with
// noise sources. One changed digit, space or line in either place is enough to fail.
TEST(NetlistCommand, IsTheEngineNetlist) {
    // The letter stands where the decimal point would: "4n7" is 4.7e-9, "6k8" is 6800 and "820R"
    // is 820. The first value is the capacitor, then come R1, R2 and R3.
    const auto ideal = run({"netlist", "4n7", "6k8", "820R", "130k"});
    ASSERT_EQ(ideal.status, 0) << ideal.err;
    EXPECT_EQ(ideal.out,
              design::netlist(design::Parts::equal(4.7e-9, 6.8e3, 820, 130e3), std::nullopt));
    const auto real = run({"netlist", "4n7", "6k8", "820R", "130k", "--opamp", "NE5532"});
    ASSERT_EQ(real.status, 0) << real.err;
    const auto *ne5532 = design::findOpAmp("NE5532");
    // Bandwidth and slew rate come from the model's entry. The 1e5 is not read from the model, so
    // the command has to supply the same default for a named op-amp as for a bare --gbw.
    EXPECT_EQ(real.out, design::netlist(design::Parts::equal(4.7e-9, 6.8e3, 820, 130e3),
                                        design::OpAmp{ne5532->gbw, 1e5, ne5532->slewRate}));
    // --noise: the op-amp's figures as noise sources, each replaceable.
    const auto noisy = run({"netlist", "4n7", "6k8", "820R", "130k", "--opamp", "NE5532", "--noise",
                            "--in", "2p", "--temperature", "310"});
    ASSERT_EQ(noisy.status, 0) << noisy.err;
    // Given options win over the model: --in 2p replaces its current noise, while the voltage
    // noise and the corner stay the model's own. The temperature of 310 K goes in separately.
    EXPECT_EQ(noisy.out, design::noiseNetlist(design::Parts::equal(4.7e-9, 6.8e3, 820, 130e3),
                                              design::OpAmp{ne5532->gbw, 1e5, ne5532->slewRate},
                                              {ne5532->en, 2e-12, ne5532->fc}, 310));
}

// The same parts the noise tests below pass as the text "10n 62k 2k 130k". Both forms must change
// together, or the expected figures belong to another filter.
const design::Parts kQ4 = design::Parts::equal(10e-9, 62e3, 2e3, 130e3);

// The table's figures are the engine's: each source's density and share at
// f0, the integral, the input-referred noise, SNR and dynamic range.
TEST(NoiseCommand, TableIsTheEngineReport) {
    // The signal is spelled "0,1" because the run is under the German locale. No swing or
    // temperature is given, so the swing has to come from the model and the temperature from the
    // default on both sides.
    const auto r = run({"noise", "10n", "62k", "2k", "130k", "--opamp", "NE5532", "--band", "500",
                        "2k", "--signal", "0,1"},
                       "LC_ALL=de_DE.UTF-8");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto *ne5532 = design::findOpAmp("NE5532");
    design::NoiseOptions o;
    o.opamp = design::opAmpNoise(*ne5532);
    o.swing = ne5532->swing;
    o.from = 500;
    o.to = 2000;
    o.signal = 0.1;
    const design::OpAmp op{ne5532->gbw, 1e5, ne5532->slewRate};
    const auto want = design::noise(kQ4, op, o);
    // Checked first because the result may be empty and everything below reads through it.
    ASSERT_TRUE(want);
    // Formats an expected value with the same function and the decimal comma. The table shows four
    // digits for densities and voltages and three for shares and decibels, hence the default and
    // the explicit 3.
    auto text = [](double v, int digits = 4) { return design::figureText(v, ',', digits); };
    const double total = want->atF0.total();
    // The names stand in the order of the engine's source array, so index 3 is the voltage noise
    // and index 4 the current noise. Reordering one without the other would compare the wrong
    // rows.
    const char *names[] = {"R1", "R2", "R3", "en", "in"};
    for (std::size_t i = 0; i < 5; ++i) {
        const double v = want->atF0.source[i];
        // The newline ties the name to the start of a line and the space ends it, so "in" cannot
        // match the middle of a word such as "input".
        const auto line = r.out.find(std::string("\n") + names[i] + " ");
        ASSERT_NE(line, std::string::npos) << r.out;
        // Cuts out the single row, so that a figure found in another source's row does not count.
        // With the newlines at 40 and 75, the row starts at 41 and is 75 - 40 - 1 = 34 characters
        // long.
        const std::string row = r.out.substr(line + 1, r.out.find('\n', line + 1) - line - 1);
        EXPECT_NE(row.find(" " + text(v * 1e9) + " "), std::string::npos) << row;
        // Independent sources add by their squares, so a share is the squared ratio. A source with
        // half the total density has a share of 25%, not 50%.
        EXPECT_NE(row.find(" " + text(v * v / (total * total) * 100, 3) + "%"), std::string::npos)
            << row;
    }
    // The labels are padded to 15 characters, and the spaces are part of what is searched for. A
    // new column width in the table means new strings here.
    for (const std::string &figure : std::vector<std::string>{
             "Over 500 to 2000 Hz", "output noise   " + text(want->total * 1e6) + " uV rms",
             "at the input   " + text(want->inputReferred * 1e6) + " uV rms",
             "SNR            " + text(*want->snrDb, 3) + " dB for 0,1 V rms",
             "dynamic range  " + text(*want->dynamicRangeDb, 3) + " dB"})
        EXPECT_NE(r.out.find(figure), std::string::npos) << figure << "\n" << r.out;
}

TEST(NoiseCommand, CsvOfTheEngineDensities) {
    // No --from or --to is given, so this also pins the default sweep of the CSV.
    const auto r = run({"noise", "10n", "62k", "2k", "130k", "--gbw", "1M", "--en", "10n", "--in",
                        "1p", "--fc", "300", "--temperature", "320", "--csv", "--points", "5"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream in(r.out);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "frequency (Hz),R1 (V/sqrt(Hz)),R2 (V/sqrt(Hz)),R3 (V/sqrt(Hz)),"
                    "en (V/sqrt(Hz)),in (V/sqrt(Hz)),total (V/sqrt(Hz))");
    const design::OpAmp op{1e6, 1e5, 0};
    // The sweep is centred on the f0 reached with the op-amp and runs from a tenth of it to ten
    // times it. Using the ideal f0 here would shift every frequency and fail the first column.
    const double f0 = design::realised(kQ4, op)->f0;
    const auto want = design::noiseSweep(kQ4, op, {10e-9, 1e-12, 300}, f0 / 10, f0 * 10, 5, 320);
    for (const auto &d : want) {
        ASSERT_TRUE(std::getline(in, line));
        std::istringstream row(line);
        std::vector<double> cells;
        // std::getline with a comma yields the cells one after another and stops at the end of the
        // row. Seven are due: the frequency, five sources and the total.
        for (std::string cell; std::getline(row, cell, ',');)
            cells.push_back(std::stod(cell));
        ASSERT_EQ(cells.size(), 7u) << line;
        EXPECT_NEAR(cells[0] / d.f, 1, 1e-9);
        // Column i + 1 belongs to source i, since column 0 is the frequency. Densities are tiny
        // numbers, so they are compared as ratios; a fixed tolerance of 1e-9 would accept nearly
        // anything.
        for (std::size_t i = 0; i < 5; ++i)
            EXPECT_NEAR(cells[i + 1] / d.source[i], 1, 1e-9) << line;
        EXPECT_NEAR(cells[6] / d.total(), 1, 1e-9);
    }
    // Nothing may follow the last point, so surplus rows fail as surely as missing ones.
    EXPECT_FALSE(std::getline(in, line));
}

// Everything the options let through keeps every printed figure finite: the
// widest band with the noisiest op-amp, at both ends of the parts' limits.
TEST(NoiseCommand, WidestOptionsStayFinite) {
    // The band is the full range the refusals in kBad quote, 0.001 to 1e9 Hz, and 1000 K is the
    // top of the temperature limits. The signal of 1e-300 V drives the SNR far negative, where a
    // zero inside the logarithm would print as -inf.
    const std::vector<std::string> widest = {
        "--band", "1e-3",    "1e9",  "--en",          "1e-6", "--in",     "1e-9",  "--fc",
        "1e6",    "--swing", "1000", "--temperature", "1000", "--signal", "1e-300"};
    // The capacitor comes first: 1 farad with 1e12 ohms throughout, then 1e-15 farad with 0.001
    // ohm. These pair the large values together and the small ones together, which gives the
    // longest and the shortest time constants.
    for (const std::vector<std::string> &parts :
         {std::vector<std::string>{"1", "1e12", "1e12", "1e12"}, {"1f", "1m", "1m", "1m"}}) {
        // A copy, because the subcommand has to go in front of the parts and the options behind
        // them.
        auto args = parts;
        args.insert(args.begin(), "noise");
        args.insert(args.end(), widest.begin(), widest.end());
        const auto r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        // A plain search through the whole output. It also means that no word in the table may
        // contain "nan" or "inf"; a label such as "info" would fail this test.
        EXPECT_EQ(r.out.find("nan"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("inf"), std::string::npos) << r.out;
        // The SNR line has to be there as well. Leaving the figure out would otherwise satisfy the
        // two checks above.
        EXPECT_NE(r.out.find("SNR"), std::string::npos) << r.out;
    }
}

// Two designs of the same target an order of error apart: the least error
// comes first by default, the quieter one (its larger capacitor, its smaller
// resistors) with --rank noise, and each design's noise{} is the engine's.
TEST(DesignCommand, RankNoisePicksTheQuieterDesign) {
    const std::vector<std::string> args = {"design",  "1k",     "1",       "4", "--series", "E96",
                                           "--opamp", "NE5532", "--count", "5", "--json"};
    const auto byError = run(args);
    // Copied before the ranking is added, so both runs differ in --rank and nothing else.
    // noiseArgs is extended again at the end of the test.
    auto noiseArgs = args;
    noiseArgs.insert(noiseArgs.end(), {"--rank", "noise"});
    const auto byNoise = run(noiseArgs);
    ASSERT_EQ(byError.status, 0) << byError.err;
    ASSERT_EQ(byNoise.status, 0) << byNoise.err;
    const auto a = nlohmann::json::parse(byError.out)["candidates"];
    const auto b = nlohmann::json::parse(byNoise.out)["candidates"];
    const auto *ne5532 = design::findOpAmp("NE5532");
    const design::OpAmp op{ne5532->gbw, 1e5, ne5532->slewRate};
    design::NoiseOptions o;
    o.opamp = design::opAmpNoise(*ne5532);
    o.swing = ne5532->swing;
    // No --band is given, so 100 Hz to 10 kHz is the default that is expected: a tenth of the 1
    // kHz target to ten times it.
    o.from = 100;
    o.to = 10e3;
    // Works the noise out afresh from the printed parts. It can equal the printed total exactly
    // only if the parts survive the trip through JSON without losing a bit.
    auto engineNoise = [&](const nlohmann::json &c) {
        const auto parts =
            design::Parts::equal(c["c_farad"], c["r1_ohm"], c["r2_ohm"], c["r3_ohm"]);
        return design::noise(parts, op, o)->total;
    };
    // Both lists are checked, so the noise block is expected with the default ranking too and does
    // not depend on --rank noise.
    for (const auto *list : {&a, &b})
        for (const auto &c : *list)
            EXPECT_EQ(c["noise"]["output_v_rms"]["total"].get<double>(), engineNoise(c));
    // The example: the best by error is not the quietest.
    EXPECT_EQ(a[0]["c_farad"], 10e-9);
    EXPECT_EQ(b[0]["c_farad"], 15e-9);
    // Asks for at least a fifth less noise. A bare "less than" could be met by a difference too
    // small to show that the ranking does anything useful.
    EXPECT_LT(engineNoise(b[0]), 0.8 * engineNoise(a[0]));
    // The default limit when --max-error is absent: half a percentage point above the least error.
    // With a best error of 0.002, designs up to 0.007 take part in the ranking.
    const double limit = a[0]["error"].get<double>() + 0.005;
    // Every design within the limit was ranked, and the JSON says how many.
    design::SearchOptions every;
    every.resistorSeries = design::findSeries("E96");
    every.opamp = op;
    // Large enough that the list is cut by the error limit and not by the count. The command shows
    // 5 designs, but ranked_designs must give the number that competed, which is the size of this
    // list.
    every.count = 1'000'000;
    every.maxError = limit;
    const auto within =
        std::get<std::vector<design::Candidate>>(design::search({1000, 1, 4}, every));
    const auto doc = nlohmann::json::parse(byNoise.out);
    EXPECT_EQ(doc["ranked_designs"], within.size());
    EXPECT_EQ(doc["ranking_capped"], false);
    // Noise must not fall from one place to the next. Equal noise is allowed, so the check is
    // "less or equal", unlike the strict one for the resistor sums.
    for (std::size_t i = 0; i < b.size(); ++i) {
        EXPECT_LE(b[i]["error"].get<double>(), limit);
        if (i > 0) {
            EXPECT_LE(engineNoise(b[i - 1]), engineNoise(b[i]));
        }
    }
    // A tighter limit leaves out the quiet one.
    noiseArgs.insert(noiseArgs.end(), {"--max-error", "0.2%"});
    // The limit is now 0.002 in absolute terms, no longer relative to the best error. The 15 nF
    // design drops out and the 10 nF one, first by error, leads the noise ranking as well.
    const auto tight = nlohmann::json::parse(run(noiseArgs).out)["candidates"];
    ASSERT_FALSE(tight.empty());
    EXPECT_EQ(tight[0]["c_farad"], 10e-9);
}

// One stage is the single design: the same parts, in the same order, as
// design gives for the centre, the gain and Q = F0 / BW.
TEST(CascadeCommand, OrderOneIsDesign) {
    // Q is 1000 / 250 = 4, which is the third argument of the design call. The cascade is given no
    // count, so --count 8 on the other side pins how many candidates it lists per stage.
    const auto one = run({"cascade", "--order", "1", "--centre", "1k", "--bandwidth", "250",
                          "--gain", "2", "--series", "E96", "--opamp", "TL072", "--json"});
    const auto single = run({"design", "1k", "2", "4", "--series", "E96", "--opamp", "TL072",
                             "--count", "8", "--json"});
    ASSERT_EQ(one.status, 0) << one.err;
    ASSERT_EQ(single.status, 0) << single.err;
    const auto a = nlohmann::json::parse(one.out), b = nlohmann::json::parse(single.out);
    ASSERT_EQ(a["stages"].size(), 1u);
    const auto &stage = a["stages"][0];
    // The stage's Q and gain are derived from the edges and the prototype and may be off in the
    // last bits, hence the tolerance. The parts and errors further down are compared exactly.
    EXPECT_NEAR(stage["q"].get<double>(), 4, 1e-12);
    EXPECT_NEAR(stage["peak_gain"].get<double>(), 2, 1e-12);
    ASSERT_EQ(stage["candidates"].size(), b["candidates"].size());
    for (std::size_t i = 0; i < b["candidates"].size(); ++i)
        for (const char *key : {"c_farad", "r1_ohm", "r2_ohm", "r3_ohm", "error"})
            EXPECT_EQ(stage["candidates"][i][key], b["candidates"][i][key]) << i << key;
    // Besides its candidates a stage carries the parts it was built with. For a single stage these
    // must be the first candidate, the one with the least error.
    for (const char *key : {"c_farad", "r1_ohm", "r2_ohm", "r3_ohm"})
        EXPECT_EQ(stage[key], b["candidates"][0][key]) << key;
}

// A count of one is in the singular, of two in the plural, in every command's text.
TEST(Counts, OneIsSingular) {
    // Each case holds the arguments and the fragments its output must contain. The punctuation
    // around a count is what tells the forms apart: "1 sample," does not occur in "1 samples,". A
    // stage takes 3 resistors, 2 capacitors and 1 op-amp, so two stages need 6, 4 and 2. The
    // percentage in front of "% of 1 sampled bank" is left out, as it is a result of the sampling
    // and not of the wording.
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> wanted;
    } cases[] = {
        {{"design", "1k", "1", "4", "--tolerance", "1%:1%", "--samples", "1"},
         {"R 1%, C 1%, 1 sample, seed 1\n"}},
        {{"design", "1k", "1", "4", "--tolerance", "1%:1%", "--samples", "2"},
         {"R 1%, C 1%, 2 samples, seed 1\n"}},
        {{"cascade", "--order", "1", "--centre", "1k", "--bandwidth", "250"},
         {"; 1 stage, E24 resistors", "Parts: 3 resistors, 2 capacitors, 1 op-amp; "}},
        {{"cascade", "--order", "2", "--centre", "1k", "--bandwidth", "250"},
         {"; 2 stages, E24 resistors", "Parts: 6 resistors, 4 capacitors, 2 op-amps; "}},
        {{"bank", "--octave", "1", "--first", "1k0", "--last", "1k0", "--tolerance", "1%:1%",
          "--samples", "1"},
         {": 1 band, Q", "R 1%, C 1%, 1 sample, seed 1;",
          "Parts: 3 resistors, 2 capacitors, 1 op-amp; "}},
        {{"bank", "--octave", "1", "--first", "1k0", "--last", "1k0", "--class", "1", "--tolerance",
          "1%:1%", "--samples", "1"},
         {": 1 band, 3 Butterworth stages per band", "% of 1 sampled bank has every band"}},
        {{"bank", "--octave", "1", "--first", "1k0", "--last", "2k0", "--class", "1", "--tolerance",
          "1%:1%", "--samples", "2"},
         {": 2 bands, 3 Butterworth stages per band", "% of 2 sampled banks have every band"}},
    };
    // The status is asserted before the text, with the subcommand in the message, since a refused
    // case would otherwise show up as a list of missing fragments.
    for (const auto &c : cases) {
        const auto r = run(c.args);
        ASSERT_EQ(r.status, 0) << c.args[0] << r.err;
        for (const auto &want : c.wanted)
            EXPECT_NE(r.out.find(want), std::string::npos) << want << "\n" << r.out;
    }
}

TEST(CascadeCommand, JsonCsvAndNetlistAreTheEngines) {
    // The part shared by the three runs: JSON, netlist and CSV must describe one and the same
    // cascade, which the engine designs once further down.
    const std::vector<std::string> args = {
        "cascade", "--order",  "4",      "--response", "chebyshev", "--ripple", "1",    "--edges",
        "707.946", "1412.538", "--gain", "2",          "--series",  "E48",      "--at", "3k"};
    // Works on a copy, so the options of one output form do not leak into the next run.
    auto with = [&](std::vector<std::string> more) {
        auto all = args;
        all.insert(all.end(), more.begin(), more.end());
        return run(all);
    };
    const auto r = with({"--tolerance", "1%:2%", "--samples", "500", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto doc = nlohmann::json::parse(r.out);
    for (const char *key : {"target", "stages", "chain", "tolerance", "bom"})
        EXPECT_TRUE(doc.contains(key)) << key;

    design::CascadeTarget t;
    t.f1 = 707.946;
    t.f2 = 1412.538;
    t.gain = 2;
    t.prototype = {design::Response::Chebyshev, 4, 1, false};
    design::SearchOptions o;
    o.resistorSeries = design::findSeries("E48");
    design::CascadeOptions extra;
    extra.attenuationAt = {3000};
    // The engine's design is made without any sampling, while the JSON run asked for --tolerance.
    // Equal stages show that sampling comes after the design and does not influence it.
    const auto d = std::get<design::CascadeDesign>(design::designCascade(t, o, extra));
    EXPECT_EQ(doc["target"]["f0_hz"], d.f0);
    EXPECT_EQ(doc["target"]["response"], "chebyshev");
    ASSERT_EQ(doc["stages"].size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        const auto &got = doc["stages"][i];
        const auto &want = d.stages[i];
        EXPECT_EQ(got["f0_hz"], want.target.f0);
        EXPECT_EQ(got["peak_gain"], want.target.gain);
        EXPECT_EQ(got["r2_ohm"], want.design().parts.r2);
        // The engine counts its candidates from 0 and the JSON from 1: index 0 is printed as 1.
        EXPECT_EQ(got["chosen"], want.chosen + 1);
        EXPECT_EQ(got["candidates"].size(), want.candidates.size());
    }
    EXPECT_EQ(doc["chain"]["deviation_db"], d.deviationDb);
    EXPECT_EQ(doc["chain"]["f1_hz"], d.chain.f1);
    // A single frequency was given with --at, yet three entries are due, so two are there without
    // being asked for. The size is asserted because index 2 is read next.
    ASSERT_EQ(doc["chain"]["attenuation"].size(), 3u);
    EXPECT_EQ(doc["chain"]["attenuation"][2]["db"], d.chain.attenuation[2].db);
    EXPECT_EQ(doc["tolerance"]["samples"], 500);
    EXPECT_EQ(doc["tolerance"]["sensitivities"].size(), 4u);
    // A line of the parts list can stand for several equal parts, so the counts are added up and
    // not the lines. Four stages with three resistors each make 12.
    int resistors = 0;
    for (const auto &line : doc["bom"])
        resistors += line["kind"] == "R" ? line["count"].get<int>() : 0;
    EXPECT_EQ(resistors, 12);

    const auto netlist = with({"--netlist"});
    ASSERT_EQ(netlist.status, 0) << netlist.err;
    // Compared with the design made above, which ties the netlist to the same parts the JSON
    // reported.
    EXPECT_EQ(netlist.out, design::cascadeNetlist(d));

    // Sampling is left out here: the CSV describes the nominal chain over 11 points from 100 Hz to
    // 10 kHz.
    const auto csv = with({"--csv", "--from", "100", "--to", "10k", "--points", "11"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    std::istringstream lines(csv.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "frequency (Hz),level (dB),phase (deg),group delay (s)");
    const auto want = design::cascadeResponse(d, 100, 10e3, 11);
    for (const auto &p : want) {
        ASSERT_TRUE(std::getline(lines, line));
        double f, level, phase, delay;
        char comma;
        std::istringstream row(line);
        // Reading a double stops at the comma, which the char then takes up. This works because
        // the numbers have a decimal point; with decimal commas the columns would fall apart.
        row >> f >> comma >> level >> comma >> phase >> comma >> delay;
        EXPECT_NEAR(f / p.f, 1, 1e-9) << line;
        EXPECT_NEAR(level, p.levelDb, 1e-7) << line;
        EXPECT_NEAR(phase, p.phaseDeg, 1e-6) << line;
        // The delay is a small fraction of a second, so it is compared as a ratio, as the
        // frequency is. Level and phase can be zero and are compared by their difference.
        EXPECT_NEAR(delay / p.groupDelay, 1, 1e-8) << line;
    }
    EXPECT_FALSE(std::getline(lines, line));
}

// The response is named in any case, as for the bank.
TEST(CascadeCommand, ResponseInAnyCase) {
    // Both runs must print the same document down to the last byte, including the name of the
    // response, which comes back in lower case however it was typed.
    const auto lower = run(
        {"cascade", "--order", "2", "--edges", "800", "1250", "--response", "chebyshev", "--json"});
    const auto upper = run(
        {"cascade", "--order", "2", "--edges", "800", "1250", "--response", "CHEBYSHEV", "--json"});
    ASSERT_EQ(lower.status, 0) << lower.err;
    EXPECT_EQ(upper.status, 0) << upper.err;
    EXPECT_EQ(upper.out, lower.out);
    EXPECT_EQ(nlohmann::json::parse(lower.out)["target"]["response"], "chebyshev");
}

// The stages in the order given, however the list is spaced and whatever
// the decimal separator: the chain is the engine's with that order.
TEST(CascadeCommand, StageOrderAsGiven) {
    design::CascadeTarget t;
    t.f1 = 800;
    t.f2 = 1250;
    t.prototype.order = 3;
    // The section numbers count from 1, in the order the signal passes them: the third section
    // stands first in the chain.
    t.stageOrder = {3, 1, 2};
    // Default search options on this side, and no series or op-amp on the command line, so the two
    // agree only as long as their defaults do.
    const auto d = std::get<design::CascadeDesign>(design::designCascade(t, {}));
    // The last case is the awkward one: under the German locale "3,1" could be read as the number
    // 3.1, but the list still has to be split at its commas.
    const struct {
        const char *order, *locale;
    } cases[] = {{"3,1,2", "LANG=C"},
                 {"3, 1, 2", "LANG=C"},
                 {" 3 ,1 , 2 ", "LANG=C"},
                 {"3,1,2", "LC_ALL=de_DE.UTF-8"}};
    for (const auto &c : cases) {
        const auto r = run({"cascade", "--order", "3", "--edges", "800", "1250", "--stage-order",
                            c.order, "--json"},
                           c.locale);
        ASSERT_EQ(r.status, 0) << c.order << ": " << r.err;
        const auto doc = nlohmann::json::parse(r.out);
        ASSERT_EQ(doc["stages"].size(), 3u) << c.order;
        for (std::size_t i = 0; i < 3; ++i) {
            // The printed number equals the engine's section as it stands, with no offset, unlike
            // the "chosen" index, which the JSON raises by one.
            EXPECT_EQ(doc["stages"][i]["pole_pair"], d.stages[i].section) << c.order;
            EXPECT_EQ(doc["stages"][i]["r1_ohm"], d.stages[i].design().parts.r1) << c.order;
        }
        // The headroom belongs to the chain as a whole, so this checks that the order reached that
        // calculation and did not merely rearrange the printed stages.
        EXPECT_EQ(doc["chain"]["headroom_db"], d.headroomDb) << c.order;
    }
}

// With one fixed capacitance the settings and the parts list say "fixed",
// as design's do, and a named op-amp comes with its slew rate.
TEST(CascadeCommand, SettingsAsDesignHasThem) {
    // The centre of 1 kHz and the bandwidth of 250 Hz mean Q 4, the same target as the design call
    // beside it. The settings blocks can then be compared whole, op-amp included.
    const auto cascade = run({"cascade", "--order", "2", "--centre", "1k", "--bandwidth", "250",
                              "--cap", "10n", "--opamp", "TL072", "--json"});
    const auto single =
        run({"design", "1k", "1", "4", "--cap", "10n", "--opamp", "TL072", "--json"});
    ASSERT_EQ(cascade.status, 0) << cascade.err;
    ASSERT_EQ(single.status, 0) << single.err;
    const auto a = nlohmann::json::parse(cascade.out), b = nlohmann::json::parse(single.out);
    for (const char *key : {"series", "cap_series", "opamp"})
        EXPECT_EQ(a[key], b[key]) << key;
    EXPECT_EQ(a["cap_series"], "fixed");
    // Every line that is not a capacitor must name E24, the default resistor series. A line of
    // another kind, such as one for the op-amps, would have to do so too or this loop fails.
    for (const auto &line : a["bom"])
        EXPECT_EQ(line["series"], line["kind"] == "C" ? "fixed" : "E24") << line;
}

// The noise of a cascade with a noisy op-amp: the JSON and the block of the
// table are the engine's report, over the band asked for, and --netlist
// --noise is the engine's noise netlist.
TEST(CascadeCommand, NoiseIsTheEngines) {
    // Mixes figures from three places: --in and --fc replace the model's, its voltage noise and
    // swing remain, and band, signal and temperature are given outright. Taking one of them from
    // the wrong place changes the totals.
    const std::vector<std::string> args = {
        "cascade", "--order",  "3",   "--edges",       "707.946", "1412.538", "--opamp",
        "NE5532",  "--in",     "2p",  "--fc",          "100",     "--band",   "200",
        "5k",      "--signal", "0.5", "--temperature", "320"};
    auto with = [&](std::vector<std::string> more) {
        auto all = args;
        all.insert(all.end(), more.begin(), more.end());
        return run(all);
    };
    const auto r = with({"--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto doc = nlohmann::json::parse(r.out);

    design::CascadeTarget t;
    t.f1 = 707.946;
    t.f2 = 1412.538;
    t.prototype = {design::Response::Butterworth, 3, 0.5, false};
    const auto *model = design::findOpAmp("NE5532");
    design::SearchOptions o;
    o.opamp = design::OpAmp{model->gbw, 1e5, model->slewRate};
    const auto d = std::get<design::CascadeDesign>(design::designCascade(t, o));
    design::NoiseOptions n;
    // The model's figures go in first and the two replacements after them. In the opposite order
    // the model would overwrite what the options gave.
    n.opamp = design::opAmpNoise(*model);
    n.opamp.in = 2e-12;
    n.opamp.fc = 100;
    n.swing = model->swing;
    n.temperature = 320;
    n.from = 200;
    n.to = 5000;
    n.signal = 0.5;
    const auto want = design::cascadeNoise(d, n);
    // The report may be empty, and the checks below read through it without asking again.
    ASSERT_TRUE(want);
    const auto &got = doc["noise"];
    EXPECT_EQ(got["band_hz"][1], 5000);
    EXPECT_EQ(got["output_v_rms"]["total"], want->total);
    // The index follows the engine's source order of R1, R2, R3, en, in: 3 is the voltage noise, 4
    // the current noise and 0 the first resistor.
    EXPECT_EQ(got["output_v_rms"]["en"], want->integrated[3]);
    EXPECT_EQ(got["density_at_f0_v_per_sqrt_hz"]["in"], want->atF0.source[4]);
    EXPECT_EQ(got["input_referred_v_rms"], want->inputReferred);
    EXPECT_EQ(got["snr_db"], *want->snrDb);
    EXPECT_EQ(got["dynamic_range_db"], *want->dynamicRangeDb);
    // One entry per stage, asserted before the loop reads both lists by the same index.
    ASSERT_EQ(got["stages"].size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(got["stages"][i]["output_v_rms"]["total"], want->stages[i].total);
        EXPECT_EQ(got["stages"][i]["density_at_f0_v_per_sqrt_hz"]["r1"],
                  want->stages[i].atF0.source[0]);
    }
    EXPECT_EQ(doc["noise_settings"]["temperature_k"], 320);

    // With nothing added the command prints its table. No locale is set for this run, so the
    // expected figures are formatted with a decimal point.
    const auto table = with({});
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find("Noise at the output from 200 to 5000 Hz (320 K), uV rms:\n"),
              std::string::npos)
        << table.out;
    EXPECT_NE(table.out.find("In all " + design::figureText(want->total * 1e6, '.', 4) + " uV rms"),
              std::string::npos)
        << table.out;
    EXPECT_NE(table.out.find("SNR " + design::figureText(*want->snrDb, '.', 3) + " dB for 0.5 V"),
              std::string::npos)
        << table.out;

    const auto netlist = with({"--netlist", "--noise"});
    ASSERT_EQ(netlist.status, 0) << netlist.err;
    // The netlist takes the noise sources and the temperature. Band, swing and signal are on the
    // command line too, but they have no place in this call.
    EXPECT_EQ(netlist.out, design::cascadeNoiseNetlist(d, n.opamp, 320));
}

// --rank noise: the engine's choice by noise with the same noise options
// and limit, said in the JSON and the table; quieter here than the chain
// closest to the prototype.
TEST(CascadeCommand, RankNoiseIsTheEngines) {
    const std::vector<std::string> args = {
        "cascade",  "--order", "3",      "--response", "chebyshev", "--edges",  "707.946",
        "1412.538", "--opamp", "NE5532", "--in",       "2p",        "--series", "E96"};
    // Checks the status itself and hands the result on, so the callers below can parse the output
    // directly.
    auto with = [&](std::vector<std::string> more) {
        auto all = args;
        all.insert(all.end(), more.begin(), more.end());
        const auto r = run(all);
        EXPECT_EQ(r.status, 0) << r.err;
        return r;
    };
    design::CascadeTarget t;
    t.f1 = 707.946;
    t.f2 = 1412.538;
    t.prototype = {design::Response::Chebyshev, 3, 0.5, false};
    const auto *model = design::findOpAmp("NE5532");
    design::SearchOptions o;
    o.opamp = design::OpAmp{model->gbw, 1e5, model->slewRate};
    o.resistorSeries = design::findSeries("E96");
    // Band, signal and temperature stay at the engine's defaults because the command line does not
    // give them either.
    design::NoiseOptions n;
    n.opamp = design::opAmpNoise(*model);
    n.opamp.in = 2e-12;
    n.swing = model->swing;
    // The run without --rank is the yardstick for both rounds below: its deviation is the least to
    // be had, and its noise is what the ranking has to beat.
    const auto plain = nlohmann::json::parse(with({"--json"}).out);
    EXPECT_EQ(plain["rank"], "error");
    EXPECT_FALSE(plain.contains("max_deviation_db"));
    // The empty string stands for no --max-deviation at all, where the engine picks the limit. The
    // other value is written with a space and a unit, which must be read as 1.5.
    for (const char *limit : {"", "1.5 dB"}) {
        SCOPED_TRACE(limit);
        design::CascadeOptions options;
        options.rank = design::CascadeRank::Noise;
        options.noise = n;
        std::vector<std::string> more = {"--rank", "noise"};
        // Tests the first character, which is the terminator for the empty string, so option and
        // engine setting are both left alone in that round.
        if (*limit) {
            options.maxDeviationDb = 1.5;
            more.insert(more.end(), {"--max-deviation", limit});
        }
        const auto d = std::get<design::CascadeDesign>(design::designCascade(t, o, options));
        more.push_back("--json");
        const auto doc = nlohmann::json::parse(with(more).out);
        EXPECT_EQ(doc["rank"], "noise");
        // The limit is printed even when nobody gave one. It is compared with the one the engine
        // settled on, so the round without the option checks the default.
        EXPECT_EQ(doc["max_deviation_db"], d.deviationLimitDb);
        // Ranking by noise still reports how close the best chain came, and that has to be the
        // deviation the plain run ended with.
        EXPECT_EQ(doc["least_deviation_db"], plain["chain"]["deviation_db"]);
        EXPECT_EQ(doc["chain"]["deviation_db"], d.deviationDb);
        ASSERT_EQ(doc["stages"].size(), 3u);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(doc["stages"][i]["chosen"], d.stages[i].chosen + 1);
        EXPECT_EQ(doc["noise"]["output_v_rms"]["total"], design::cascadeNoise(d, n)->total);
        // Strictly less: if both rankings chose the same chain, the test would prove nothing about
        // the choice by noise.
        EXPECT_LT(doc["noise"]["output_v_rms"]["total"].get<double>(),
                  plain["noise"]["output_v_rms"]["total"].get<double>());
        // Takes off "--json", which was added last, so the table is printed for exactly the
        // options the JSON was checked with. Anything appended after it would be removed in its
        // place.
        more.pop_back();
        const auto table = with(more).out;
        EXPECT_NE(table.find("The quietest of the chains within " +
                             design::figureText(d.deviationLimitDb, '.', 3) +
                             " dB of the prototype"),
                  std::string::npos)
            << table;
    }
}

TEST(OpAmpsCommand, ListsEveryModel) {
    const auto r = run({"opamps"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The newline in front ties the name to the start of a line, which means that some line has to
    // come before the first model. The space behind it keeps a short name from matching the
    // beginning of a longer one.
    for (const auto &m : design::opAmpModels())
        EXPECT_NE(r.out.find("\n" + std::string(m.name) + " "), std::string::npos) << m.name;
}

TEST(Help, EverySubcommand) {
    for (const char *command : {"design", "response", "netlist", "noise", "opamps", "cascade"}) {
        const auto r = run({command, "--help"});
        EXPECT_EQ(r.status, 0);
        // rfind with position 0 can match nowhere but at the very start, so this asks whether the
        // help begins with the usage line, without searching the rest of the text.
        EXPECT_EQ(r.out.rfind(std::string("Usage: quillane-calc ") + command, 0), 0u) << r.out;
        // Help that was asked for is no error: it belongs on stdout with status 0, and stderr
        // stays empty.
        EXPECT_EQ(r.err, "");
    }
    // The top-level help is searched anywhere in its text, since the subcommands are listed one
    // after another and none has a fixed place.
    const auto top = run({"--help"});
    for (const char *command : {"design", "response", "netlist", "opamps"})
        EXPECT_NE(top.out.find(std::string("quillane-calc ") + command), std::string::npos);
}

} // namespace
