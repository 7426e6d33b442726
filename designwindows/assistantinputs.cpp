#include "designwindows/assistantinputs.h"

#include "design/circuit.h"
#include "design/series.h"
#include "design/values.h"
#include "designwindows/numbertext.h"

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

void markField(QLineEdit *field, const QString &problem) {
    // A default palette resolves nothing of its own: the field inherits again.
    QPalette palette;
    if (!problem.isEmpty()) {
        palette = field->palette();
        palette.setColor(QPalette::Base, QColor(0xFF, 0xE4, 0xE1));
        palette.setColor(QPalette::Text, QColor(0x80, 0x00, 0x00));
    }
    field->setPalette(palette);
    // The problem in place of the hint while there is one.
    field->setToolTip(problem.isEmpty() ? field->property("hint").toString() : problem);
    // A screen reader hears the same: the problem, or else the hint.
    field->setAccessibleDescription(field->toolTip());
}

QLineEdit *makeField(const char *name, const QString &accessibleName, const QString &placeholder) {
    auto *field = new QLineEdit;
    field->setObjectName(QLatin1String(name));
    field->setAccessibleName(accessibleName);
    field->setPlaceholderText(placeholder);
    field->setMaxLength(64);
    return field;
}

} // namespace

AssistantInputs::AssistantInputs(char separator, QWidget *parent)
    : QWidget(parent), m_separator(separator) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    const auto group = [&](const QString &title) {
        auto *box = new QGroupBox(title);
        auto *form = new QFormLayout(box);
        form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        column->addWidget(box);
        return form;
    };
    const QString valueHint = QStringLiteral("A value such as 1k, 4k7, 100n or %1")
                                  .arg(fromStd(design::valueText(2.2, m_separator)));

    QFormLayout *target = group(QStringLiteral("Target"));
    m_f0 = makeField("f0", QStringLiteral("Centre frequency in hertz"), QStringLiteral("1k"));
    m_gain = makeField("gain", QStringLiteral("Gain, a plain ratio"), QStringLiteral("1"));
    m_q = makeField("q", QStringLiteral("Q"), QStringLiteral("4"));
    target->addRow(QStringLiteral("&f0 (Hz)"), m_f0);
    target->addRow(QStringLiteral("&Gain"), m_gain);
    target->addRow(QStringLiteral("&Q"), m_q);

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

    // One label width for every group, so that the fields line up.
    int labelWidth = 0;
    const auto forms = findChildren<QFormLayout *>();
    for (QFormLayout *form : forms)
        for (int row = 0; row < form->rowCount(); ++row)
            if (QLayoutItem *label = form->itemAt(row, QFormLayout::LabelRole))
                labelWidth = std::max(labelWidth, label->widget()->sizeHint().width());
    for (QFormLayout *form : forms)
        for (int row = 0; row < form->rowCount(); ++row)
            if (QLayoutItem *label = form->itemAt(row, QFormLayout::LabelRole))
                label->widget()->setMinimumWidth(labelWidth);

    for (QLineEdit *field : {m_f0, m_gain, m_q, m_rMin, m_rMax, m_cMin, m_cMax, m_cFixed, m_gbw,
                             m_rTolerance, m_cTolerance}) {
        field->setProperty("hint", valueHint);
        field->setToolTip(valueHint);
        field->setAccessibleDescription(valueHint);
        connect(field, &QLineEdit::textChanged, this, &AssistantInputs::changed);
    }
    for (QComboBox *combo : {m_resistorSeries, m_capacitorSeries, m_opamp})
        connect(combo, &QComboBox::currentIndexChanged, this, [this] {
            updateEnabled();
            changed();
        });
    updateEnabled();
}

void AssistantInputs::show(const AssistantDocument &d) {
    m_showing = true;
    // Values with a unit take a prefix ("4k7", "10n"); plain ratios and
    // percentages read better without one ("0.5", not "500m").
    const auto text = [this](double value) {
        return fromStd(design::valueText(value, m_separator));
    };
    const auto plain = [this](double value) { return shortNumber(value, 15, m_separator); };
    m_f0->setText(text(d.f0));
    m_gain->setText(plain(d.gain));
    m_q->setText(plain(d.q));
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
    QString first;
    const auto read = [&](QLineEdit *field, const QString &what, double min, double max,
                          bool zero = false) -> double {
        QString problem;
        const QByteArray text = field->text().trimmed().toUtf8();
        const auto value =
            design::readValue(std::string_view(text.constData(), text.size()), m_separator);
        if (!field->isEnabled()) {
            markField(field, {});
            return value.value_or(min);
        }
        if (text.isEmpty())
            problem = QStringLiteral("%1: enter a value.").arg(what);
        else if (!value)
            problem = QStringLiteral("%1: \u201C%2\u201D is not a value; write e.g. 4k7, 100n, "
                                     "%3 or 1e3.")
                          .arg(what, field->text().left(20),
                               fromStd(design::valueText(2.2, m_separator)));
        else if (zero ? !(*value >= min && *value <= max)
                      : !(*value > 0 && *value >= min && *value <= max))
            problem = QStringLiteral("%1 must be %2 from %3 to %4.")
                          .arg(what, zero ? QStringLiteral("a value") : QStringLiteral("above 0,"),
                               fromStd(design::valueText(min, m_separator)),
                               fromStd(design::valueText(max, m_separator)));
        markField(field, problem);
        if (!problem.isEmpty() && first.isEmpty())
            first = problem;
        return value.value_or(min);
    };
    AssistantDocument d;
    d.f0 = read(m_f0, QStringLiteral("f0"), limits::minFrequency, limits::maxFrequency);
    d.gain = read(m_gain, QStringLiteral("Gain"), limits::minRatio, limits::maxRatio);
    d.q = read(m_q, QStringLiteral("Q"), limits::minRatio, limits::maxRatio);
    d.resistorSeries = m_resistorSeries->currentData().toString();
    d.rMin = read(m_rMin, QStringLiteral("R min"), limits::minOhms, limits::maxOhms);
    d.rMax = read(m_rMax, QStringLiteral("R max"), limits::minOhms, limits::maxOhms);
    if (first.isEmpty() && !(d.rMin < d.rMax)) {
        first = QStringLiteral("R min must be below R max.");
        markField(m_rMax, first);
    }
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
        if (first.isEmpty() && !(d.capMin < d.capMax)) {
            first = QStringLiteral("C min must be below C max.");
            markField(m_cMax, first);
        }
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
    if (!first.isEmpty())
        return first;
    return d;
}

} // namespace quillane
