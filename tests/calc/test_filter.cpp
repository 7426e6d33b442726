// Calculate R and Calculate F over field texts: results, messages and the
// arithmetic's exact grouping.

#include "calc/fieldvalue.h"
#include "calc/filter.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>

namespace {

using calc::Inputs;
using calc::Message;
using calc::Outputs;
using calc::Result;

struct Case {
    const char *name;
    char kind; // 'r' or 'f'
    Inputs fields;
    char separator;
    Result expected;
};

Result texts(std::string a, std::string b, std::string c) {
    return Outputs{std::move(a), std::move(b), std::move(c)};
}
Result message(std::string_view text) {
    return Message{std::string(text)};
}

std::string describe(const Result &r) {
    if (const auto *m = std::get_if<Message>(&r))
        return "message \"" + m->text + "\"";
    const auto &o = std::get<Outputs>(r);
    return "texts \"" + o[0] + "\" \"" + o[1] + "\" \"" + o[2] + "\"";
}

// Readable names in failure reports instead of a byte dump.
void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

class Calculation : public testing::TestWithParam<Case> {};

TEST_P(Calculation, GivesTheTextsOrTheMessage) {
    const auto &c = GetParam();
    const Result got = c.kind == 'r' ? calc::calculateR(c.fields, c.separator)
                                     : calc::calculateF(c.fields, c.separator);
    EXPECT_EQ(got, c.expected) << "got " << describe(got);
}

const auto kEmptyR = calc::kEmptyMessageR;
const auto kEmptyF = calc::kEmptyMessageF;
const auto kNegative = calc::kNegativeMessage;
const auto kRange = calc::kOutOfRangeMessage;

INSTANTIATE_TEST_SUITE_P(
    Synthesis, Calculation,
    testing::Values(
        Case{"design1k", 'r', {"1000", "1", "4", "10"}, '.', texts("63.661", "2.053", "127.323")},
        Case{"gainAboveTwoQSquared",
             'r',
             {"1000", "10", "2", "10"},
             '.',
             texts("3.183", "-15.915", "63.661")},
        Case{"zeroQ", 'r', {"1000", "1", "0", "10"}, '.', texts("0", "0", "0")},
        Case{"spacedAndExponent",
             'r',
             {" 1e3 ", "1", "4.0", "1E1"},
             '.',
             texts("63.661", "2.053", "127.323")},
        Case{"comma", 'r', {"1000", "1", "4", "10"}, ',', texts("63,661", "2,053", "127,323")},
        Case{"commaInput",
             'r',
             {"1000", "1", "2,5", "4,7"},
             ',',
             texts("84,656", "7,361", "169,313")},
        Case{"emptyFirst", 'r', {"", "1", "4", "10"}, '.', message(kEmptyR)},
        Case{"negativeBeforeLaterEmpty", 'r', {"-1000", "", "4", "10"}, '.', message(kNegative)},
        Case{"emptyBeforeLaterNegative", 'r', {"", "-1", "4", "10"}, '.', message(kEmptyR)},
        Case{"negativeQ", 'r', {"1000", "1", "-0.5", "10"}, '.', message(kNegative)},
        Case{"negativeUnderflow", 'r', {"1000", "1", "-1e-400", "10"}, '.', message(kNegative)},
        Case{"minusZeroPasses", 'r', {"1000", "1", "-0", "10"}, '.', texts("0", "0", "0")},
        Case{"spacesAreNotEmpty",
             'r',
             {"1000", "  ", "4", "10"},
             '.',
             message("The value in Gain is not a number")},
        Case{"conversionNamesTheField",
             'r',
             {"1000", "1", "4", "10nF"},
             '.',
             message("The value in Cap (nF) is not a number")},
        Case{"wrongSeparator",
             'r',
             {"1000", "1", "4", "4.7"},
             ',',
             message("The value in Cap (nF) is not a number")},
        Case{"conversionBeforeLaterEmpty",
             'r',
             {"abc", "", "4", "10"},
             '.',
             message("The value in Freq (Hz) is not a number")},
        Case{"zeroFrequency", 'r', {"0", "1", "4", "10"}, '.', message("Frequency cannot be zero")},
        Case{"zeroGain", 'r', {"1000", "0.000", "4", "10"}, '.', message("Gain cannot be zero")},
        Case{"zeroCap", 'r', {"1000", "1", "4", "0"}, '.', message("Capacitance cannot be zero")},
        Case{"zeroGainAndQ", 'r', {"1000", "0", "0", "10"}, '.', message("Gain cannot be zero")},
        Case{"gainIsTwoQSquared",
             'r',
             {"1000", "8", "2", "10"},
             '.',
             message("Gain cannot equal 2 \u00d7 Q\u00b2")},
        Case{"resultOverflows", 'r', {"1e-300", "1", "4", "1e-300"}, '.', message(kRange)},
        // Q * Q overflows, so R2's divisor is infinite and R2 is zero: the
        // right limit, since R2 falls as 1 / Q.
        Case{"hugeQ",
             'r',
             {"1000", "1", "1e300", "10"},
             '.',
             texts("1.59154943091896E+301", "0", "3.18309886183791E+301")},
        Case{"tinyFrequencyUnderflowsToZero",
             'r',
             {"1e-400", "1", "4", "10"},
             '.',
             message("Frequency cannot be zero")}),
    [](const auto &info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Analysis, Calculation,
    testing::Values(
        Case{"design1kBack",
             'f',
             {"10", "63.661", "2.053", "127.323"},
             '.',
             texts("1000.148", "1", "4")},
        // The gain is 1.7999999999999998 before the cut, so it shows 1.799.
        Case{"gainJustBelow",
             'f',
             {"10", "1", "1", "3.6"},
             '.',
             texts("11862.709", "1.799", "1.341")},
        // Q from the truncated frequency and gain; the untruncated give 10.958.
        Case{"qFromShownValues",
             'f',
             {"1", "180", "1.3", "620"},
             '.',
             texts("5626.201", "1.722", "10.957")},
        Case{"gainCutToZero", 'f', {"10", "1000", "1", "1"}, '.', texts("15923.45", "0", "0.25")},
        Case{"commaF", 'f', {"1", "180", "1,3", "620"}, ',', texts("5626,201", "1,722", "10,957")},
        Case{"emptyR3", 'f', {"10", "1", "1", ""}, '.', message(kEmptyF)},
        Case{"negativeR1", 'f', {"10", "-1", "1", "1"}, '.', message(kNegative)},
        Case{"conversionR2",
             'f',
             {"10", "1", "1..", "1"},
             '.',
             message("The value in R2 (k) is not a number")},
        Case{"zeroCapF", 'f', {"0", "1", "1", "1"}, '.', message("Capacitance cannot be zero")},
        Case{"zeroR1", 'f', {"10", "0", "1", "1"}, '.', message("R1 cannot be zero")},
        Case{"zeroR2", 'f', {"10", "1", "0", "1"}, '.', message("R2 cannot be zero")},
        Case{"zeroR3", 'f', {"10", "1", "1", "0"}, '.', message("R3 cannot be zero")},
        Case{"frequencyOverflows", 'f', {"1e-300", "1e-300", "1", "1e-300"}, '.', message(kRange)},
        Case{"gainOverflows", 'f', {"1", "1e-300", "1", "1e300"}, '.', message(kRange)}),
    [](const auto &info) { return std::string(info.param.name); });

std::uint64_t bits(double v) {
    return std::bit_cast<std::uint64_t>(v);
}

TEST(Arithmetic, PiIsTheFifteenDigitValue) {
    EXPECT_EQ(bits(calc::kPi), 0x400921FB54442D11u);
}

TEST(Arithmetic, SynthesisMatchesTheGroupedOperations) {
    const auto r = calc::synthesize(1000, 1, 4, 10);
    EXPECT_EQ(r.r1, 63661.9772367582);
    EXPECT_EQ(r.r2, 2053.612168927684);
    EXPECT_EQ(r.r3, 127323.9544735164);
    EXPECT_EQ(calc::synthesize(1000, 10, 2, 10).r2, -15915.49430918955);
    EXPECT_TRUE(std::signbit(calc::synthesize(1000, 1, 0, 10).r2));
}

TEST(Arithmetic, AnalysisMatchesTheGroupedOperations) {
    const auto a = calc::analyse(10, 63.661, 2.053, 127.323);
    EXPECT_EQ(a.rawFreq, 1000.1484103708558);
    EXPECT_EQ(a.rawGain, 1.0000078541021977);
    EXPECT_EQ(a.qa, 4.000530589316156);
    EXPECT_EQ(a.qb, 4.000562009892249);
    EXPECT_EQ(calc::analyse(10, 1, 1, 3.6).rawGain, 1.7999999999999998);
}

// If the compiler were allowed to fuse a multiply and an add, truncated
// results would change at their boundaries. The operands come from parsed
// texts so nothing can be folded at compile time.
TEST(Arithmetic, MultiplyAndAddAreNotFused) {
    const double a = calc::readField("0.1", '.')->value;
    const double b = calc::readField("10", '.')->value;
    const double c = calc::readField("-1", '.')->value;
    const double unfused = a * b + c;
    EXPECT_EQ(unfused, 0.0);
    EXPECT_NE(std::fma(a, b, c), 0.0);
    // The same through the core: 1.001 k is 1000.9999999999999 ohms, rounded
    // before R2 is added.
    const double r1k = calc::readField("1.001", '.')->value;
    EXPECT_EQ(r1k * 1000, 1000.9999999999999);
}

} // namespace
