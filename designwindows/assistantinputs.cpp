#include "designwindows/assistantinputs.h"

#include "design/cascade.h"
#include "design/prototype.h"
#include "design/values.h"
#include "designwindows/designoptionspanel.h"
#include "designwindows/numbertext.h"
#include "designwindows/stdtext.h"
#include "designwindows/valuefield.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>
#include <cmath>

namespace quillane {
namespace {

// On a field filled from a number rather than typed: the number, and the
// text it was shown as.
constexpr char kExact[] = "quillaneExact";
constexpr char kExactText[] = "quillaneExactText";

double roundedTo(double value, int digits) {
    return design::readValue(design::figureText(value, '.', digits), '.').value_or(value);
}

// `text` in `field`, for `value`: until the user edits the field, it gives
// `value` itself, so that a band handed over from elsewhere or carried from
// the other fields is designed on its very edges, whatever digits it shows.
void fillExact(QLineEdit *field, double value, const QString &text) {
    field->setText(text);
    field->setProperty(kExact, value);
    field->setProperty(kExactText, text);
}

// A number as a user would type it: exactly where that takes at most seven
// digits (a value typed before), else to six, as the fields' examples and
// the band's other fields show it ("1.41254k", not "1.4125375446227542k").
// A frequency takes a prefix ("1k"); plain ratios read better without one.
QString asTyped(double value, char separator, bool prefixed = true) {
    const double shown = roundedTo(value, 7) == value ? value : roundedTo(value, 6);
    return prefixed ? fromStd(design::valueText(shown, separator))
                    : shortNumber(shown, 7, separator);
}

// The number behind `field` while it still shows it as it was filled.
std::optional<double> exactValue(const QLineEdit *field) {
    const QVariant exact = field->property(kExact);
    if (!exact.isValid() || typedText(field) != field->property(kExactText).toString())
        return std::nullopt;
    return exact.toDouble();
}

} // namespace

AssistantInputs::AssistantInputs(char separator, QWidget *parent)
    : QWidget(parent), m_separator(separator) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    const auto makeField = [this](const char *name, const QString &accessibleName,
                                  const QString &placeholder, const QString &hint) {
        return makeValueField(name, accessibleName, placeholder, hint, m_separator);
    };
    const auto combo = makeChoice;

    QFormLayout *stages = addInputGroup(column, QStringLiteral("Stages"));
    m_orderBox = combo("order", QStringLiteral("Order"),
                       QStringLiteral("1 for one stage; more for a cascade of that many stages "
                                      "with a flat passband and steeper skirts"));
    for (int n = 1; n <= designlimits::maxOrder; ++n)
        m_orderBox->addItem(QString::number(n), n);
    m_response = combo("response", QStringLiteral("Response"),
                       QStringLiteral("The prototype the stages of a cascade are tuned from"));
    addResponses(m_response);
    m_ripple = makeField("ripple", QStringLiteral("Ripple in dB"), QStringLiteral("0.5"),
                         QStringLiteral("Passband ripple in dB, above 0, at most 3: 0.5, 0.1, 1"));
    m_edgesAt = combo("edges_at", QStringLiteral("Edges at"),
                      QStringLiteral("Where a Chebyshev response meets the band edges: at the "
                                     "ripple's lower level, or at half power"));
    m_edgesAt->addItem(QStringLiteral("Ripple level"));
    m_edgesAt->addItem(
        QStringLiteral("Half power (%1 dB)").arg(shortNumber(-3.0103, 3, m_separator)));
    // Alt+D, S: the other letters of these captions belong to fields below
    // and to the menus.
    stages->addRow(QStringLiteral("Or&der"), m_orderBox);
    stages->addRow(QStringLiteral("Re&sponse"), m_response);
    stages->addRow(QStringLiteral("Ripple (dB)"), m_ripple);
    stages->addRow(QStringLiteral("Edges at"), m_edgesAt);

