// quillane-calc bank from outside: bad input and wrong usage, the JSON keys
// against the bank engine, the parts list as CSV, the netlist, the table
// under a comma locale.

#include "design/bank.h"
#include "design/noise.h"
#include "design/series.h"
#include "tests/cli/clicases.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

using clitest::BadCase;
using clitest::BadInput;
using clitest::run;

design::BankDesign engineBank(const design::BankOptions &options) {
    auto bank = design::designBank(options);
    if (const auto *failure = std::get_if<design::Failure>(&bank))
        ADD_FAILURE() << failure->message;
    return std::get<design::BankDesign>(std::move(bank));
}

design::Band band(design::BandSystem system, std::string_view label) {
    return std::get<design::Band>(design::findBand(system, label, '.'));
}

const BadCase kBad[] = {
    {"no_octave", {"bank"}, 2, "Usage"},
    {"stray_argument", {"bank", "--octave", "3", "1k0"}, 2, "Usage"},
    {"octave_4", {"bank", "--octave", "4"}, 1, "--octave"},
    {"octave_text", {"bank", "--octave", "third"}, 1, "--octave"},
    {"octave_missing_value", {"bank", "--octave"}, 2, "--octave"},
    {"unknown_option", {"bank", "--octave", "1", "--bands", "10"}, 2, "--bands"},
    {"first_between_bands",
     {"bank", "--octave", "3", "--first", "1k1"},
     1,
     "--first: \"1k1\" is no band of the 1/3-octave system; the nearest are 1k0 and 1k2."},
    {"last_not_in_half_octave",
     {"bank", "--octave", "2", "--last", "1k2"},
     1,
     "--last: \"1k2\" is no band of the 1/2-octave system; the nearest are 1k0 and 1k4."},
    {"first_above_last",
     {"bank", "--octave", "1", "--first", "2k0", "--last", "500"},
     1,
     "The first band (2k0) lies above the last (500); swap them."},
    {"gain_zero", {"bank", "--octave", "1", "--gain", "0"}, 1, "--gain"},
    // Gain and Q within the Filter Bank window's limits.
    {"gain_above_limits",
     {"bank", "--octave", "1", "--gain", "2e6", "--q", "1e6"},
     1,
     "--gain: \"2e6\" lies outside the limits of a gain or Q (1e-6 to 1e6)"},
    {"q_above_limits", {"bank", "--octave", "1", "--q", "1e7"}, 1, "--q: \"1e7\" lies outside"},
    {"q_below_limits", {"bank", "--octave", "1", "--q", "1e-7"}, 1, "--q: \"1e-7\" lies outside"},
    {"flag_twice",
     {"bank", "--octave", "1", "--share-caps", "--share-caps"},
     2,
     "--share-caps: given more than once"},
    {"output_flag_twice",
     {"bank", "--octave", "1", "--csv", "--csv"},
     2,
     "--csv: given more than once"},
    {"q_not_a_number", {"bank", "--octave", "1", "--q", "high"}, 1, "--q"},
    {"q_and_crossover",
     {"bank", "--octave", "1", "--q", "2", "--crossover", "-6"},
     1,
     "--crossover"},
    {"crossover_positive", {"bank", "--octave", "1", "--crossover", "3"}, 1, "--crossover"},
    // Levels that are below 0 dB but give no band: the message names what works.
    {"crossover_far_below",
     {"bank", "--octave", "3", "--crossover", "-1e300"},
     1,
     "--crossover: \"-1e300\" lies outside the levels where neighbours can cross (-40 to -0.01 "
     "dB)"},
    {"crossover_just_below_0",
     {"bank", "--octave", "3", "--crossover", "-1e-300"},
     1,
     "(-40 to -0.01 dB)"},
    {"r_range_far_above",
     {"bank", "--octave", "1", "--r-min", "1e30", "--r-max", "1e31"},
     1,
     "--r-min: \"1e30\" lies outside the resistor limits (0.001 to 1e12 ohms)"},
    {"band_newline", {"bank", "--octave", "3", "--first", "1k\n0"}, 1, "\"1k\\n0\""},
    {"gain_too_high_for_q", {"bank", "--octave", "1", "--gain", "5"}, 1, "Band 31: "},
    // Every band fails alike; the first one's message is said once.
    {"gain_above_2q2_everywhere",
     {"bank", "--octave", "3", "--gain", "100"},
     1,
     "Band 25: The gain must stay below 2 x Q squared"},
    {"two_outputs", {"bank", "--octave", "1", "--json", "--csv"}, 1, "--csv"},
    {"unknown_series", {"bank", "--octave", "1", "--series", "E25"}, 1, "--series"},
    {"tolerance_above_50", {"bank", "--octave", "1", "--tolerance", "1%:60%"}, 1, "--tolerance"},
    {"samples_zero", {"bank", "--octave", "1", "--samples", "0"}, 1, "--samples"},
    {"class_3", {"bank", "--octave", "3", "--class", "3"}, 1, "--class"},
    {"order_11", {"bank", "--octave", "3", "--order", "11"}, 1, "--order"},
    {"response_unknown",
     {"bank", "--octave", "3", "--order", "2", "--response", "elliptic"},
     1,
     "--response: \"elliptic\" is none of butterworth, chebyshev and bessel"},
    {"ripple_not_chebyshev",
     {"bank", "--octave", "3", "--order", "2", "--ripple", "1"},
     1,
     "--ripple"},
    {"ripple_above_3",
     {"bank", "--octave", "3", "--order", "2", "--response", "chebyshev", "--ripple", "3.5"},
     1,
     "--ripple: \"3.5\" is no ripple above 0 and up to 3 dB"},
    {"response_one_stage", {"bank", "--octave", "3", "--response", "bessel"}, 1, "--response"},
    {"class_with_q", {"bank", "--octave", "3", "--class", "1", "--q", "4"}, 1, "--q"},
    {"class_with_share",
     {"bank", "--octave", "1", "--class", "1", "--share-caps"},
     1,
     "--share-caps"},
    {"class_half_octave", {"bank", "--octave", "2", "--class", "2"}, 1, "--class"},
    {"rank_unknown",
     {"bank", "--octave", "1", "--rank", "quiet"},
     1,
     "--rank: \"quiet\" is neither error nor noise"},
    {"max_error_without_rank",
     {"bank", "--octave", "1", "--max-error", "1%"},
     1,
     "--max-error: needs --rank noise"},
    {"max_error_above_10",
     {"bank", "--octave", "1", "--rank", "noise", "--max-error", "12%"},
     1,
     "--max-error: \"12%\" is no error from 0 to 10%"},
    {"max_deviation_for_one_stage",
     {"bank", "--octave", "1", "--rank", "noise", "--max-deviation", "0.5"},
     1,
     "--max-deviation: a band of one stage keeps within --max-error"},
    {"max_error_for_cascades",
     {"bank", "--octave", "1", "--order", "2", "--rank", "noise", "--max-error", "1%"},
     1,
     "--max-error: a band of several stages keeps within --max-deviation"},
    {"both_limits",
     {"bank", "--octave", "1", "--order", "2", "--rank", "noise", "--max-error", "1%",
      "--max-deviation", "1"},
     1,
     "give either --max-error or --max-deviation, not both"},
    {"max_deviation_under_comma",
     {"bank", "--octave", "1", "--order", "2", "--rank", "noise", "--max-deviation", "0.5"},
     1,
     "--max-deviation: \"0.5\"",
     "LC_ALL=de_DE.UTF-8"},
    {"noise_with_class",
     {"bank", "--octave", "1", "--class", "1", "--rank", "noise"},
     1,
     "--rank: a class bank's stages are chosen for their margin to the mask, not for noise; "
     "leave out --rank noise or --class"},
    {"noise_with_share",
     {"bank", "--octave", "1", "--rank", "noise", "--share-caps"},
     1,
     "--share-caps: capacitor sharing moves bands by their error, which --rank noise does not "
     "keep; leave out one of them"},
    {"max_error_below_best",
     {"bank", "--octave", "1", "--first", "500", "--last", "500", "--rank", "noise", "--max-error",
      "0,1%"},
     1,
     "Band 500: No design comes within the error limit: the best is 2,6% off the target.",
     "LC_ALL=de_DE.UTF-8"},
    {"point_under_comma",
     {"bank", "--octave", "3", "--first", "31.5"},
     1,
     "--first",
     "LC_ALL=de_DE.UTF-8"},
};

