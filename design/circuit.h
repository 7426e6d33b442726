#pragma once
// The multiple-feedback bandpass with real parts: its transfer function from
// the node equations, with an ideal or a single-pole op-amp, and the figures a
// user reads off its response. Exact: nothing is truncated here.
//
// Nodes: IN -R1- A; A -R2- ground; A -C1- OUT; A -C2- B; B -R3- OUT; B is the
// inverting input, the non-inverting input is grounded.

#include <complex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace design {

struct Parts {
    double c1, c2;     // farads; the designs use c1 == c2
    double r1, r2, r3; // ohms
    static Parts equal(double c, double r1, double r2, double r3) { return {c, c, r1, r2, r3}; }
};

// A(s) = a0 / (1 + s a0 / (2 pi gbw)).
struct OpAmp {
    double gbw = 0;      // hertz
    double a0 = 1e5;     // open-loop DC gain
    double slewRate = 0; // volts per second; 0 when unknown
};

struct OpAmpModel {
    std::string_view name; // "TL072"
    double gbw, slewRate;
    // Input noise: en (V / sqrt(Hz)) flat above its 1/f corner fc (hertz;
    // 0 where the datasheet gives no low-frequency figure), in (A / sqrt(Hz));
    // and the output swing, volts peak of a sine.
    double en, in, fc, swing;
};
// The built-in list, with datasheet typicals (sources beside the table).
std::span<const OpAmpModel> opAmpModels();
const OpAmpModel *findOpAmp(std::string_view name); // case-insensitive

// Vout / Vin at frequency f (hertz). No op-amp means an ideal one.
std::complex<double> transfer(const Parts &parts, double f, const std::optional<OpAmp> &opamp);

// The same transfer function as a ratio of polynomials, H(s) = -n s / (d0 +
// d1 s + d2 s^2 + d3 s^3), for one circuit at many frequencies.
struct TransferCoefficients {
    double n, d0, d1, d2, d3;
    // |H(j omega)|^2, omega in radians per second.
    double norm(double omega) const {
        const double w2 = omega * omega;
        const double re = d0 - d2 * w2, im = omega * (d1 - d3 * w2);
        return n * n * w2 / (re * re + im * im);
    }
};
TransferCoefficients transferCoefficients(const Parts &parts, const std::optional<OpAmp> &opamp);

struct Figures {
    double f0;          // frequency of the magnitude peak, hertz
    double gain;        // peak magnitude, a plain ratio
    double q;           // f0 / (fHigh - fLow)
    double fLow, fHigh; // the half-power frequencies
};
// Found numerically on the response; nothing when the response has no peak
// with two half-power points (e.g. an op-amp far too slow).
std::optional<Figures> realised(const Parts &parts, const std::optional<OpAmp> &opamp);

// The textbook closed forms of the second-order bandpass for an ideal op-amp
// (c1 and c2 may differ); with c1 == c2: f0 = sqrt((R1 + R2) / (R1 R2 R3)) /
// (2 pi C), gain = R3 / (2 R1), Q = pi f0 C R3. fLow and fHigh exact too.
Figures closedForm(const Parts &parts);

// Part sets and figures column by column, for many designs at once.
struct PartColumns {
    const double *r1, *r2, *r3, *c1, *c2;
};
struct FigureColumns {
    double *f0, *gain, *q;
    double *levelSquared; // |H|^2 at the frequency asked for
    unsigned char *settled;
};

// closedForm() for many part sets at once, in vector code: the same figures
// to the last bit.
struct ClosedFormColumns {
    double *f0, *gain, *q, *fLow, *fHigh;
};
void closedForms(std::size_t size, PartColumns parts, ClosedFormColumns out);

// realised() for many part sets near one design (`near`), all with one
// op-amp, in vector code: Newton's method from `near`'s peak and half-power
// points, a fixed number of steps. The figures agree with realised()'s to a
// few units in the last place, |H|^2 at `f` with transfer()'s. `settled` is 0
// for a set whose roots did not settle from there, for realised() to take.
// False when `near` itself has no figures; nothing is written then.
bool realisedNear(const Parts &near, const OpAmp &opamp, double f, std::size_t size,
                  PartColumns parts, FigureColumns out);

struct ResponsePoint {
    double f;           // hertz
    double magnitudeDb; // 20 log10 |H|
    double phaseDeg;    // unwrapped along the sweep
};
// `points` frequencies spaced evenly on a log axis from `from` to `to`, both
// included (points >= 2).
std::vector<ResponsePoint> response(const Parts &parts, const std::optional<OpAmp> &opamp,
                                    double from, double to, int points);

// Op-amp limits at this design: the least GBW for which f0 and Q each move by
// less than 1% from the ideal op-amp's, and the largest output amplitude at f0
// (volts, peak) the slew rate allows, SR / (2 pi f0); 0 when SR is unknown.
double leastGbw(const Parts &parts, double a0 = 1e5);
double slewLimitedAmplitude(double slewRate, double f0);

} // namespace design
