#include "designwindows/designoptionspanel.h"

#include "design/circuit.h"
#include "design/noise.h"
#include "design/series.h"
#include "design/values.h"
#include "designwindows/numbertext.h"
#include "designwindows/stdtext.h"
#include "designwindows/valuefield.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace quillane {

namespace limits = designlimits;

std::optional<design::OpAmp> opAmpOf(const DesignOptions &d) {
    switch (d.opamp) {
    case DesignOptions::OpAmp::Ideal:
        break;
    case DesignOptions::OpAmp::Model:
        if (const auto *model = design::findOpAmp(d.opampModel.toStdString()))
            return design::OpAmp{model->gbw, d.a0, model->slewRate};
        break;
    case DesignOptions::OpAmp::Gbw:
        return design::OpAmp{d.gbw, d.a0, 0};
    }
    return std::nullopt;
}

QString opAmpName(const DesignOptions &d, char separator) {
    switch (d.opamp) {
    case DesignOptions::OpAmp::Ideal:
        break;
    case DesignOptions::OpAmp::Model:
        return d.opampModel;
    case DesignOptions::OpAmp::Gbw:
        return QStringLiteral("GBW %1").arg(frequencyText(d.gbw, separator));
    }
    return QStringLiteral("ideal op-amp");
}

QString partsChoiceText(const DesignOptions &d, char separator) {
    const auto value = [separator](double v) { return fromStd(design::valueText(v, separator)); };
    const QString resistors =
        QStringLiteral("%1 resistors %2 to %3").arg(d.resistorSeries, value(d.rMin), value(d.rMax));
    const QString capacitors =
        d.fixedCap ? QStringLiteral("one capacitor value, %1")
                         .arg(fromStd(design::capacitorText(*d.fixedCap, separator)))
                   : QStringLiteral("%1 capacitors %2 to %3")
                         .arg(d.capacitorSeries, value(d.capMin), value(d.capMax));
    return QStringLiteral("%1, %2, %3").arg(resistors, capacitors, opAmpName(d, separator));
}

QString cappedRankingText(qsizetype bands) {
    const QString best = QStringLiteral("the best %1 designs by error were ranked by noise.")
                             .arg(design::kQuietRankedMost);
    if (bands == 0)
        return QStringLiteral(" Only ") + best;
    return QStringLiteral(" For %1 only ").arg(countText(bands, QLatin1String("band"))) + best;
}

design::NoiseOptions noiseOptions(const DesignOptions &d, double from, double to) {
    design::NoiseOptions o;
    if (d.opamp == DesignOptions::OpAmp::Model) {
        if (const auto *model = design::findOpAmp(d.opampModel.toStdString())) {
            o.opamp = design::opAmpNoise(*model);
            o.swing = model->swing;
        }
    } else if (d.opamp == DesignOptions::OpAmp::Gbw) {
        o.opamp = {d.en, d.in, d.fc};
        o.swing = d.swing;
    }
    o.temperature = d.temperature;
    o.signal = d.signal;
    o.from = from;
    o.to = to;
    return o;
}