INSTANTIATE_TEST_SUITE_P(Bank, BadInput, testing::ValuesIn(kBad), clitest::badCaseName);

TEST(BankCommand, JsonIsTheEngineBank) {
    const auto r = run({"bank", "--octave", "2", "--first", "700", "--last", "2.8k", "--gain", "2",
                        "--crossover", "-6", "--series", "E96", "--gbw", "3M", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto doc = nlohmann::json::parse(r.out);

    design::BankOptions o;
    o.system = design::BandSystem::HalfOctave;
    o.first = band(o.system, "700");
    o.last = band(o.system, "2k8");
    o.gain = 2;
    o.crossoverDb = -6;
    o.search.resistorSeries = design::findSeries("E96");
    o.search.opamp = design::OpAmp{3e6, 1e5, 0};
    const auto bank = engineBank(o);
    const auto response = design::bankResponse(bank, 100, 10e3, 2);
    const auto parts = design::partsList(bank);

    EXPECT_EQ(doc["octave"], 2);
    EXPECT_EQ(doc["q"], bank.q);
    EXPECT_EQ(doc["gain"], 2.0);
    ASSERT_EQ(doc["bands"].size(), 5u);
    for (std::size_t i = 0; i < bank.bands.size(); ++i) {
        const auto &got = doc["bands"][i];
        const auto &want = bank.bands[i];
        EXPECT_EQ(got["nominal"], want.band.label);
        EXPECT_EQ(got["f0_target_hz"], want.target.f0);
        EXPECT_EQ(got["c_farad"], want.design.parts.c1);
        EXPECT_EQ(got["r1_ohm"], want.design.parts.r1);
        EXPECT_EQ(got["r2_ohm"], want.design.parts.r2);
        EXPECT_EQ(got["r3_ohm"], want.design.parts.r3);
        EXPECT_EQ(got["f0_hz"], want.design.ideal.f0);
        EXPECT_EQ(got["gain"], want.design.ideal.gain);
        EXPECT_EQ(got["q"], want.design.ideal.q);
        EXPECT_EQ(got["error"], want.design.error);
        EXPECT_EQ(got["with_opamp"]["f0_hz"], want.design.withOpAmp->f0);
        EXPECT_EQ(got["with_opamp"]["gain"], want.design.withOpAmp->gain);
        EXPECT_EQ(got["with_opamp"]["q"], want.design.withOpAmp->q);
        EXPECT_FALSE(got.contains("tolerance"));
    }
    ASSERT_EQ(doc["bom"].size(), parts.lines.size());
    for (std::size_t i = 0; i < parts.lines.size(); ++i) {
        EXPECT_EQ(doc["bom"][i]["kind"], std::string(1, parts.lines[i].kind));
        EXPECT_EQ(doc["bom"][i]["value"], parts.lines[i].value);
        EXPECT_EQ(doc["bom"][i]["count"], parts.lines[i].count);
    }
    EXPECT_EQ(doc["crossover_db"].get<std::vector<double>>(), response.crossoverDb);
    EXPECT_EQ(doc["envelope_ripple_db"], response.envelopeRippleDb);
    EXPECT_EQ(doc["sum_ripple_db"], response.sumRippleDb);
}

TEST(BankCommand, ToleranceAndSharingInJson) {
    const auto r = run({"bank", "--octave", "1", "--series", "E96", "--share-caps", "--tolerance",
                        "1%:2%", "--samples", "500", "--seed", "3", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto doc = nlohmann::json::parse(r.out);
    design::BankOptions o;
    o.system = design::BandSystem::Octave;
    o.search.resistorSeries = design::findSeries("E96");
    o.shareCapacitorsWithin = design::kCapacitorSharingLimit;
    o.tolerance = design::ToleranceOptions{1, 2, 500, 3};
    const auto bank = engineBank(o);
    EXPECT_EQ(doc["values_saved"], bank.valuesSaved);
    EXPECT_GT(doc["values_saved"], 0);
    ASSERT_EQ(doc["bands"].size(), bank.bands.size());
    for (std::size_t i = 0; i < bank.bands.size(); ++i) {
        const auto &t = doc["bands"][i]["tolerance"];
        EXPECT_EQ(doc["bands"][i]["c_farad"], bank.bands[i].design.parts.c1);
        EXPECT_EQ(t["samples"], 500);
        EXPECT_EQ(t["seed"], 3);
        EXPECT_EQ(t["f0_hz"]["median"], bank.bands[i].tolerance->f0.median);
        EXPECT_EQ(t["gain_at_f0_db"]["p5"], bank.bands[i].tolerance->gainAtF0Db.p5);
    }
}

TEST(BankCommand, CsvIsThePartsList) {
    const auto r = run({"bank", "--octave", "3", "--first", "1k0", "--last", "10k", "--cap", "10n",
                        "--r-min", "100", "--csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    design::BankOptions o;
    o.first = band(o.system, "1k0");
    o.last = band(o.system, "10k");
    o.search.fixedCap = 10e-9;
    o.search.rMin = 100;
    EXPECT_EQ(r.out, design::partsCsv(design::partsList(engineBank(o))));
}

// One capacitance for every band comes from no series: the JSON's cap_series
// and the parts list say the same, in JSON and in the table.
TEST(BankCommand, FixedCapacitorIsNoSeries) {
    const std::vector<std::string> args = {"bank", "--octave", "1",   "--first", "1k0", "--last",
                                           "4k0",  "--cap",    "10n", "--r-min", "100"};
    auto withJson = args;
    withJson.push_back("--json");
    const auto r = run(withJson);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["cap_series"], "fixed");
    int capacitors = 0;
    for (const auto &line : doc["bom"])
        if (line["kind"] == "C") {
            ++capacitors;
            EXPECT_EQ(line["series"], "fixed");
        }
    EXPECT_EQ(capacitors, 1);
    const auto table = run(args);
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find("\nC     10 nF  fixed"), std::string::npos) << table.out;
}

TEST(BankCommand, NetlistIsTheEngineNetlist) {
    const auto r = run(
        {"bank", "--octave", "1", "--first", "125", "--q", "2", "--opamp", "TL072", "--netlist"});
    ASSERT_EQ(r.status, 0) << r.err;
    design::BankOptions o;
    o.system = design::BandSystem::Octave;
    o.first = band(o.system, "125");
    o.q = 2;
    const auto *tl072 = design::findOpAmp("TL072");
    o.search.opamp = design::OpAmp{tl072->gbw, 1e5, tl072->slewRate};
    EXPECT_EQ(r.out, design::bankNetlist(engineBank(o)));
    for (const char *node : {" out_125 ", " out_1k0 ", " out_16k "})
        EXPECT_NE(r.out.find(node), std::string::npos) << node;
}

// The German locale reads "31,5" and "-1,5" and shows commas in the table;
// the JSON is the same as under any other locale.
std::string exact(double value) {
    std::array<char, 32> text{};
    return {text.data(), std::to_chars(text.data(), text.data() + text.size(), value).ptr};
}

nlohmann::json runJson(std::vector<std::string> args) {
    args.push_back("--json");
    const auto r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.status == 0 ? nlohmann::json::parse(r.out) : nlohmann::json::object();
}

bool sameParts(const nlohmann::json &a, const nlohmann::json &b) {
    for (const char *key : {"c_farad", "r1_ohm", "r2_ohm", "r3_ohm"})
        if (a[key] != b[key])
            return false;
    return true;
}

// Ranked by noise, every band is what design --rank noise (one stage) or
// cascade --rank noise (several) chooses for it alone with the same limit and
// op-amp; and the rank changes some band, so it is not the error's choice.
TEST(BankCommand, RankedByNoiseAsDesignAndCascadeChoose) {
    const std::vector<std::string> opamp = {"--opamp", "NE5532", "--rank", "noise"};
    const auto with = [&](std::vector<std::string> args, bool noise = true) {
        if (noise)
            args.insert(args.end(), opamp.begin(), opamp.end());
        else
            args.insert(args.end(), opamp.begin(), opamp.begin() + 2);
        return args;
    };
    const std::vector<std::string> single = {"bank",   "--octave", "1",           "--first", "500",
                                             "--last", "4k",       "--max-error", "3%"};
    const auto one = runJson(with(single));
    auto plainArgs = with({"bank", "--octave", "1", "--first", "500", "--last", "4k"}, false);
    const auto plain = runJson(plainArgs);
    EXPECT_EQ(one["rank"], "noise");
    EXPECT_EQ(plain["rank"], "error");
    ASSERT_EQ(one["bands"].size(), 4u);
    ASSERT_EQ(plain["bands"].size(), 4u);
    int moved = 0;
    for (std::size_t i = 0; i < one["bands"].size(); ++i) {
        const auto &band = one["bands"][i];
        SCOPED_TRACE(band["nominal"].get<std::string>());
        const auto alone = runJson(with({"design", exact(band["f0_target_hz"]), "1",
                                         exact(one["q"]), "--max-error", "3%", "--count", "1"}));
        ASSERT_EQ(alone["candidates"].size(), 1u);
        EXPECT_TRUE(sameParts(band, alone["candidates"][0])) << band << alone["candidates"][0];
        // Every design within the limit was ranked, as design says of it.
        EXPECT_EQ(band["ranking_capped"], false);
        EXPECT_EQ(alone["ranking_capped"], false);
        moved += !sameParts(band, plain["bands"][i]);
    }
    EXPECT_GT(moved, 0);

    const auto chains = runJson(with({"bank", "--octave", "1", "--first", "1k", "--last", "4k",
                                      "--order", "2", "--max-deviation", "0.5"}));
    ASSERT_EQ(chains["bands"].size(), 3u);
    for (const auto &band : chains["bands"]) {
        SCOPED_TRACE(band["nominal"].get<std::string>());
        const auto alone = runJson(with({"cascade", "--order", "2", "--edges", exact(band["f1_hz"]),
                                         exact(band["f2_hz"]), "--max-deviation", "0.5"}));
        ASSERT_EQ(alone["stages"].size(), band["stages"].size());
        for (std::size_t s = 0; s < band["stages"].size(); ++s)
            EXPECT_TRUE(sameParts(band["stages"][s], alone["stages"][s])) << s;
        EXPECT_EQ(band["max_deviation_db"], 0.5);
        EXPECT_EQ(band["least_deviation_db"], alone["least_deviation_db"]);
    }
}

TEST(BankCommand, GermanLocale) {
    const auto r = clitest::underComma(
        {"bank", "--octave", "3", "--first", "31.5", "--last", "100", "--crossover", "-1.5"},
        {"bank", "--octave", "3", "--first", "31,5", "--last", "100", "--crossover", "-1,5"});
    EXPECT_EQ(nlohmann::json::parse(r.json)["bands"].size(), 6u);
}

TEST(BankCommand, TableNamesEveryBandAndPart) {
    const auto r = run({"bank", "--octave", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    design::BankOptions o;
    o.system = design::BandSystem::HalfOctave;
    const auto bank = engineBank(o);
    for (const auto &b : bank.bands)
        EXPECT_NE(r.out.find("\n" + std::string(b.band.label) + " "), std::string::npos)
            << b.band.label;
    EXPECT_NE(r.out.find("19 bands"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("57 resistors, 38 capacitors, 19 op-amps"), std::string::npos) << r.out;
    const auto one = run({"bank", "--octave", "2", "--first", "1k0", "--last", "1k0"});
    EXPECT_EQ(one.out.rfind("1/2-octave bank, 1k0 to 1k0: 1 band, Q", 0), 0u) << one.out;
    const auto help = run({"bank", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: quillane-calc bank", 0), 0u) << help.out;
    EXPECT_NE(run({"--help"}).out.find("quillane-calc bank"), std::string::npos);
}

// The default crossover the help names is the level used: a bank made at
// that level has the default bank's Q. The default is the exact half-power
// level; at -3.01 dB the Q differs from its fifth figure on.
TEST(BankCommand, HelpNamesTheDefaultCrossover) {
    const std::string help = run({"bank", "--help"}).out;
    const auto option = help.find("--crossover DB");
    ASSERT_NE(option, std::string::npos) << help;
    const auto from = help.find("(default ", option), to = help.find(" dB)", option);
    ASSERT_LT(from, to) << help;
    const std::string level = help.substr(from + 9, to - from - 9);
    const std::vector<std::string> oneBand = {"bank", "--octave", "3",   "--first",
                                              "1k0",  "--last",   "1k0", "--json"};
    auto atLevel = oneBand;
    atLevel.insert(atLevel.end(), {"--crossover", level});
    const auto stated = run(atLevel), plain = run(oneBand);
    ASSERT_EQ(stated.status, 0) << level << ": " << stated.err;
    ASSERT_EQ(plain.status, 0) << plain.err;
    const double q = nlohmann::json::parse(plain.out)["q"];
    EXPECT_EQ(q, design::halfPowerQ(design::BandSystem::ThirdOctave));
    EXPECT_NEAR(nlohmann::json::parse(stated.out)["q"].get<double>() / q, 1, 1e-6) << level;
}

// A class bank: the JSON against the engine, the summary line of the table,
// every stage of every band in the netlist.
TEST(BankCommand, ClassBank) {
    const std::vector<std::string> args = {
        "bank", "--octave", "1",   "--first",     "500",   "--last",    "2k0", "--class",
        "1",    "--series", "E96", "--tolerance", "1%:1%", "--samples", "300"};
    auto json = args;
    json.push_back("--json");
    const auto r = run(json);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto doc = nlohmann::json::parse(r.out);
    design::BankOptions o;
    o.system = design::BandSystem::Octave;
    o.first = band(o.system, "500");
    o.last = band(o.system, "2k0");
    o.filterClass = design::FilterClass::One;
    o.order = 3;
    o.search.resistorSeries = design::findSeries("E96");
    o.tolerance = design::ToleranceOptions{1, 1, 300, 1};
    const auto bank = engineBank(o);
    EXPECT_EQ(doc["order"], 3);
    EXPECT_EQ(doc["response"], "butterworth");
    EXPECT_EQ(doc["class"], 1);
    EXPECT_FALSE(doc.contains("q"));
    ASSERT_EQ(doc["bands"].size(), 3u);
    for (std::size_t i = 0; i < bank.bands.size(); ++i) {
        const auto &got = doc["bands"][i];
        const auto &want = bank.bands[i];
        ASSERT_EQ(got["stages"].size(), 3u);
        for (std::size_t s = 0; s < 3; ++s) {
            const auto &parts = want.cascade->stages[s].design().parts;
            EXPECT_EQ(got["stages"][s]["c_farad"], parts.c1);
            EXPECT_EQ(got["stages"][s]["r1_ohm"], parts.r1);
            EXPECT_EQ(got["stages"][s]["r2_ohm"], parts.r2);
            EXPECT_EQ(got["stages"][s]["r3_ohm"], parts.r3);
            EXPECT_EQ(got["stages"][s]["q_target"], want.cascade->stages[s].target.q);
        }
        EXPECT_EQ(got["mask"]["margin_db"], want.mask->marginDb);
        EXPECT_EQ(got["mask"]["at_hz"], want.mask->atHz);
        EXPECT_EQ(got["mask"]["bandwidth_deviation_db"], want.mask->bandwidthDeviationDb);
        EXPECT_EQ(got["mask"]["pass"], want.mask->pass);
        // Every band's noise, each stage through the stages after it, over
        // its own F1 / 10 to 10 F2.
        const auto noise = design::cascadeNoise(*want.cascade, {});
        ASSERT_TRUE(noise);
        EXPECT_EQ(got["noise"]["output_v_rms"]["total"], noise->total);
        EXPECT_EQ(got["noise"]["band_hz"][0], want.cascade->target.f1 / 10);
        ASSERT_EQ(got["noise"]["stages"].size(), 3u);
        EXPECT_EQ(got["noise"]["stages"][2]["output_v_rms"]["r3"], noise->stages[2].integrated[2]);
    }
    EXPECT_EQ(doc["class_yield"]["share"], bank.classYield->share);
    EXPECT_EQ(doc["class_yield"]["samples"], 300);
    EXPECT_EQ(doc["class_yield"]["worst_band"], bank.bands[bank.classYield->worstBand].band.label);
    EXPECT_EQ(doc["totals"]["op_amps"], 9);

    const auto table = run(args);
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find("\nall 3 bands meet class 1; least margin "), std::string::npos)
        << table.out;
    EXPECT_NE(table.out.find("Class yield: "), std::string::npos) << table.out;

    auto netlist = args;
    netlist.push_back("--netlist");
    const auto n = run(netlist);
    ASSERT_EQ(n.status, 0) << n.err;
    for (const char *label : {"500", "1k0", "2k0"})
        for (const char *part : {"R1_", "R2_", "R3_", "C1_", "C2_"})
            for (int s = 1; s <= 3; ++s)
                EXPECT_NE(n.out.find(std::string(part) + label + "_" + std::to_string(s) + " "),
                          std::string::npos)
                    << part << label << s;
    EXPECT_NE(n.out.find(" out_1k0 "), std::string::npos);
    EXPECT_NE(n.out.find("vdb(out_2k0)"), std::string::npos);
}

} // namespace
