// quillane-calc response / netlist / noise C R1 R2 R3: the response of given
// parts as CSV, their SPICE netlist, or their noise. And quillane-calc
// opamps, the built-in list.

#include "cli/designoptions.h"
#include "cli/noiseoptions.h"
#include "cli/output.h"
#include "cli/sweepoptions.h"
#include "design/netlist.h"
#include "design/noise.h"
#include "design/values.h"

#include <algorithm>
#include <cmath>

namespace cli {

namespace {

// What readParts yields once every check has passed. An empty opamp means that none was chosen.
struct GivenParts {
    design::Parts parts;
    std::optional<design::OpAmp> opamp;
};

// C R1 R2 R3 and the op-amp options, read and checked.
std::variant<GivenParts, Problem> readParts(const std::vector<std::string> &values,
                                            const OpAmpOptions &opamp, char separator) {
    // This is the order on the command line and also the argument order of Parts::equal below. The
    // loop indexes values without a size check, so the caller must pass at least four;
    // PartsCommand gets that from Arguments(4), whose parse refuses other counts.
    const char *names[] = {"C", "R1", "R2", "R3"};
    double v[4] = {};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto value = limitedValue(names[i], values[i], separator,
                                        i == 0 ? kCapacitorLimits : kResistorLimits);
        // The first bad value ends the reading, so with both C and R2 wrong the user hears about C
        // alone, and a bad part is reported ahead of a bad op-amp option.
        if (const auto *problem = std::get_if<Problem>(&value))
            return *problem;
        v[i] = std::get<double>(value);
    }
    const auto op = opamp.read(separator);
    if (const auto *problem = std::get_if<Problem>(&op))
        return *problem;
    return GivenParts{design::Parts::equal(v[0], v[1], v[2], v[3]),
                      std::get<std::optional<design::OpAmp>>(op)};
}

// The start every command on given parts shares: C R1 R2 R3 and the op-amp.
struct PartsCommand : Arguments {
    OpAmpOptions opamp;
    GivenParts given;
    // CLI11 must know the options before it parses, so a command adds its own between constructing
    // this and calling start.
    PartsCommand() : Arguments(4) { opamp.add(app); }
    // Parses and reads the parts into `given`; an exit status to end with,
    // or nothing to go on.
    std::optional<int> start(const Invocation &call, const std::string &help,
                             std::string_view usage) {
        // A status is not necessarily a failure: a request for help ends with kDone. Parsing has
        // to precede readParts, which relies on the four positionals being there.
        if (const auto status = parse(call, help, usage))
            return *status;
        if (auto problem = take(given, readParts(positionals, opamp, call.separator)))
            return report(*problem);
        return std::nullopt;
    }
};

// Shared by the help of response, netlist and noise. The descriptions begin at column 17, the
// number those functions pass to noiseHelp so that the lines align.
constexpr std::string_view kOpAmpHelp =
    "  --opamp NAME   a built-in op-amp (see quillane-calc opamps)\n"
    "  --gbw HZ       or an op-amp of this gain-bandwidth product\n"
    "  --a0 GAIN      its open-loop DC gain (default 100k)\n";

constexpr std::string_view kResponseUsage =
    "Usage: quillane-calc response C R1 R2 R3 [options]   (quillane-calc response --help)\n";

// The --from and --to defaults stated here are the f0 / 10 and f0 * 10 that responseCommand passes
// to its sweep options; change them together.
std::string responseHelp() {
    return std::string("Usage: quillane-calc response C R1 R2 R3 [options]\n"
                       "\n"
                       "The exact response of the filter with capacitors C and resistors R1,\n"
                       "R2, R3 (farads and ohms; SI prefixes and RKM as in 4k7, 10n) as CSV:\n"
                       "frequency (Hz), magnitude (dB), phase (deg), always with \".\".\n"
                       "\n") +
           std::string(kOpAmpHelp) +
           "  --from HZ      first frequency (default a tenth of the ideal f0)\n"
           "  --to HZ        last frequency (default ten times the ideal f0)\n"
           "  --points N     frequencies, evenly spaced on a log axis (default 500)\n";
}

constexpr std::string_view kNetlistUsage =
    "Usage: quillane-calc netlist C R1 R2 R3 [options]   (quillane-calc netlist --help)\n";

// The default of 300.15 is typed out here, while netlistCommand takes design::kRoomTemperature, so
// a change of that constant has to be repeated in this text.
std::string netlistHelp() {
    return std::string("Usage: quillane-calc netlist C R1 R2 R3 [options]\n"
                       "\n"
                       "A SPICE netlist of the filter (nodes in and out, a unit AC source and\n"
                       "an .ac sweep two decades either side of f0), for ngspice -b or LTspice.\n"
                       "Without an op-amp option the op-amp is ideal.\n"
                       "\n") +
           std::string(kOpAmpHelp) +
           "  --noise        for ngspice's .noise analysis instead: the op-amp's noise\n"
           "                 (--en, --in, --fc, or --opamp's figures) as sources\n"
           "  --temperature K  the temperature simulated (default 300.15)\n" +
           OpAmpOptions::noiseHelp(17);
}

constexpr std::string_view kNoiseUsage =
    "Usage: quillane-calc noise C R1 R2 R3 [options]   (quillane-calc noise --help)\n";

std::string noiseHelp() {
    return std::string("Usage: quillane-calc noise C R1 R2 R3 [options]\n"
                       "\n"
                       "The noise the filter adds: the output noise density at f0 of each\n"
                       "resistor (4kTR) and of the op-amp's voltage noise en and current noise\n"
                       "in, with each one's share of the noise power; the output noise over a\n"
                       "band, that noise referred to the input (divided by the peak gain), the\n"
                       "signal-to-noise ratio and, with an output swing, the dynamic range.\n"
                       "\n") +
           std::string(kOpAmpHelp) + OpAmpOptions::noiseHelp(17) + NoiseOptions::help(17) +
           "  --csv          the output noise density (V/sqrt(Hz)) over the band instead,\n"
           "                 one column per source, always with \".\"\n"
           "  --points N     frequencies of the CSV (default 500)\n";
}

} // namespace

