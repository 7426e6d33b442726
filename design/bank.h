#pragma once
// A filter bank for an equaliser or an analyser: one bandpass per band of an
// octave-band system, each designed by search() with the same options (one
// stage per band) or by designCascade() (several, or designed for a class of
// IEC 61260-1), with the parts list of the whole bank, its envelope and
// summed response, and one netlist that holds every band.

#include "design/cascade.h"
#include "design/circuit.h"
#include "design/iec61260.h"
#include "design/search.h"
#include "design/tolerance.h"

#include <complex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace design {

// Bands a whole, a half or a third of an octave apart (the value is b of the
// 1/b-octave system).
enum class BandSystem { Octave = 1, HalfOctave = 2, ThirdOctave = 3 };
// From the b of the command line; nothing for anything but 1, 2 or 3.
std::optional<BandSystem> bandSystem(int b);

struct Band {
    std::string_view label; // "25", "1k0", "12k": as the Octaves and Q window lists it
    int k;                  // the band number: f = 1000 x 10^(3k / (10 b))
    double f;               // that exact mid-band frequency, hertz ("31" is 31.62 Hz)
};

// The system's bands as the Octaves and Q window lists them, rising: 1/3
// octave 25 to 20k (30 bands), 1/2 octave 31 to 16k (19), octave 31 to 16k (10).
std::vector<Band> bands(BandSystem system);

// A band by its label ("1k0") or by a frequency written as readValue reads it
// ("1000", "1k", "1250"). A frequency names a band within a quarter of a
// third-octave step (a factor 10^(1/40)) of its exact centre, so the labels'
// values and the usual rounded centres (31.5, 1250, 3150) all find theirs.
// Anything else is a Failure naming the nearest bands.
std::variant<Band, Failure> findBand(BandSystem system, std::string_view text, char separator);

// The ratio of neighbouring centres, 10^(3 / (10 b)).
double bandRatio(BandSystem system);
// The Q at which neighbours cross at half power (-3.01 dB):
// 1 / (sqrt(r) - 1 / sqrt(r)), about 1.42, 2.88 and 4.33.
double halfPowerQ(BandSystem system);
// The Q at which neighbours cross at `levelDb` below the band gain (levelDb <
// 0); nothing for a level of 0 dB or above.
std::optional<double> crossoverQ(BandSystem system, double levelDb);

struct BankOptions {
    BandSystem system = BandSystem::ThirdOctave;
    std::optional<Band> first, last; // nothing: the system's first or last band
    double gain = 1;
    // At most one of these; neither: halfPowerQ.
    std::optional<double> q;
    std::optional<double> crossoverDb;
    SearchOptions search; // shared by every band; its count is not used
    std::optional<ToleranceOptions> tolerance;
    // Stages per band. 1 with no class: one stage at the bank's Q, as an
    // equaliser has it. Otherwise every band is a cascade of this many stages
    // from the prototype's response, its edges fm G^(-+1/(2b)) at half power
    // (-3.01 dB, for Chebyshev too), so the bank's Q and crossover do not apply.
    int order = 1;
    Response response = Response::Butterworth;
    double rippleDb = 0.5; // Chebyshev only
    // Designed for and checked against this class of IEC 61260-1: each band's
    // stages chosen among their candidates for the most margin to the mask
    // and the bandwidth limit; with tolerances, the class yield. Octave and
    // third-octave systems only (their mid-bands are the standard's).
    std::optional<FilterClass> filterClass;
    // How each band's design is chosen. By noise, a band of one stage takes
    // the quietest design within maxError as quietest() chooses it (no
    // capacitor sharing then, which would undo the choice), a band of
    // several stages the chain designCascade() chooses within maxDeviationDb
    // (see CascadeOptions); both with `noise`. A class chooses for the mask
    // alone and refuses it.
    CascadeRank rank = CascadeRank::Deviation;
    std::optional<double> maxError; // a ratio; nothing: quietest()'s default
    std::optional<double> maxDeviationDb;
    NoiseOptions noise;
    // When set, bands move onto capacitor values that other bands use, so
    // there are fewer values (R and C together) to buy. A band takes its best
    // design with the shared value, and only where its error stays within
    // this limit (a ratio), or within its own best error where that is
    // already worse. Bands a decade apart may move together, keeping their
    // shared resistors. Kept only when it saves at least one value.
    std::optional<double> shareCapacitorsWithin;
    // The bands are designed side by side on this many threads; 0: one per
    // core. The result does not depend on it.
    int threads = 0;
};

// The limit the command line's capacitor sharing uses: 1%.
inline constexpr double kCapacitorSharingLimit = 0.01;

