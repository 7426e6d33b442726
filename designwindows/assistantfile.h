#pragma once
// The Design Assistant's file: its inputs and the chosen parts, in SI base
// units. Read with every value checked against the same limits the window
// applies, so that whatever loads is a design the window can show.

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <variant>

namespace quillane {

struct AssistantDocument {
    double f0 = 1000, gain = 1, q = 4;
    QString resistorSeries = QStringLiteral("E24");
    QString capacitorSeries = QStringLiteral("E6"); // unused with a fixed capacitor
    std::optional<double> fixedCap;                 // farads
    double capMin = 100e-12, capMax = 1e-6;         // farads
    double rMin = 1e3, rMax = 1e6;                  // ohms
    enum class OpAmp { Ideal, Model, Gbw } opamp = OpAmp::Ideal;
    QString opampModel;                    // with Model
    double gbw = 1e6;                      // hertz, with Gbw
    double rTolerance = 1, cTolerance = 5; // percent
    struct Parts {
        double c, r1, r2, r3; // farads, ohms
        bool operator==(const Parts &) const = default;
    };
    std::optional<Parts> chosen;

    bool operator==(const AssistantDocument &) const = default;
};

inline constexpr char kAssistantKind[] = "design";

// The widest values the window and its files accept.
namespace assistantlimits {
inline constexpr double minFrequency = 1e-3, maxFrequency = 1e9; // hertz
inline constexpr double minRatio = 1e-6, maxRatio = 1e6;         // gain, Q
inline constexpr double minCap = 1e-15, maxCap = 1;              // farads
inline constexpr double minOhms = 1e-3, maxOhms = 1e12;
inline constexpr double minGbw = 1, maxGbw = 1e12; // hertz
inline constexpr double maxTolerance = 50;         // percent
} // namespace assistantlimits

namespace designfile {
class Reader;
}

// The design options (parts, op-amp, tolerances) into an "inputs" object and
// back; the Filter Bank's file holds the same.
void writeDesignOptions(QJsonObject &inputs, const AssistantDocument &document);
void readDesignOptions(designfile::Reader &in, AssistantDocument &document);

QJsonObject assistantBody(const AssistantDocument &document);
// The document of a parsed body, or the first problem found in it.
std::variant<AssistantDocument, QString> readAssistantBody(const QJsonObject &body);
// Both steps at once, from the file's bytes.
std::variant<AssistantDocument, QString> readAssistantFile(const QByteArray &bytes);

} // namespace quillane