// The parts settle f0, f0 settles the default range, and the curve is checked as a whole before
// any CSV is written, so a refused curve leaves no half table behind.
int responseCommand(const Invocation &call) {
    PartsCommand command;
    auto &app = command.app;
    SweepOptions sweepOptions;
    sweepOptions.add(app);
    if (const auto status = command.start(call, responseHelp(), kResponseUsage))
        return *status;
    const auto &given = command.given;
    const char sep = call.separator;
    // closedForm sees the parts without the op-amp, so a slow op-amp does not shift the default
    // range. An f0 of 1000 Hz gives 100 to 10000 Hz.
    const double f0 = design::closedForm(given.parts).f0;
    Sweep sweep{};
    if (auto problem = take(sweep, sweepOptions.read(sep, f0 / 10, f0 * 10)))
        return report(*problem);
    const auto curve =
        design::response(given.parts, given.opamp, sweep.from, sweep.to, sweep.points);
    // One infinite or NaN point rejects the whole curve, since the CSV would otherwise hold
    // entries that are not numbers.
    if (!std::all_of(curve.begin(), curve.end(), [](const auto &p) {
            return std::isfinite(p.magnitudeDb) && std::isfinite(p.phaseDeg);
        }))
        return report(beyondReach(sweep, "f0", f0, sep));
    std::string out = "frequency (Hz),magnitude (dB),phase (deg)\n";
    // csvNumber is given no separator: a decimal comma would collide with the comma between the
    // columns.
    for (const auto &p : curve)
        out += csvNumber(p.f) + "," + csvNumber(p.magnitudeDb) + "," + csvNumber(p.phaseDeg) + "\n";
    put(stdout, out);
    return kDone;
}