design::SearchOptions searchOptions(const DesignOptions &d, char separator) {
    design::SearchOptions options;
    options.separator = separator;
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

DesignOptionsPanel::DesignOptionsPanel(char separator, QWidget *parent)
    : QWidget(parent), m_separator(separator) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    const auto group = [column](const QString &title) { return addInputGroup(column, title); };
    const auto makeField = [this](const char *name, const QString &accessibleName,
                                  const QString &placeholder, const QString &hint) {
        return makeValueField(name, accessibleName, placeholder, hint, m_separator);
    };

    QFormLayout *parts = group(QStringLiteral("Parts"));
    m_resistorSeries = new QComboBox;
    m_resistorSeries->setObjectName(QStringLiteral("resistor_series"));
    m_resistorSeries->setAccessibleName(QStringLiteral("Resistor series"));
    m_capacitorSeries = new QComboBox;
    m_capacitorSeries->setObjectName(QStringLiteral("capacitor_series"));
    m_capacitorSeries->setAccessibleName(QStringLiteral("Capacitor series or one value"));
    for (const design::Series &series : design::allSeries()) {
        m_resistorSeries->addItem(fromStd(series.name), fromStd(series.name));
        m_capacitorSeries->addItem(fromStd(series.name), fromStd(series.name));
    }
    m_capacitorSeries->addItem(QStringLiteral("One value"), QString());
    m_rMin = makeField("r_min", QStringLiteral("Smallest resistance in ohms"), QStringLiteral("1k"),
                       QStringLiteral("Smallest resistance in ohms: 1k, 4k7, 10k"));
    m_rMax = makeField("r_max", QStringLiteral("Largest resistance in ohms"), QStringLiteral("1M"),
                       QStringLiteral("Largest resistance in ohms: 1M, 470k, 100k"));
    m_cMin =
        makeField("c_min", QStringLiteral("Smallest capacitance in farads"), QStringLiteral("100p"),
                  QStringLiteral("Smallest capacitance in farads: 100p, 1n, 2.2n"));
    m_cMax =
        makeField("c_max", QStringLiteral("Largest capacitance in farads"), QStringLiteral("1u"),
                  QStringLiteral("Largest capacitance in farads: 1u, 100n, 470n"));
    m_cFixed =
        makeField("c_fixed", QStringLiteral("The one capacitance in farads"), QStringLiteral("10n"),
                  QStringLiteral("The one capacitance in farads: 10n, 4n7, 2.2n"));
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
        m_opamp->addItem(QStringLiteral("%1 (%2)").arg(fromStd(model.name),
                                                       frequencyText(model.gbw, m_separator)),
                         fromStd(model.name));
    m_opamp->addItem(QStringLiteral("By GBW"), QStringLiteral("gbw"));
    m_gbw =
        makeField("gbw", QStringLiteral("Gain-bandwidth product in hertz"), QStringLiteral("1M"),
                  QStringLiteral("Gain-bandwidth product in hertz: 1M, 3M, 10M"));
    m_a0 = makeField("a0", QStringLiteral("Open-loop gain at DC, a plain ratio"),
                     QStringLiteral("100k"),
                     QStringLiteral("Open-loop gain at DC, a plain ratio: 100k, 200k, 1M"));
    m_en = makeField("en", QStringLiteral("Input voltage noise in volts per root hertz"),
                     QStringLiteral("5n"),
                     QStringLiteral("Input voltage noise, V/\u221AHz: 5n, 18n, 1n1; 0 for none"));
    m_in = makeField("in", QStringLiteral("Input current noise in amperes per root hertz"),
                     QStringLiteral("1p"),
                     QStringLiteral("Input current noise, A/\u221AHz: 1p, 10f, 0.7p; 0 for none"));
    m_fc = makeField("fc", QStringLiteral("Corner of the 1/f voltage noise in hertz"),
                     QStringLiteral("0"),
                     QStringLiteral("Where en's 1/f noise meets its flat part, Hz: 50, 10; 0 for "
                                    "none"));
    m_swing = makeField("swing", QStringLiteral("Output swing in volts peak"), QStringLiteral("13"),
                        QStringLiteral("The largest output, volts peak: 13, 2.4; 0 if not known"));
    amp->addRow(QStringLiteral("&Op-amp"), m_opamp);
    amp->addRow(QStringLiteral("G&BW (Hz)"), m_gbw);
    amp->addRow(QStringLiteral("A&0"), m_a0);
    amp->addRow(QStringLiteral("en (V/\u221AHz)"), m_en);
    amp->addRow(QStringLiteral("in (A/\u221AHz)"), m_in);
    amp->addRow(QStringLiteral("fc (Hz)"), m_fc);
    amp->addRow(QStringLiteral("Swing (V)"), m_swing);

    QFormLayout *tolerance = group(QStringLiteral("Tolerances"));
    m_rTolerance =
        makeField("r_tolerance", QStringLiteral("Resistor tolerance in percent"),
                  QStringLiteral("1"), QStringLiteral("Resistor tolerance in percent: 1, 0.1, 5"));
    m_cTolerance =
        makeField("c_tolerance", QStringLiteral("Capacitor tolerance in percent"),
                  QStringLiteral("5"), QStringLiteral("Capacitor tolerance in percent: 5, 1, 10"));
    tolerance->addRow(QStringLiteral("R (&%)"), m_rTolerance);
    tolerance->addRow(QStringLiteral("C (%)"), m_cTolerance);

    QFormLayout *noise = group(QStringLiteral("Noise"));
    m_temperature =
        makeField("temperature", QStringLiteral("Temperature of the parts in kelvin"),
                  QStringLiteral("300.15"),
                  QStringLiteral("The parts' temperature in kelvin: 300.15 (27 \u00B0C), 273.15"));
    m_signal =
        makeField("signal", QStringLiteral("Signal at the input in volts rms"), QStringLiteral("0"),
                  QStringLiteral("A signal at f0, V rms, for the signal-to-noise ratio: "
                                 "1, 100m; 0 for none"));
    m_rank = new QComboBox;
    m_rank->setObjectName(QStringLiteral("rank"));
    m_rank->setAccessibleName(QStringLiteral("Rank by"));
    m_rank->setAccessibleDescription(QStringLiteral(
        "Error: the designs nearest the target first. Noise: the quietest first, among "
        "those within the error limit (a cascade's chain: the deviation limit)"));
    m_rank->addItem(QStringLiteral("error"), QStringLiteral("error"));
    m_rank->addItem(QStringLiteral("noise"), QStringLiteral("noise"));
    m_maxError = makeField(
        "max_error", QStringLiteral("Error limit in percent for the ranking by noise"),
        QStringLiteral("best + 0.5"),
        QStringLiteral("The most error a quieter design may have, in percent: 1, 0.5; empty "
                       "for the best error found plus 0.5"));
    noise->addRow(QStringLiteral("Temperature (K)"), m_temperature);
    noise->addRow(QStringLiteral("Signal (V rms)"), m_signal);
    noise->addRow(QStringLiteral("Ran&k by"), m_rank);
    m_maxDeviation = makeField(
        "max_deviation",
        QStringLiteral("Deviation limit in decibels for a cascade's ranking by noise"),
        QStringLiteral("least + 0.1"),
        QStringLiteral("The most a quieter chain may lie off the prototype from F1 to F2, dB: "
                       "0.5, 0.2; empty for the least deviation found plus 0.1"));
    noise->addRow(QStringLiteral("Error limit (%)"), m_maxError);
    noise->addRow(QStringLiteral("Deviation limit (dB)"), m_maxDeviation);
    // Only a window that designs cascades by noise shows it.
    noise->setRowVisible(m_maxDeviation, false);
    m_noiseForm = noise;

    alignFormLabels(this);

    for (QLineEdit *field :
         {m_rMin, m_rMax, m_cMin, m_cMax, m_cFixed, m_gbw, m_a0, m_en, m_in, m_fc, m_swing,
          m_rTolerance, m_cTolerance, m_temperature, m_signal, m_maxError, m_maxDeviation})
        connect(field, &QLineEdit::textChanged, this, &DesignOptionsPanel::changed);
    for (QComboBox *combo : {m_resistorSeries, m_capacitorSeries, m_opamp, m_rank})
        connect(combo, &QComboBox::currentIndexChanged, this, [this] {
            updateEnabled();
            changed();
        });
    updateEnabled();
}