    QFormLayout *target = addInputGroup(column, QStringLiteral("Target"));
    m_bandBy = combo("band_by", QStringLiteral("Target by"),
                     QStringLiteral("A cascade's band by its edges, or by its centre and width"));
    m_bandBy->addItem(QStringLiteral("Edges F1, F2"));
    m_bandBy->addItem(QStringLiteral("Centre f0, bandwidth"));
    m_f1 = makeField("f1", QStringLiteral("Lower band edge in hertz"), QStringLiteral("707.946"),
                     QStringLiteral("Lower band edge: 707.946, 891.25, 300"));
    m_f2 = makeField("f2", QStringLiteral("Upper band edge in hertz"), QStringLiteral("1.41254k"),
                     QStringLiteral("Upper band edge: 1.41254k, 1.122k, 3.4k"));
    m_f0 = makeField("f0", QStringLiteral("Centre frequency in hertz"), QStringLiteral("1k"),
                     QStringLiteral("Centre frequency: 1k, 2.5k, 440"));
    m_bandwidth =
        makeField("bandwidth", QStringLiteral("Bandwidth in hertz"), QStringLiteral("250"),
                  QStringLiteral("Bandwidth F2 - F1 in hertz: 250, 1k, 3.1k"));
    m_gain = makeField("gain", QStringLiteral("Gain, a plain ratio"), QStringLiteral("1"),
                       QStringLiteral("Gain at f0, a plain ratio: 1, 2, 0.5"));
    m_q = makeField("q", QStringLiteral("Q"), QStringLiteral("4"),
                    QStringLiteral("Q, centre frequency over bandwidth: 4, 0.7, 10"));
    // Alt+Z: Alt+F belongs to the File menu, Alt+0 to A0.
    target->addRow(QStringLiteral("&Target by"), m_bandBy);
    target->addRow(QStringLiteral("F&1 (Hz)"), m_f1);
    target->addRow(QStringLiteral("F&2 (Hz)"), m_f2);
    target->addRow(QStringLiteral("f0 (H&z)"), m_f0);
    target->addRow(QStringLiteral("B&W (Hz)"), m_bandwidth);
    target->addRow(QStringLiteral("&Gain"), m_gain);
    target->addRow(QStringLiteral("&Q"), m_q);
    m_options = new DesignOptionsPanel(m_separator);
    m_options->offerDeviationLimit();
    column->addWidget(m_options);
    alignFormLabels(this);

    for (QLineEdit *field : {m_f0, m_gain, m_q, m_ripple, m_f1, m_f2, m_bandwidth})
        connect(field, &QLineEdit::textChanged, this, &AssistantInputs::changed);
    // Edited, a field holds what the user typed, though it reads as before.
    for (QLineEdit *field : {m_f0, m_gain, m_q, m_f1, m_f2, m_bandwidth})
        connect(field, &QLineEdit::textEdited, field,
                [field] { field->setProperty(kExact, QVariant()); });
    connect(m_orderBox, &QComboBox::currentIndexChanged, this, [this] {
        const int was = m_order;
        m_order = m_orderBox->currentData().toInt();
        if (!m_showing)
            orderChanged(was);
        changed();
    });
    connect(m_bandBy, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_showing)
            bandFormChanged();
        changed();
    });
    for (QComboBox *box : {m_response, m_edgesAt})
        connect(box, &QComboBox::currentIndexChanged, this, &AssistantInputs::changed);
    connect(m_options, &DesignOptionsPanel::edited, this, &AssistantInputs::edited);
    updateEnabled();
}

void AssistantInputs::focusTarget() {
    // Most designs start from the target: the first of its fields in use.
    for (QWidget *field : {m_f1, m_f0})
        if (field->isEnabled())
            return field->setFocus();
}