struct BankBand {
    Band band;
    Target target; // one stage: f0, gain and Q; a cascade: fm, gain, fm / (f2 - f1)
    Candidate
        design; // the best of search(), or the shared-capacitor choice; a cascade's first stage
    std::optional<CascadeDesign> cascade;     // every stage of a band of order > 1 or of a class
    std::optional<MaskCheck> mask;            // with a class: the realised band against the mask
    std::optional<ToleranceReport> tolerance; // one stage per band only
    std::optional<double> classShare;         // with a class and tolerances: its samples that pass
    // Ranked by noise, one stage: more designs lay within the limit than
    // quietest() ranks, and the band's is the quietest of the best
    // kQuietRankedMost by error.
    bool rankingCapped = false;
};

// The parts of every stage of a band in chain order, and its realised Vout /
// Vin at f.
std::vector<const Parts *> bandStages(const BankBand &band);
std::complex<double> bandTransfer(const BankBand &band, double f,
                                  const std::optional<OpAmp> &opamp);

// With a class and tolerances: Monte Carlo over every part of every stage of
// every band, each uniform within its tolerance.
struct ClassYield {
    int samples = 0;
    double share = 0;          // of the sampled banks whose every band meets the class
    std::size_t worstBand = 0; // the band that fails most often (the lowest of a tie)
};

struct BankDesign {
    BandSystem system;
    double q, gain; // q: of a one-stage bank; a cascade's bands have their own
    int order = 1;
    Response response = Response::Butterworth;
    double rippleDb = 0.5;
    std::optional<FilterClass> filterClass;
    std::optional<ClassYield> classYield;
    std::optional<OpAmp> opamp;
    std::string_view resistorSeries, capacitorSeries; // "E24"; capacitorSeries empty for a fixed C
    std::vector<BankBand> bands;                      // rising
    int valuesSaved = 0; // distinct part values fewer than without capacitor sharing
};

// Every band from first to last; a Failure names the band search() failed on,
// or the option that is wrong (first above last, both q and crossoverDb, ...).
std::variant<BankDesign, Failure> designBank(const BankOptions &options);

struct BomLine {
    char kind;               // 'R' or 'C'
    double value;            // ohms or farads
    std::string_view series; // "E24"; empty for a fixed capacitor
    int count;               // over the whole bank
};

struct PartsList {
    std::vector<BomLine> lines; // resistors, then capacitors, each rising
    int resistors = 0, capacitors = 0, opAmps = 0;
    int distinctValues = 0;
};
PartsList partsList(const BankDesign &bank);
// The same of any stages (a cascade's), one op-amp each.
PartsList partsList(std::span<const Parts> stages, std::string_view resistorSeries,
                    std::string_view capacitorSeries);

// kind,value,series,count,part: a header row, then one row per line; values
// in SI base units with ".", the part as it is marked ("4k7", "10 nF").
std::string partsCsv(const PartsList &parts);
// band,f0_target_hz,c_farad,r1_ohm,r2_ohm,r3_ohm,f0_hz,gain,q,error: the
// realised figures with the op-amp when there is one; a band of several
// stages has a row for each, "1k0 stage 2", in chain order.
std::string bandsCsv(const BankDesign &bank);

struct BankResponse {
    std::vector<double> f;                   // hertz, log-spaced
    std::vector<std::vector<double>> bandDb; // per band, per frequency: 20 log10 |H|
    std::vector<double> envelopeDb;          // the largest band magnitude
    std::vector<double> sumDb;               // |sum of every band's H|
    // Independent of the grid: found on the realised responses themselves.
    std::vector<double> crossoverDb; // per neighbouring pair where their magnitudes are
                                     // equal, dB relative to the bank's gain
    double envelopeRippleDb = 0;     // max - min over first to last centre
    double sumRippleDb = 0;
};
// `points` (>= 2) frequencies from `from` to `to`, as response() spaces them.
BankResponse bankResponse(const BankDesign &bank, double from, double to, int points);
// The complex sum of every band's output at f, as an equaliser with every
// slider at full boost adds them.
std::complex<double> bankSum(const BankDesign &bank, double f);

// One SPICE netlist of the whole bank: a unit AC source at `in` drives every
// band; band 1k0's parts are R1_1k0 ... C2_1k0 and its output is `out_1k0`;
// in a cascade stage i's are R1_1k0_i ... and its output s_1k0_i feeds
// stage i + 1, the last one's is `out_1k0`.
// An .ac sweep covers the bank; ngspice runs it in batch mode.
std::string bankNetlist(const BankDesign &bank);

} // namespace design