void DesignOptionsPanel::setOptions(const DesignOptions &d) {
    m_showing = true;
    for (QLineEdit *field : {m_cMin, m_cMax, m_cFixed, m_gbw, m_a0, m_en, m_in, m_fc, m_swing,
                             m_maxError, m_maxDeviation})
        forgetTyped(field);
    // Values with a unit take a prefix ("4k7", "10n"); plain ratios and
    // percentages read better without one ("0.5", not "500m").
    const auto text = [this](double value) {
        return fromStd(design::valueText(value, m_separator));
    };
    const auto plain = [this](double value) { return shortNumber(value, 15, m_separator); };
    m_resistorSeries->setCurrentIndex(m_resistorSeries->findData(d.resistorSeries));
    m_rMin->setText(text(d.rMin));
    m_rMax->setText(text(d.rMax));
    m_capacitorSeries->setCurrentIndex(d.fixedCap ? m_capacitorSeries->count() - 1
                                                  : m_capacitorSeries->findData(d.capacitorSeries));
    m_cMin->setText(text(d.capMin));
    m_cMax->setText(text(d.capMax));
    m_cFixed->setText(d.fixedCap ? text(*d.fixedCap) : QStringLiteral("10n"));
    switch (d.opamp) {
    case DesignOptions::OpAmp::Ideal:
        m_opamp->setCurrentIndex(0);
        break;
    case DesignOptions::OpAmp::Model:
        m_opamp->setCurrentIndex(m_opamp->findData(d.opampModel));
        break;
    case DesignOptions::OpAmp::Gbw:
        m_opamp->setCurrentIndex(m_opamp->count() - 1);
        break;
    }
    m_gbw->setText(text(d.gbw));
    m_a0->setText(text(d.a0));
    m_en->setText(text(d.en));
    m_in->setText(text(d.in));
    m_fc->setText(text(d.fc));
    m_swing->setText(plain(d.swing));
    m_rTolerance->setText(plain(d.rTolerance));
    m_cTolerance->setText(plain(d.cTolerance));
    m_temperature->setText(plain(d.temperature));
    m_signal->setText(text(d.signal));
    m_rank->setCurrentIndex(d.rank == DesignOptions::Rank::Noise ? 1 : 0);
    m_maxError->setText(d.maxError ? plain(*d.maxError * 100) : QString());
    m_maxDeviation->setText(d.maxDeviationDb ? plain(*d.maxDeviationDb) : QString());
    m_showing = false;
    updateEnabled();
}