std::optional<double> AssistantInputs::typedNumber(const QLineEdit *field) const {
    if (const auto exact = exactValue(field))
        return exact;
    const QByteArray text = typedText(field).trimmed().toUtf8();
    const auto value =
        design::readValue(std::string_view(text.constData(), text.size()), m_separator);
    if (!value || !(*value > 0) || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

std::optional<std::pair<double, double>> AssistantInputs::bandInUse(bool byCentre) const {
    if (byCentre) {
        const auto f0 = typedNumber(m_f0), bw = typedNumber(m_bandwidth);
        if (!f0 || !bw)
            return std::nullopt;
        const auto edges = design::edgesFromCentre(*f0, *bw);
        if (const auto *pair = std::get_if<std::pair<double, double>>(&edges))
            return *pair;
        return std::nullopt;
    }
    const auto f1 = typedNumber(m_f1), f2 = typedNumber(m_f2);
    if (!f1 || !f2 || !(*f1 < *f2))
        return std::nullopt;
    return std::pair(*f1, *f2);
}

QString AssistantInputs::carriedText(double value) const {
    // A digit more than the fields in use show, so that the centre and width
    // of carried edges read back as they were: 1000, not 999.999.
    return fromStd(design::figureText(value, m_separator, 7));
}

void AssistantInputs::orderChanged(int was) {
    // From one stage to a cascade and back, the band stays: a stage's f0 and
    // f0 / Q become the centre and width, and the other way round.
    const bool cascade = m_order > 1;
    if (cascade == (was > 1))
        return;
    const QSignalBlocker blockF0(m_f0), blockQ(m_q), blockF1(m_f1), blockF2(m_f2),
        blockBw(m_bandwidth);
    const auto text = [this](double value) { return carriedText(value); };
    if (cascade) {
        const auto f0 = typedNumber(m_f0), q = typedNumber(m_q);
        if (!f0 || !q)
            return;
        const auto edges = design::edgesFromCentre(*f0, *f0 / *q);
        const auto *pair = std::get_if<std::pair<double, double>>(&edges);
        if (!pair)
            return;
        for (QLineEdit *field : {m_f1, m_f2, m_bandwidth})
            forgetTyped(field);
        fillExact(m_f1, pair->first, text(pair->first));
        fillExact(m_f2, pair->second, text(pair->second));
        fillExact(m_bandwidth, *f0 / *q, text(*f0 / *q));
    } else if (const auto band = bandInUse(m_bandBy->currentIndex() == 1)) {
        const double f0 = std::sqrt(band->first) * std::sqrt(band->second);
        // What was typed stays where it gives this band still (1k, not 999.9999).
        const auto typedF0 = typedNumber(m_f0), typedQ = typedNumber(m_q);
        const auto near = [](double a, double b) { return std::abs(a / b - 1) < 1e-6; };
        if (typedF0 && typedQ && near(*typedF0, f0) &&
            near(*typedF0 / *typedQ, band->second - band->first))
            return;
        for (QLineEdit *field : {m_f0, m_q})
            forgetTyped(field);
        fillExact(m_f0, f0, asTyped(f0, m_separator));
        // Exact as the centre, so that the band comes back as it was.
        const double q = f0 / (band->second - band->first);
        fillExact(m_q, q, shortNumber(q, 6, m_separator));
    }
}

void AssistantInputs::bandFormChanged() {
    // The same band, given the other way.
    const bool byCentre = m_bandBy->currentIndex() == 1;
    const auto band = bandInUse(!byCentre);
    if (!band)
        return;
    const QSignalBlocker blockF0(m_f0), blockF1(m_f1), blockF2(m_f2), blockBw(m_bandwidth);
    const auto text = [this](double value) { return carriedText(value); };
    for (QLineEdit *field : {m_f0, m_f1, m_f2, m_bandwidth})
        forgetTyped(field);
    const double f0 = std::sqrt(band->first) * std::sqrt(band->second);
    fillExact(m_f1, band->first, text(band->first));
    fillExact(m_f2, band->second, text(band->second));
    fillExact(m_f0, f0, text(f0));
    fillExact(m_bandwidth, band->second - band->first, text(band->second - band->first));
}

void AssistantInputs::setDocument(const AssistantDocument &d) {
    m_showing = true;
    for (QLineEdit *field : {m_f0, m_q, m_ripple, m_f1, m_f2, m_bandwidth})
        forgetTyped(field);
    fillExact(m_f0, d.f0, asTyped(d.f0, m_separator));
    fillExact(m_gain, d.gain, asTyped(d.gain, m_separator, false));
    fillExact(m_q, d.q, asTyped(d.q, m_separator, false));
    m_orderBox->setCurrentIndex(m_orderBox->findData(d.order));
    m_response->setCurrentIndex(m_response->findData(d.response));
    m_ripple->setText(shortNumber(d.rippleDb, 15, m_separator));
    m_edgesAt->setCurrentIndex(d.halfPowerEdges ? 1 : 0);
    m_bandBy->setCurrentIndex(d.byCentre ? 1 : 0);
    fillExact(m_f1, d.f1, asTyped(d.f1, m_separator));
    fillExact(m_f2, d.f2, asTyped(d.f2, m_separator));
    fillExact(m_bandwidth, d.bandwidth, asTyped(d.bandwidth, m_separator));
    m_options->setOptions(d.options);
    m_showing = false;
    updateEnabled();
}

void AssistantInputs::updateEnabled() {
    if (m_showing)
        return; // once the whole document is in
    const bool cascade = m_order > 1;
    const bool chebyshev =
        cascade && m_response->currentData().toInt() == int(design::Response::Chebyshev);
    const bool byCentre = cascade && m_bandBy->currentIndex() == 1, byEdges = cascade && !byCentre;
    m_response->setEnabled(cascade);
    m_edgesAt->setEnabled(chebyshev);
    m_bandBy->setEnabled(cascade);
    useField(m_ripple, chebyshev);
    // The band's fields not typed show the band the typed ones give; Q has
    // no meaning for a cascade.
    const auto text = [this](double value) {
        return fromStd(design::figureText(value, m_separator, 6));
    };
    const auto band = cascade ? bandInUse(byCentre) : std::nullopt;
    const double f1 = band ? band->first : NAN, f2 = band ? band->second : NAN;
    const auto shown = [&](bool given, double value) { return given ? text(value) : QString(); };
    useField(m_f1, byEdges, shown(byCentre && band, f1));
    useField(m_f2, byEdges, shown(byCentre && band, f2));
    useField(m_f0, !byEdges, shown(band.has_value(), std::sqrt(f1) * std::sqrt(f2)));
    useField(m_bandwidth, byCentre, shown(band.has_value(), f2 - f1));
    useField(m_q, !cascade);
    // A cascade's quietest chain keeps within a deviation from its prototype.
    m_options->setRankUsable(true, !cascade);
}

void AssistantInputs::changed() {
    updateEnabled();
    if (!m_showing)
        emit edited();
}

std::variant<AssistantDocument, QString> AssistantInputs::read() {
    namespace limits = designlimits;
    FieldReader fields(m_separator);
    AssistantDocument d;
    d.order = m_order;
    d.response = m_response->currentData().toInt();
    d.halfPowerEdges = m_edgesAt->currentIndex() == 1;
    d.byCentre = m_bandBy->currentIndex() == 1;
    d.rippleDb = fields.read(m_ripple, QStringLiteral("Ripple (dB)"), limits::minRippleDb,
                             limits::maxRippleDb);
    // The limits are checked on the digits shown; a filled field's number
    // stands in for them where it lies within the limits too (an edge
    // carried from a band too wide may not).
    const auto filled = [&fields](QLineEdit *field, const QString &what, double min, double max) {
        const double typed = fields.read(field, what, min, max);
        const auto exact = exactValue(field);
        return exact && *exact >= min && *exact <= max ? *exact : typed;
    };
    const auto frequency = [&filled](QLineEdit *field, const QString &what) {
        return filled(field, what, limits::minFrequency, limits::maxFrequency);
    };
    d.f1 = frequency(m_f1, QStringLiteral("F1"));
    d.f2 = frequency(m_f2, QStringLiteral("F2"));
    if (m_f1->isEnabled() && fields.ok() && !(d.f1 < d.f2)) {
        // Either edge may be the one mistyped.
        fields.fail(m_f2, QStringLiteral("F1 must be below F2."));
        markField(m_f1, fields.firstProblem());
    }
    d.f0 = frequency(m_f0, QStringLiteral("f0"));
    d.bandwidth = frequency(m_bandwidth, QStringLiteral("Bandwidth"));
    if (m_bandwidth->isEnabled() && fields.ok()) {
        const auto edges = design::edgesFromCentre(d.f0, d.bandwidth);
        if (const auto *failure = std::get_if<design::Failure>(&edges))
            fields.fail(m_bandwidth, fromStd(failure->message));
        else if (std::get<std::pair<double, double>>(edges).first < limits::minFrequency)
            fields.fail(m_bandwidth,
                        QStringLiteral("The bandwidth is too wide for this centre frequency: the "
                                       "lower edge would lie below %1.")
                            .arg(frequencyText(limits::minFrequency, m_separator)));
    }
    d.gain = filled(m_gain, QStringLiteral("Gain"), limits::minRatio, limits::maxRatio);
    d.q = filled(m_q, QStringLiteral("Q"), limits::minRatio, limits::maxRatio);
    d.options = m_options->read(fields);
    if (!fields.ok())
        return fields.firstProblem();
    return d;
}

} // namespace quillane