int netlistCommand(const Invocation &call) {
    PartsCommand command;
    auto &app = command.app;
    // Bound before start has filled the parts. That works because start stores into this same
    // object, but nothing may read it until start has come back empty.
    const auto &given = command.given;
    bool noise = false;
    app.add_flag("--noise", noise);
    std::string temperature;
    // The pointer is kept because its count tells an option that was given from one left out; the
    // text alone cannot.
    auto *temperatureOption = app.add_option("--temperature", temperature);
    if (const auto status = command.start(call, netlistHelp(), kNetlistUsage))
        return *status;
    // Plain netlists refuse the noise options. One offender is named, --temperature ahead of the
    // op-amp's own, and an empty name means that there is none.
    if (!noise) {
        // Left unread they would pass for simulated.
        const std::string_view unused = temperatureOption->count() > 0
                                            ? std::string_view("--temperature")
                                            : command.opamp.noiseGiven();
        if (!unused.empty())
            return report({std::string(unused) + ": only for the netlist of --noise"});
        put(stdout, design::netlist(given.parts, given.opamp));
        return kDone;
    }
    const auto noiseRead = command.opamp.readNoise(call.separator);
    if (const auto *problem = std::get_if<Problem>(&noiseRead))
        return report(*problem);
    // Stays at room temperature unless the option was given; without the count test the empty text
    // would be read as a value.
    double kelvin = design::kRoomTemperature;
    if (temperatureOption->count() > 0)
        if (auto problem = take(kelvin, limitedValue("--temperature", temperature, call.separator,
                                                     kTemperatureLimits)))
            return report(*problem);
    put(stdout, design::noiseNetlist(given.parts, given.opamp,
                                     std::get<OpAmpOptions::Noise>(noiseRead).noise, kelvin));
    return kDone;
}