void DesignOptionsPanel::updateEnabled() {
    if (m_showing)
        return; // once the whole document is in
    // A field the choices leave unused shows what is used in its place: a
    // built-in op-amp's GBW, or nothing.
    const bool fixed = m_capacitorSeries->currentData().toString().isEmpty();
    useField(m_cMin, !fixed);
    useField(m_cMax, !fixed);
    useField(m_cFixed, fixed);
    const QString amp = m_opamp->currentData().toString();
    const design::OpAmpModel *model = design::findOpAmp(amp.toStdString());
    useField(m_gbw, amp == QLatin1String("gbw"),
             model ? fromStd(design::valueText(model->gbw, m_separator)) : QString());
    useField(m_a0, amp != QLatin1String("ideal"));
    // A built-in op-amp's noise and swing as its datasheet gives them; the
    // ideal one adds no noise and has no swing to speak of.
    const bool given = amp == QLatin1String("gbw");
    const auto figure = [this, model, given](double design::OpAmpModel::*field) {
        if (given)
            return QString();
        return model ? fromStd(design::valueText(model->*field, m_separator)) : QStringLiteral("0");
    };
    useField(m_en, given, figure(&design::OpAmpModel::en));
    useField(m_in, given, figure(&design::OpAmpModel::in));
    useField(m_fc, given, figure(&design::OpAmpModel::fc));
    useField(m_swing, given, model ? shortNumber(model->swing, 15, m_separator) : QString());
    useField(m_maxError, ranksByNoise() && m_errorLimitUsable);
    useField(m_maxDeviation, ranksByNoise() && !m_errorLimitUsable && m_deviationOffered);
}

void DesignOptionsPanel::setRankUsable(bool usable, bool errorLimit) {
    m_rank->setEnabled(usable);
    m_errorLimitUsable = errorLimit;
    updateEnabled();
}

void DesignOptionsPanel::offerDeviationLimit() {
    m_deviationOffered = true;
    m_noiseForm->setRowVisible(m_maxDeviation, true);
    updateEnabled();
}

bool DesignOptionsPanel::ranksByNoise() const {
    return m_rank->isEnabled() && m_rank->currentIndex() == 1;
}

void DesignOptionsPanel::changed() {
    if (!m_showing)
        emit edited();
}

DesignOptions DesignOptionsPanel::read(FieldReader &fields) {
    const auto read = [&](QLineEdit *field, const QString &what, double min, double max,
                          bool zero = false) { return fields.read(field, what, min, max, zero); };
    DesignOptions d;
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
        d.opamp = DesignOptions::OpAmp::Ideal;
    } else if (amp == QLatin1String("gbw")) {
        d.opamp = DesignOptions::OpAmp::Gbw;
    } else {
        d.opamp = DesignOptions::OpAmp::Model;
        d.opampModel = amp;
    }
    d.gbw = read(m_gbw, QStringLiteral("GBW"), limits::minGbw, limits::maxGbw);
    d.a0 = read(m_a0, QStringLiteral("A0"), limits::minA0, limits::maxA0);
    if (!m_a0->isEnabled())
        d.a0 = DesignOptions{}.a0;
    d.en = read(m_en, QStringLiteral("en"), 0, limits::maxEn, true);
    d.in = read(m_in, QStringLiteral("in"), 0, limits::maxIn, true);
    d.fc = read(m_fc, QStringLiteral("fc"), 0, limits::maxFc, true);
    d.swing = read(m_swing, QStringLiteral("Swing"), 0, limits::maxSwing, true);
    if (!m_en->isEnabled()) {
        // Only an op-amp given by its GBW keeps figures of its own.
        const DesignOptions defaults;
        d.en = defaults.en;
        d.in = defaults.in;
        d.fc = defaults.fc;
        d.swing = defaults.swing;
    }
    d.rTolerance =
        read(m_rTolerance, QStringLiteral("R tolerance (%)"), 0, limits::maxTolerance, true);
    d.cTolerance =
        read(m_cTolerance, QStringLiteral("C tolerance (%)"), 0, limits::maxTolerance, true);
    d.temperature = read(m_temperature, QStringLiteral("Temperature"), limits::minTemperature,
                         limits::maxTemperature);
    d.signal = read(m_signal, QStringLiteral("Signal"), 0, limits::maxSignal, true);
    d.rank = ranksByNoise() ? DesignOptions::Rank::Noise : DesignOptions::Rank::Error;
    // Empty: the best error found plus half a point, or the least deviation
    // plus 0.1 dB, as the command line has it.
    if (m_maxError->isEnabled() && !typedText(m_maxError).trimmed().isEmpty())
        d.maxError =
            read(m_maxError, QStringLiteral("Error limit (%)"), 0, limits::maxErrorPercent, true) /
            100;
    else
        markField(m_maxError, {});
    if (m_maxDeviation->isEnabled() && !typedText(m_maxDeviation).trimmed().isEmpty())
        d.maxDeviationDb = read(m_maxDeviation, QStringLiteral("Deviation limit (dB)"), 0,
                                limits::maxDeviationDb, true);
    else
        markField(m_maxDeviation, {});
    return d;
}

} // namespace quillane
