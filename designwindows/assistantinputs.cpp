#include "designwindows/assistantinputs.h"

#include "design/circuit.h"
#include "design/series.h"
#include "design/values.h"
#include "designwindows/numbertext.h"
#include "designwindows/valuefield.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>

namespace quillane {
namespace {

namespace limits = assistantlimits;

QString fromStd(const std::string &text) {
    return QString::fromStdString(text);
}

QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

std::optional<design::OpAmp> opAmpOf(const AssistantDocument &d) {
    switch (d.opamp) {
    case AssistantDocument::OpAmp::Ideal:
        break;
    case AssistantDocument::OpAmp::Model:
        if (const auto *model = design::findOpAmp(d.opampModel.toStdString()))
            return design::OpAmp{model->gbw, 1e5, model->slewRate};
        break;
    case AssistantDocument::OpAmp::Gbw:
        return design::OpAmp{d.gbw, 1e5, 0};
    }
    return std::nullopt;
}

QString opAmpName(const AssistantDocument &d, char separator) {
    switch (d.opamp) {
    case AssistantDocument::OpAmp::Ideal:
        break;
    case AssistantDocument::OpAmp::Model:
        return d.opampModel;
    case AssistantDocument::OpAmp::Gbw:
        return QStringLiteral("GBW %1").arg(frequencyText(d.gbw, separator));
    }
    return QStringLiteral("ideal op-amp");
}

design::SearchOptions searchOptions(const AssistantDocument &d) {
    design::SearchOptions options;
    options.resistorSeries = design::findSeries(d.resistorSeries.toStdString());
    options.capacitorSeries =
        d.fixedCap ? nullptr : design::findSeries(d.capacitorSeries.toStdString());
    options.fixedCap = d.fixedCap;
    options.capMin = d.capMin;
    options.capMax = d.capMax;
    options.rMin = d.rMin;
    options.rMax = d.rMax;
    options.opamp = opAmpOf(d);
    return options;
}

AssistantInputs::AssistantInputs(char separator, bool withTarget, QWidget *parent)
    : QWidget(parent), m_separator(separator) {
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    const auto group = [this](const QString &title) { return addGroup(title); };
    const auto makeField = [this](const char *name, const QString &accessibleName,
                                  const QString &placeholder) {
        return makeValueField(name, accessibleName, placeholder, m_separator);
    };

    if (withTarget) {
        QFormLayout *target = group(QStringLiteral("Target"));
        m_f0 = makeField("f0", QStringLiteral("Centre frequency in hertz"), QStringLiteral("1k"));
        m_gain = makeField("gain", QStringLiteral("Gain, a plain ratio"), QStringLiteral("1"));
        m_q = makeField("q", QStringLiteral("Q"), QStringLiteral("4"));
        target->addRow(QStringLiteral("&f0 (Hz)"), m_f0);
        target->addRow(QStringLiteral("&Gain"), m_gain);
        target->addRow(QStringLiteral("&Q"), m_q);
    }

    QFormLayout *parts = group(QStringLiteral("Parts"));
    m_resistorSeries = new QComboBox;
    m_resistorSeries->setObjectName(QStringLiteral("resistor_series"));
    m_resistorSeries->setAccessibleName(QStringLiteral("Resistor series"));
    m_capacitorSeries = new QComboBox;
    m_capacitorSeries->setObjectName(QStringLiteral("capacitor_series"));
    m_capacitorSeries->setAccessibleName(QStringLiteral("Capacitor series or one value"));
    for (const design::Series &series : design::allSeries()) {
        m_resistorSeries->addItem(fromView(series.name), fromView(series.name));
        m_capacitorSeries->addItem(fromView(series.name), fromView(series.name));
    }
    m_capacitorSeries->addItem(QStringLiteral("One value"), QString());
    m_rMin =
        makeField("r_min", QStringLiteral("Smallest resistance in ohms"), QStringLiteral("1k"));
    m_rMax = makeField("r_max", QStringLiteral("Largest resistance in ohms"), QStringLiteral("1M"));
    m_cMin = makeField("c_min", QStringLiteral("Smallest capacitance in farads"),
                       QStringLiteral("100p"));
    m_cMax =
        makeField("c_max", QStringLiteral("Largest capacitance in farads"), QStringLiteral("1u"));
    m_cFixed = makeField("c_fixed", QStringLiteral("The one capacitance in farads"),
                         QStringLiteral("10n"));
    parts->addRow(QStringLiteral("&Resistors"), m_resistorSeries);
    parts->addRow(QStringLiteral("R mi&n (\u03A9)"), m_rMin);
    parts->addRow(QStringLiteral("R ma&x (\u03A9)"), m_rMax);
    parts->addRow(QStringLiteral("&Capacitors"), m_capacitorSeries);
    parts->addRow(QStringLiteral("C m&in (F)"), m_cMin);
    parts->addRow(QStringLiteral("C m&ax (F)"), m_cMax);
    parts->addRow(QStringLiteral("C va&lue (F)"), m_cFixed);

    QFormLayout *amp = group(QStringLiteral("Op-amp"));
    m_opamp = new QComboBox;
    m_opamp->setObjectName(QStringLiteral("opamp"));
    m_opamp->setAccessibleName(QStringLiteral("Op-amp"));
    m_opamp->setAccessibleDescription(
        QStringLiteral("Ideal, a built-in op-amp, or one given by its gain-bandwidth product"));
    m_opamp->addItem(QStringLiteral("Ideal"), QStringLiteral("ideal"));
    for (const design::OpAmpModel &model : design::opAmpModels())
        m_opamp->addItem(QStringLiteral("%1 (%2)").arg(fromView(model.name),
                                                       frequencyText(model.gbw, m_separator)),
                         fromView(model.name));
    m_opamp->addItem(QStringLiteral("By GBW"), QStringLiteral("gbw"));
    m_gbw =
        makeField("gbw", QStringLiteral("Gain-bandwidth product in hertz"), QStringLiteral("1M"));
    amp->addRow(QStringLiteral("&Op-amp"), m_opamp);
    amp->addRow(QStringLiteral("G&BW (Hz)"), m_gbw);

    QFormLayout *tolerance = group(QStringLiteral("Tolerances"));
    m_rTolerance = makeField("r_tolerance", QStringLiteral("Resistor tolerance in percent"),
                             QStringLiteral("1"));
    m_cTolerance = makeField("c_tolerance", QStringLiteral("Capacitor tolerance in percent"),
                             QStringLiteral("5"));
    tolerance->addRow(QStringLiteral("R (&%)"), m_rTolerance);
    tolerance->addRow(QStringLiteral("C (%)"), m_cTolerance);

    alignFormLabels(this);

    for (QLineEdit *field : {m_f0, m_gain, m_q, m_rMin, m_rMax, m_cMin, m_cMax, m_cFixed, m_gbw,
                             m_rTolerance, m_cTolerance})
        if (field)
            connect(field, &QLineEdit::textChanged, this, &AssistantInputs::changed);
    for (QComboBox *combo : {m_resistorSeries, m_capacitorSeries, m_opamp})
        connect(combo, &QComboBox::currentIndexChanged, this, [this] {
            updateEnabled();
            changed();
        });
    updateEnabled();
}

QFormLayout *AssistantInputs::addGroup(const QString &title, int index) {
    auto *box = new QGroupBox(title);
    auto *form = new QFormLayout(box);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_column->insertWidget(index, box);
    return form;
}

void AssistantInputs::show(const AssistantDocument &d) {
    m_showing = true;
    // Values with a unit take a prefix ("4k7", "10n"); plain ratios and
    // percentages read better without one ("0.5", not "500m").
    const auto text = [this](double value) {
        return fromStd(design::valueText(value, m_separator));
    };
    const auto plain = [this](double value) { return shortNumber(value, 15, m_separator); };
    if (m_f0) {
        m_f0->setText(text(d.f0));
        m_gain->setText(plain(d.gain));
        m_q->setText(plain(d.q));
    }
    m_resistorSeries->setCurrentIndex(m_resistorSeries->findData(d.resistorSeries));
    m_rMin->setText(text(d.rMin));
    m_rMax->setText(text(d.rMax));
    m_capacitorSeries->setCurrentIndex(d.fixedCap ? m_capacitorSeries->count() - 1
                                                  : m_capacitorSeries->findData(d.capacitorSeries));
    m_cMin->setText(text(d.capMin));
    m_cMax->setText(text(d.capMax));
    m_cFixed->setText(d.fixedCap ? text(*d.fixedCap) : QStringLiteral("10n"));
    switch (d.opamp) {
    case AssistantDocument::OpAmp::Ideal:
        m_opamp->setCurrentIndex(0);
        break;
    case AssistantDocument::OpAmp::Model:
        m_opamp->setCurrentIndex(m_opamp->findData(d.opampModel));
        break;
    case AssistantDocument::OpAmp::Gbw:
        m_opamp->setCurrentIndex(m_opamp->count() - 1);
        break;
    }
    m_gbw->setText(text(d.gbw));
    m_rTolerance->setText(plain(d.rTolerance));
    m_cTolerance->setText(plain(d.cTolerance));
    m_showing = false;
    updateEnabled();
}

void AssistantInputs::updateEnabled() {
    const bool fixed = m_capacitorSeries->currentData().toString().isEmpty();
    m_cMin->setEnabled(!fixed);
    m_cMax->setEnabled(!fixed);
    m_cFixed->setEnabled(fixed);
    m_gbw->setEnabled(m_opamp->currentData().toString() == QLatin1String("gbw"));
}

void AssistantInputs::changed() {
    if (!m_showing)
        emit edited();
}

std::variant<AssistantDocument, QString> AssistantInputs::read() {
    FieldReader fields(m_separator);
    const auto read = [&](QLineEdit *field, const QString &what, double min, double max,
                          bool zero = false) { return fields.read(field, what, min, max, zero); };
    AssistantDocument d;
    if (m_f0) {
        d.f0 = read(m_f0, QStringLiteral("f0"), limits::minFrequency, limits::maxFrequency);
        d.gain = read(m_gain, QStringLiteral("Gain"), limits::minRatio, limits::maxRatio);
        d.q = read(m_q, QStringLiteral("Q"), limits::minRatio, limits::maxRatio);
    }
    d.resistorSeries = m_resistorSeries->currentData().toString();
    d.rMin = read(m_rMin, QStringLiteral("R min"), limits::minOhms, limits::maxOhms);
    d.rMax = read(m_rMax, QStringLiteral("R max"), limits::minOhms, limits::maxOhms);
    if (!(d.rMin < d.rMax))
        fields.fail(m_rMax, QStringLiteral("R min must be below R max."));
    const QString capSeries = m_capacitorSeries->currentData().toString();
    if (capSeries.isEmpty()) {
        d.fixedCap = read(m_cFixed, QStringLiteral("C"), limits::minCap, limits::maxCap);
        read(m_cMin, {}, 0, 0);
        read(m_cMax, {}, 0, 0);
    } else {
        d.capacitorSeries = capSeries;
        d.capMin = read(m_cMin, QStringLiteral("C min"), limits::minCap, limits::maxCap);
        d.capMax = read(m_cMax, QStringLiteral("C max"), limits::minCap, limits::maxCap);
        read(m_cFixed, {}, 0, 0);
        if (!(d.capMin < d.capMax))
            fields.fail(m_cMax, QStringLiteral("C min must be below C max."));
    }
    const QString amp = m_opamp->currentData().toString();
    if (amp == QLatin1String("ideal")) {
        d.opamp = AssistantDocument::OpAmp::Ideal;
    } else if (amp == QLatin1String("gbw")) {
        d.opamp = AssistantDocument::OpAmp::Gbw;
    } else {
        d.opamp = AssistantDocument::OpAmp::Model;
        d.opampModel = amp;
    }
    d.gbw = read(m_gbw, QStringLiteral("GBW"), limits::minGbw, limits::maxGbw);
    d.rTolerance =
        read(m_rTolerance, QStringLiteral("R tolerance (%)"), 0, limits::maxTolerance, true);
    d.cTolerance =
        read(m_cTolerance, QStringLiteral("C tolerance (%)"), 0, limits::maxTolerance, true);
    if (!fields.ok())
        return fields.firstProblem();
    return d;
}

} // namespace quillane
