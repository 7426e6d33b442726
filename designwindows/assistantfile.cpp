#include "designwindows/assistantfile.h"

#include "design/circuit.h"
#include "design/series.h"
#include "designwindows/designfile.h"

#include <QJsonValue>
#include <QStringList>

namespace quillane {
namespace {

using namespace assistantlimits;

QStringList seriesNames() {
    QStringList names;
    for (const design::Series &series : design::allSeries())
        names << QString::fromUtf8(series.name.data(), qsizetype(series.name.size()));
    return names;
}

QStringList opAmpNames() {
    QStringList names;
    for (const design::OpAmpModel &model : design::opAmpModels())
        names << QString::fromUtf8(model.name.data(), qsizetype(model.name.size()));
    return names;
}

} // namespace

void writeDesignOptions(QJsonObject &inputs, const AssistantDocument &d) {
    QJsonObject capacitor;
    if (d.fixedCap) {
        capacitor.insert(QStringLiteral("fixed_farad"), *d.fixedCap);
    } else {
        capacitor.insert(QStringLiteral("series"), d.capacitorSeries);
        capacitor.insert(QStringLiteral("min_farad"), d.capMin);
        capacitor.insert(QStringLiteral("max_farad"), d.capMax);
    }
    QJsonObject opamp;
    switch (d.opamp) {
    case AssistantDocument::OpAmp::Ideal:
        opamp.insert(QStringLiteral("ideal"), true);
        break;
    case AssistantDocument::OpAmp::Model:
        opamp.insert(QStringLiteral("model"), d.opampModel);
        break;
    case AssistantDocument::OpAmp::Gbw:
        opamp.insert(QStringLiteral("gbw_hz"), d.gbw);
        break;
    }
    inputs.insert(QStringLiteral("resistor_series"), d.resistorSeries);
    inputs.insert(QStringLiteral("r_min_ohm"), d.rMin);
    inputs.insert(QStringLiteral("r_max_ohm"), d.rMax);
    inputs.insert(QStringLiteral("capacitor"), capacitor);
    inputs.insert(QStringLiteral("opamp"), opamp);
    inputs.insert(QStringLiteral("r_tolerance_percent"), d.rTolerance);
    inputs.insert(QStringLiteral("c_tolerance_percent"), d.cTolerance);
}

void readDesignOptions(designfile::Reader &in, AssistantDocument &d) {
    d.resistorSeries = in.oneOf(QStringLiteral("resistor_series"), seriesNames());
    d.rMin = in.number(QStringLiteral("r_min_ohm"), minOhms, maxOhms);
    d.rMax = in.number(QStringLiteral("r_max_ohm"), minOhms, maxOhms);
    if (in.ok() && !(d.rMin < d.rMax))
        in.fail(QStringLiteral("inputs.r_min_ohm must be below inputs.r_max_ohm."));

    designfile::Reader cap = in.object(QStringLiteral("capacitor"));
    if (cap.has(QStringLiteral("fixed_farad"))) {
        d.fixedCap = cap.number(QStringLiteral("fixed_farad"), minCap, maxCap);
    } else {
        d.capacitorSeries = cap.oneOf(QStringLiteral("series"), seriesNames());
        d.capMin = cap.number(QStringLiteral("min_farad"), minCap, maxCap);
        d.capMax = cap.number(QStringLiteral("max_farad"), minCap, maxCap);
        if (cap.ok() && !(d.capMin < d.capMax))
            cap.fail(QStringLiteral(
                "inputs.capacitor.min_farad must be below inputs.capacitor.max_farad."));
    }

    designfile::Reader opamp = in.object(QStringLiteral("opamp"));
    if (opamp.has(QStringLiteral("model"))) {
        d.opamp = AssistantDocument::OpAmp::Model;
        d.opampModel = opamp.oneOf(QStringLiteral("model"), opAmpNames());
    } else if (opamp.has(QStringLiteral("gbw_hz"))) {
        d.opamp = AssistantDocument::OpAmp::Gbw;
        d.gbw = opamp.number(QStringLiteral("gbw_hz"), minGbw, maxGbw);
    } else if (!opamp.boolean(QStringLiteral("ideal"))) {
        opamp.fail(QStringLiteral("inputs.opamp must name a model, give gbw_hz or be ideal."));
    }
    d.rTolerance = in.number(QStringLiteral("r_tolerance_percent"), 0, maxTolerance);
    d.cTolerance = in.number(QStringLiteral("c_tolerance_percent"), 0, maxTolerance);
}

QJsonObject assistantBody(const AssistantDocument &d) {
    QJsonObject inputs{
        {QStringLiteral("f0_hz"), d.f0},
        {QStringLiteral("gain"), d.gain},
        {QStringLiteral("q"), d.q},
    };
    writeDesignOptions(inputs, d);
    QJsonObject body{{QStringLiteral("inputs"), inputs}};
    if (d.chosen)
        body.insert(QStringLiteral("parts"), QJsonObject{
                                                 {QStringLiteral("c_farad"), d.chosen->c},
                                                 {QStringLiteral("r1_ohm"), d.chosen->r1},
                                                 {QStringLiteral("r2_ohm"), d.chosen->r2},
                                                 {QStringLiteral("r3_ohm"), d.chosen->r3},
                                             });
    return body;
}

std::variant<AssistantDocument, QString> readAssistantBody(const QJsonObject &body) {
    designfile::Reader root(body);
    AssistantDocument d;
    designfile::Reader in = root.object(QStringLiteral("inputs"));
    d.f0 = in.number(QStringLiteral("f0_hz"), minFrequency, maxFrequency);
    d.gain = in.number(QStringLiteral("gain"), minRatio, maxRatio);
    d.q = in.number(QStringLiteral("q"), minRatio, maxRatio);
    readDesignOptions(in, d);

    if (root.ok() && root.has(QStringLiteral("parts"))) {
        designfile::Reader parts = root.object(QStringLiteral("parts"));
        AssistantDocument::Parts p{};
        p.c = parts.number(QStringLiteral("c_farad"), minCap, maxCap);
        p.r1 = parts.number(QStringLiteral("r1_ohm"), minOhms, maxOhms);
        p.r2 = parts.number(QStringLiteral("r2_ohm"), minOhms, maxOhms);
        p.r3 = parts.number(QStringLiteral("r3_ohm"), minOhms, maxOhms);
        d.chosen = p;
    }
    if (!root.ok())
        return root.error();
    return d;
}

std::variant<AssistantDocument, QString> readAssistantFile(const QByteArray &bytes) {
    auto body = designfile::parse(bytes, QString::fromLatin1(kAssistantKind));
    if (auto *problem = std::get_if<QString>(&body))
        return *problem;
    return readAssistantBody(std::get<QJsonObject>(body));
}

} // namespace quillane
