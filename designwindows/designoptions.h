#pragma once
// The design options both Tools windows take: the parts one can buy, the
// op-amp and the tolerances, in SI base units, with the widest values the
// windows and their files accept, and their part of a design file's "inputs"
// object. QtCore only, like the files that hold them.

#include "design/limits.h"
#include "design/noise.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace quillane {

struct DesignOptions {
    QString resistorSeries = QStringLiteral("E24");
    QString capacitorSeries = QStringLiteral("E6"); // unused with a fixed capacitor
    std::optional<double> fixedCap;                 // farads
    double capMin = 100e-12, capMax = 1e-6;         // farads
    double rMin = 1e3, rMax = 1e6;                  // ohms
    enum class OpAmp { Ideal, Model, Gbw } opamp = OpAmp::Ideal;
    QString opampModel; // with Model
    double gbw = 1e6;   // hertz, with Gbw
    double a0 = 1e5;    // open-loop DC gain, with Model or Gbw
    // The noise of an op-amp given by its GBW, and its output swing (volts
    // peak; 0: unknown); a built-in op-amp has its own figures.
    double en = 0, in = 0, fc = 0; // V / sqrt(Hz), A / sqrt(Hz), hertz
    double swing = 0;
    double rTolerance = 1, cTolerance = 5; // percent
    // The parts' temperature and a signal at the input (V rms; 0: none),
    // for the noise figures.
    double temperature = design::kRoomTemperature; // kelvin
    double signal = 0;
    // Designs ranked by their error, or by their noise among those within
    // `maxError` (a ratio; nothing: the best error found plus half a point).
    enum class Rank { Error, Noise } rank = Rank::Error;
    std::optional<double> maxError;
    // A cascade ranked by noise: the most its chain may lie off the
    // prototype, dB (nothing: the least deviation found plus 0.1 dB).
    std::optional<double> maxDeviationDb;

    bool operator==(const DesignOptions &) const = default;
};

// One design's parts as a file records them: C1 = C2, farads and ohms.
struct SavedParts {
    double c, r1, r2, r3;
    bool operator==(const SavedParts &) const = default;
};

// The widest values the windows and their files accept: the design engine's.
namespace designlimits {
inline constexpr double minFrequency = design::limits::minFrequency,
                        maxFrequency = design::limits::maxFrequency;
inline constexpr double minRatio = design::limits::minRatio, maxRatio = design::limits::maxRatio;
inline constexpr double minCap = design::limits::minFarads, maxCap = design::limits::maxFarads;
inline constexpr double minOhms = design::limits::minOhms, maxOhms = design::limits::maxOhms;
inline constexpr double minGbw = design::limits::minGbw, maxGbw = design::limits::maxGbw;
inline constexpr double minA0 = design::limits::minA0, maxA0 = design::limits::maxA0;
inline constexpr double maxTolerance = design::limits::maxTolerancePercent;
inline constexpr double maxEn = design::limits::maxEn, maxIn = design::limits::maxIn,
                        maxFc = design::limits::maxFc;
inline constexpr double maxSwing = design::limits::maxSwing;
inline constexpr double minTemperature = design::limits::minTemperature,
                        maxTemperature = design::limits::maxTemperature;
inline constexpr double maxSignal = design::limits::maxSignal;
// The widest error limit of a ranking by noise, as the engine takes it.
inline constexpr double maxErrorPercent = 10;
// And of a cascade's deviation from its prototype, as the command line takes it.
inline constexpr double maxDeviationDb = 10;
// Cascades: the stages of one filter, and a Chebyshev prototype's ripple.
inline constexpr int maxOrder = 10;
inline constexpr double minRippleDb = design::limits::minRippleDb,
                        maxRippleDb = design::limits::maxRippleDb;
} // namespace designlimits

namespace designfile {
class Reader;
}

// A cascade's prototypes as files and the command line's --response name
// them, in design::Response's order.
const QStringList &responseNames();

// The options into an "inputs" object and back.
void writeDesignOptions(QJsonObject &inputs, const DesignOptions &options);
void readDesignOptions(designfile::Reader &in, DesignOptions &options);
// One design's parts as an object of its own and back.
QJsonObject partsObject(const SavedParts &parts);
SavedParts readParts(designfile::Reader &in);

} // namespace quillane
