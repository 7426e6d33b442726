// Design file: any bytes as the contents of a Design Assistant file.
//
// The reader never fails but with a message: what it accepts has every value
// finite and within the limits the window applies, ranges that are not
// inverted, names of series and op-amps the engine knows; and writing an
// accepted document out again and reading that back gives the same document.

#include "design/circuit.h"
#include "design/series.h"
#include "designwindows/assistantfile.h"
#include "designwindows/designfile.h"
#include "oracle.h"

#include <cmath>
#include <cstdint>
#include <string>

using namespace fuzzing;
using quillane::AssistantDocument;
namespace limits = quillane::assistantlimits;

namespace {

bool within(double value, double low, double high) {
    return std::isfinite(value) && value >= low && value <= high;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto read = quillane::readAssistantFile(bytes);
    if (const auto *problem = std::get_if<QString>(&read)) {
        require(!problem->isEmpty(), "a refused file is refused with a message");
        return 0;
    }
    const AssistantDocument &d = std::get<AssistantDocument>(read);
    require(within(d.f0, limits::minFrequency, limits::maxFrequency), "f0 within its limits");
    require(within(d.gain, limits::minRatio, limits::maxRatio), "gain within its limits");
    require(within(d.q, limits::minRatio, limits::maxRatio), "Q within its limits");
    require(within(d.rMin, limits::minOhms, limits::maxOhms) &&
                within(d.rMax, limits::minOhms, limits::maxOhms) && d.rMin < d.rMax,
            "a resistor range within the limits and not inverted");
    require(design::findSeries(d.resistorSeries.toStdString()) != nullptr,
            "a resistor series the engine knows");
    if (d.fixedCap) {
        require(within(*d.fixedCap, limits::minCap, limits::maxCap), "a capacitance within limits");
    } else {
        require(within(d.capMin, limits::minCap, limits::maxCap) &&
                    within(d.capMax, limits::minCap, limits::maxCap) && d.capMin < d.capMax,
                "a capacitor range within the limits and not inverted");
        require(design::findSeries(d.capacitorSeries.toStdString()) != nullptr,
                "a capacitor series the engine knows");
    }
    if (d.opamp == AssistantDocument::OpAmp::Model)
        require(design::findOpAmp(d.opampModel.toStdString()) != nullptr,
                "an op-amp the engine knows");
    if (d.opamp == AssistantDocument::OpAmp::Gbw)
        require(within(d.gbw, limits::minGbw, limits::maxGbw), "a GBW within its limits");
    require(within(d.rTolerance, 0, limits::maxTolerance) &&
                within(d.cTolerance, 0, limits::maxTolerance),
            "tolerances from 0 to 50%");
    if (d.chosen)
        require(within(d.chosen->c, limits::minCap, limits::maxCap) &&
                    within(d.chosen->r1, limits::minOhms, limits::maxOhms) &&
                    within(d.chosen->r2, limits::minOhms, limits::maxOhms) &&
                    within(d.chosen->r3, limits::minOhms, limits::maxOhms),
                "chosen parts within the limits");

    const QByteArray written = quillane::designfile::serialize(
        quillane::assistantBody(d), QString::fromLatin1(quillane::kAssistantKind));
    const auto again = quillane::readAssistantFile(written);
    require(std::holds_alternative<AssistantDocument>(again), "a written document reads back",
            written.toStdString());
    require(std::get<AssistantDocument>(again) == d, "and reads back the same",
            written.toStdString());
    return 0;
}