// Both forms of output rest on one design::noise result: the table prints its figures, the CSV
// takes its band. The options are checked before either is written.
int noiseCommand(const Invocation &call) {
    PartsCommand command;
    auto &app = command.app;
    const auto &given = command.given;
    NoiseOptions noiseOptions;
    noiseOptions.add(app);
    std::string points;
    auto *pointsOption = app.add_option("--points", points);
    bool csv = false;
    app.add_flag("--csv", csv);
    if (const auto status = command.start(call, noiseHelp(), kNoiseUsage))
        return *status;
    const char sep = call.separator;
    // Read first because noiseOptions.read takes these figures to build the design::NoiseOptions.
    OpAmpOptions::Noise opAmpNoise;
    if (auto problem = take(opAmpNoise, command.opamp.readNoise(sep)))
        return report(*problem);
    design::NoiseOptions options;
    if (auto problem = take(options, noiseOptions.read(opAmpNoise, sep)))
        return report(*problem);
    // A long long because wholeNumber yields one. The cap of 1'000'000 below lets the later cast
    // to int keep the value.
    long long n = 500;
    // Tested before the number is read, so "--points abc" without --csv gets this message and not
    // one about the number.
    if (pointsOption->count() > 0 && !csv)
        return report({"--points: only for the density of --csv"});
    if (pointsOption->count() > 0)
        if (auto problem = take(n, wholeNumber("--points", points, sep, 2, 1'000'000)))
            return report(*problem);
    const auto r = design::noise(given.parts, given.opamp, options);
    if (!r)
        return report({"The op-amp is far too slow for these parts: the response has no peak."});

    if (csv) {
        std::string out = "frequency (Hz)";
        // The headings run through the source numbers from 0 up and the rows write d.source in
        // index order, so the enum and that array must keep the same order.
        for (std::size_t i = 0; i < design::kNoiseSources; ++i)
            out += "," + std::string(design::noiseSourceName(static_cast<design::NoiseSource>(i))) +
                   " (V/sqrt(Hz))";
        out += ",total (V/sqrt(Hz))\n";
        // The band comes from the noise result, not from the options, so the CSV covers the same
        // range as the table's totals.
        for (const auto &d : design::noiseSweep(given.parts, given.opamp, options.opamp, r->from,
                                                r->to, static_cast<int>(n), options.temperature)) {
            out += csvNumber(d.f);
            for (double v : d.source)
                out += "," + csvNumber(v);
            out += "," + csvNumber(d.total()) + "\n";
        }
        put(stdout, out);
        return kDone;
    }

    auto fig = [&](double v, int digits = 4) { return design::figureText(v, sep, digits); };
    const double total = r->atF0.total();
    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 0; i < design::kNoiseSources; ++i) {
        const double v = r->atF0.source[i];
        // Shares are of power, hence the squares: a source at 3 nV against a total of 5 nV holds
        // 9/25, or 36%. A zero total gives 0 instead of the NaN of 0/0.
        const double share = total > 0 ? v * v / (total * total) : 0;
        rows.push_back({std::string(design::noiseSourceName(static_cast<design::NoiseSource>(i))),
                        fig(v * 1e9), fig(share * 100, 3) + "%"});
    }
    rows.push_back({"total", fig(total * 1e9), "100%"});
    std::string out = "Output noise at f0 = " + fig(r->f0, 6) + " Hz (peak gain " + fig(r->gain) +
                      ", " + fig(options.temperature, 6) + " K):\n";
    out += table({{"source", true}, {"nV/sqrt(Hz)", false}, {"share", false}}, rows);
    out += "\nOver " + fig(r->from, 6) + " to " + fig(r->to, 6) + " Hz:\n";
    out += "  output noise   " + fig(r->total * 1e6) + " uV rms\n";
    out += "  at the input   " + fig(r->inputReferred * 1e6) + " uV rms (" +
           fig(r->inputDensity * 1e9) + " nV/sqrt(Hz) at f0)\n";
    // This ratio and the dynamic range are optional in the result; a line is left out when its
    // value is absent.
    if (r->snrDb)
        out += "  SNR            " + fig(*r->snrDb, 3) + " dB for " + fig(options.signal, 6) +
               " V rms at the input\n";
    if (r->dynamicRangeDb)
        out += "  dynamic range  " + fig(*r->dynamicRangeDb, 3) + " dB to the largest sine at f0\n";
    put(stdout, out);
    return kDone;
}

// The command takes no positionals, so Arguments(0) answers a stray word with the usage.
int opampsCommand(const Invocation &call) {
    Arguments arguments(0);
    constexpr std::string_view usage = "Usage: quillane-calc opamps\n";
    if (const auto status = arguments.parse(
            call,
            "Usage: quillane-calc opamps\n\nThe built-in op-amps with their typical "
            "gain-bandwidth product, slew rate,\ninput noise (en with its 1/f corner "
            "fc, in) and output swing (volts peak).\n",
            usage))
        return *status;
    const char sep = call.separator;
    std::vector<std::vector<std::string>> rows;
    // The scaling matches the units in the headings below, as must the order of the cells: a slew
    // rate of 13e6 V/s divided by 1e6 becomes 13 V/us. A corner that is not above zero shows as
    // "-".
    for (const auto &m : design::opAmpModels())
        rows.push_back({std::string(m.name), design::figureText(m.gbw / 1e6, sep, 4),
                        design::figureText(m.slewRate / 1e6, sep, 4),
                        design::figureText(m.en * 1e9, sep, 4),
                        design::figureText(m.in * 1e12, sep, 4),
                        m.fc > 0 ? design::figureText(m.fc, sep, 4) : "-",
                        design::figureText(m.swing, sep, 4)});
    const std::string out = table({{"op-amp", true},
                                   {"GBW (MHz)", false},
                                   {"slew rate (V/us)", false},
                                   {"en (nV/sqrt(Hz))", false},
                                   {"in (pA/sqrt(Hz))", false},
                                   {"fc (Hz)", false},
                                   {"swing (V)", false}},
                                  rows);
    put(stdout, out);
    return kDone;
}

} // namespace cli
