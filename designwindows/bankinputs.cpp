#include "designwindows/bankinputs.h"

#include "design/values.h"
#include "designwindows/designoptionspanel.h"
#include "designwindows/numbertext.h"
#include "designwindows/stdtext.h"
#include "designwindows/valuefield.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>
#include <cmath>

namespace quillane {
namespace {

// What a band's item in the range boxes holds beside its label.
enum BandRole {
    BandLabelRole = Qt::UserRole,      // the label, as the file names the band
    BandCentreRole = Qt::UserRole + 1, // its exact centre, hertz
};

// The engine's band of a label in a system; the labels come from the engine.
std::optional<design::Band> bandOf(int system, const QString &label) {
    const auto b = design::bandSystem(system);
    if (!b)
        return std::nullopt;
    for (const design::Band &band : design::bands(*b))
        if (fromStd(band.label) == label)
            return band;
    return std::nullopt;
}

QString halfPowerText(char separator) {
    return shortNumber(kHalfPowerDb, 5, separator);
}

} // namespace

design::BankOptions bankOptions(const BankDocument &d, int toleranceSamples, char separator) {
    design::BankOptions options;
    options.system = design::BandSystem(d.system);
    options.first = bandOf(d.system, d.first);
    options.last = bandOf(d.system, d.last);
    options.gain = d.gain;
    // At half power the engine takes its own Q for the system, as the command
    // line does, not one worked back from the level.
    if (d.q)
        options.q = d.q;
    else if (d.crossoverDb != kHalfPowerDb)
        options.crossoverDb = d.crossoverDb;
    options.search = searchOptions(d.options, separator);
    if (d.options.rTolerance > 0 || d.options.cTolerance > 0)
        options.tolerance = design::ToleranceOptions{d.options.rTolerance, d.options.cTolerance,
                                                     toleranceSamples, 1};
    options.order = d.order;
    options.response = design::Response(d.response);
    options.rippleDb = d.rippleDb;
    if (d.filterClass)
        options.filterClass = design::filterClass(*d.filterClass);
    if (d.order != 1 || d.filterClass) {
        // Cascades have their band edges at half power and no sharing.
        options.q.reset();
        options.crossoverDb.reset();
    } else if (d.shareWithinPercent) {
        options.shareCapacitorsWithin = *d.shareWithinPercent / 100;
    }
    return options;
}

BankInputs::BankInputs(char separator, QWidget *parent) : QWidget(parent), m_separator(separator) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    // Each control is named by its caption, and described at more length; the
    // description gives way to a problem while the field has one.
    const auto describe = [](QWidget *control, const QString &description) {
        control->setAccessibleDescription(description);
        control->setProperty("description", description);
    };
    const auto combo = makeChoice;
    const auto field = [&](const char *name, const QString &caption, const QString &description,
                           const QString &placeholder, const QString &hint) {
        QLineEdit *edit = makeValueField(name, caption, placeholder, hint, m_separator);
        describe(edit, description);
        return edit;
    };

    QFormLayout *bank = addInputGroup(column, QStringLiteral("Bank"));
    m_system = combo("system", QStringLiteral("System"),
                     QStringLiteral("Bands an octave, a half or a third of an octave apart"));
    m_system->addItem(QStringLiteral("Octave"), 1);
    m_system->addItem(QStringLiteral("Half-octave"), 2);
    m_system->addItem(QStringLiteral("Third-octave"), 3);
    m_first = combo("first_band", QStringLiteral("First band"),
                    QStringLiteral("The lowest band, by its nominal centre"));
    m_last = combo("last_band", QStringLiteral("Last band"),
                   QStringLiteral("The highest band, by its nominal centre"));
    for (QComboBox *box : {m_first, m_last})
        box->setMaxVisibleItems(16);
    m_gain =
        field("gain", QStringLiteral("Gain"),
              QStringLiteral("The gain of every band at its centre, a plain ratio"),
              QStringLiteral("1"), QStringLiteral("Gain of every band, a plain ratio: 1, 2, 0.5"));
    m_widthBy = combo("width_by", QStringLiteral("Width by"),
                      QStringLiteral("The width of the bands: by the level where neighbours "
                                     "cross, or by their Q"));
    m_widthBy->addItem(QStringLiteral("Crossover level"));
    m_widthBy->addItem(QStringLiteral("Q"));
    m_crossover = field("crossover", QStringLiteral("Crossover (dB)"),
                        QStringLiteral("The level where neighbouring bands cross, in dB below "
                                       "the band gain"),
                        QStringLiteral("-3.0103"),
                        QStringLiteral("Crossover level in dB, below 0: -3.01, -6, -1.5"));
    m_q = field("q", QStringLiteral("Q"), QStringLiteral("The Q of every band"),
                QStringLiteral("4.33"), QStringLiteral("Q of every band: 4.32, 2.9, 1.41"));
    bank->addRow(QStringLiteral("&System"), m_system);
    bank->addRow(QStringLiteral("First ban&d"), m_first);
    bank->addRow(QStringLiteral("Las&t band"), m_last);
    bank->addRow(QStringLiteral("&Gain"), m_gain);
    bank->addRow(QStringLiteral("&Width by"), m_widthBy);
    bank->addRow(QStringLiteral("Crossover (dB)"), m_crossover);
    bank->addRow(QStringLiteral("&Q"), m_q);

    QFormLayout *stages = addInputGroup(column, QStringLiteral("Stages"));
    m_order = combo("order", QStringLiteral("Order"),
                    QStringLiteral("Stages per band: 1 for an equaliser's bands, 3 or more for an "
                                   "analyser's, each band a cascade with its edges at half power"));
    for (int n = 1; n <= 10; ++n)
        m_order->addItem(QString::number(n), n);
    m_response = combo("response", QStringLiteral("Response"),
                       QStringLiteral("The prototype the stages of a band are tuned from"));
    addResponses(m_response);
    m_ripple = field("ripple", QStringLiteral("Ripple (dB)"),
                     QStringLiteral("The Chebyshev passband ripple in dB"), QStringLiteral("0.5"),
                     QStringLiteral("Passband ripple in dB, above 0, at most 3: 0.5, 0.1, 1"));
    m_class = combo("filter_class", QStringLiteral("Class"),
                    QStringLiteral("Design every band for this class of IEC 61260-1:2014 and "
                                   "check it against the standard's limits (octave and "
                                   "third-octave banks)"));
    m_class->addItem(QStringLiteral("None"), 0);
    m_class->addItem(QStringLiteral("Class 1"), 1);
    m_class->addItem(QStringLiteral("Class 2"), 2);
    stages->addRow(QStringLiteral("Order"), m_order);
    stages->addRow(QStringLiteral("Res&ponse"), m_response);
    stages->addRow(QStringLiteral("Ripple (dB)"), m_ripple);
    stages->addRow(QStringLiteral("Class"), m_class);

    m_options = new DesignOptionsPanel(m_separator);
    // A band of several stages ranked by noise keeps within a deviation.
    m_options->offerDeviationLimit();
    column->addWidget(m_options);

    QFormLayout *sharing = addInputGroup(column, QStringLiteral("Capacitor sharing"));
    m_share = new QCheckBox(QStringLiteral("S&hare capacitor values"));
    m_share->setObjectName(QStringLiteral("share"));
    m_share->setAccessibleName(QStringLiteral("Share capacitor values"));
    m_share->setAccessibleDescription(
        QStringLiteral("Moves bands onto capacitor values other bands use, for fewer values to "
                       "buy, where their error stays within the limit"));
    m_shareWithin = field("share_within", QStringLiteral("Limit (%)"),
                          QStringLiteral("The error in percent a band may take to share a "
                                         "capacitor value"),
                          QStringLiteral("1"),
                          QStringLiteral("Error a band may take to share, in percent: 1, 0.5, 2"));
    sharing->addRow(m_share);
    sharing->addRow(QStringLiteral("Li&mit (%)"), m_shareWithin);
    alignFormLabels(this);

    connect(m_system, &QComboBox::currentIndexChanged, this, [this] {
        if (m_showing)
            return;
        fillBands(m_system->currentData().toInt());
        changed();
    });
    for (QComboBox *box : {m_first, m_last, m_widthBy, m_order, m_response})
        connect(box, &QComboBox::currentIndexChanged, this, &BankInputs::changed);
    // A class asks for an analyser's three stages, unless more are chosen.
    connect(m_class, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_showing && m_class->currentData().toInt() != 0 &&
            m_order->currentData().toInt() < 3) {
            const QSignalBlocker blocker(m_order);
            m_order->setCurrentIndex(m_order->findData(3));
        }
        changed();
    });
    for (QLineEdit *edit : {m_gain, m_crossover, m_q, m_shareWithin, m_ripple})
        connect(edit, &QLineEdit::textChanged, this, &BankInputs::changed);
    connect(m_share, &QCheckBox::toggled, this, &BankInputs::changed);
    connect(m_options, &DesignOptionsPanel::edited, this, &BankInputs::changed);
    m_system->setFocus();
}

void BankInputs::fillBands(int system) {
    // The range keeps its ends where the new system has them, else the nearest
    // band; a range over the whole system stays whole.
    const auto b = design::bandSystem(system);
    if (!b)
        return;
    const std::vector<design::Band> all = design::bands(*b);
    const auto nearest = [&](QComboBox *box, bool isFirst) {
        const bool whole =
            box->count() == 0 || box->currentIndex() == (isFirst ? 0 : box->count() - 1);
        const double was = box->currentData(BandCentreRole).toDouble();
        int index = isFirst ? 0 : int(all.size()) - 1;
        if (!whole) {
            double best = INFINITY;
            for (std::size_t i = 0; i < all.size(); ++i)
                if (const double d = std::abs(std::log(all[i].f / was)); d < best) {
                    best = d;
                    index = int(i);
                }
        }
        const QSignalBlocker blocker(box);
        box->clear();
        for (const design::Band &band : all) {
            box->addItem(fromStd(band.label));
            box->setItemData(box->count() - 1, fromStd(band.label), BandLabelRole);
            box->setItemData(box->count() - 1, band.f, BandCentreRole);
        }
        box->setCurrentIndex(index);
    };
    nearest(m_first, true);
    nearest(m_last, false);
}

void BankInputs::setDocument(const BankDocument &d) {
    m_showing = true;
    for (QLineEdit *field : {m_crossover, m_q, m_shareWithin, m_ripple})
        forgetTyped(field);
    {
        const QSignalBlocker blocker(m_system);
        m_system->setCurrentIndex(m_system->findData(d.system));
    }
    m_first->clear();
    m_last->clear();
    fillBands(d.system);
    m_first->setCurrentIndex(m_first->findData(d.first, BandLabelRole));
    m_last->setCurrentIndex(m_last->findData(d.last, BandLabelRole));
    m_gain->setText(shortNumber(d.gain, 15, m_separator));
    m_widthBy->setCurrentIndex(d.q ? 1 : 0);
    m_crossover->setText(d.crossoverDb == kHalfPowerDb
                             ? halfPowerText(m_separator)
                             : shortNumber(d.crossoverDb, 15, m_separator));
    m_q->setText(
        d.q ? shortNumber(*d.q, 15, m_separator)
            : shortNumber(design::halfPowerQ(design::BandSystem(d.system)), 3, m_separator));
    m_options->setOptions(d.options);
    m_share->setChecked(d.shareWithinPercent.has_value());
    m_shareWithin->setText(shortNumber(
        d.shareWithinPercent.value_or(design::kCapacitorSharingLimit * 100), 15, m_separator));
    m_order->setCurrentIndex(m_order->findData(d.order));
    m_response->setCurrentIndex(m_response->findData(d.response));
    m_ripple->setText(shortNumber(d.rippleDb, 15, m_separator));
    m_class->setCurrentIndex(m_class->findData(d.filterClass.value_or(0)));
    m_showing = false;
    updateEnabled();
}

void BankInputs::updateEnabled() {
    if (m_showing)
        return; // once the whole document is in
    // Cascades have their edges at half power on the band edges, so their
    // width is set, and capacitor sharing works on one stage per band.
    const bool cascades = m_order->currentData().toInt() != 1 || m_class->currentData().toInt();
    const bool byQ = m_widthBy->currentIndex() == 1;
    m_widthBy->setEnabled(!cascades);
    // The width not typed shows the one it makes: the Q of the crossover
    // level, or the level where bands of that Q cross; nothing for cascades.
    const auto system = design::BandSystem(m_system->currentData().toInt());
    const double halfPowerQ = design::halfPowerQ(system);
    const auto number = [this](const QLineEdit *field) {
        const QByteArray text = typedText(field).trimmed().toUtf8();
        return design::readValue(std::string_view(text.constData(), text.size()), m_separator);
    };
    QString q, level;
    if (!cascades && !byQ) {
        const QString typed = typedText(m_crossover).trimmed();
        const auto db = typed == halfPowerText(m_separator) ? kHalfPowerDb : number(m_crossover);
        const bool good =
            db && *db >= banklimits::minCrossoverDb && *db <= banklimits::maxCrossoverDb;
        if (const auto fromLevel = good ? design::crossoverQ(system, *db) : std::nullopt)
            q = shortNumber(*fromLevel, 4, m_separator);
    } else if (!cascades) {
        // Midway between neighbours a band of Q is down by 1 + (Q / Q(half power))^2.
        if (const auto value = number(m_q);
            value && *value >= designlimits::minRatio && *value <= designlimits::maxRatio)
            level = shortNumber(-10 * std::log10(1 + (*value / halfPowerQ) * (*value / halfPowerQ)),
                                4, m_separator);
    }
    useField(m_q, byQ && !cascades, q);
    useField(m_crossover, !byQ && !cascades, level);
    // Each band's quietest design is its own choice: sharing would undo it.
    // A class chooses a band's stages for the mask; a cascade's quietest
    // chain keeps within a deviation from its prototype, not an error.
    m_options->setRankUsable(!m_class->currentData().toInt(), !cascades);
    m_share->setEnabled(!cascades && !m_options->ranksByNoise());
    useField(m_shareWithin, m_share->isChecked() && m_share->isEnabled());
    m_response->setEnabled(cascades);
    useField(m_ripple,
             cascades && m_response->currentData().toInt() == int(design::Response::Chebyshev));
}

void BankInputs::changed() {
    updateEnabled();
    if (!m_showing)
        emit edited();
}

std::variant<BankDocument, QString> BankInputs::read() {
    namespace limits = designlimits;
    FieldReader fields(m_separator);
    BankDocument d;
    d.system = m_system->currentData().toInt();
    d.first = m_first->currentData(BandLabelRole).toString();
    d.last = m_last->currentData(BandLabelRole).toString();
    markField(m_first, {});
    markField(m_last, {});
    d.gain = fields.read(m_gain, QStringLiteral("Gain"), limits::minRatio, limits::maxRatio);
    // Neighbours cross below the band gain, so at most -0.01 dB.
    double crossover = fields.readLevel(m_crossover, QStringLiteral("Crossover level (dB)"),
                                        banklimits::minCrossoverDb, banklimits::maxCrossoverDb);
    // The half-power level as shown stands for itself, not for -3.0103 dB.
    if (m_crossover->text().trimmed() == halfPowerText(m_separator))
        crossover = kHalfPowerDb;
    const double q = fields.read(m_q, QStringLiteral("Q"), limits::minRatio, limits::maxRatio);
    if (m_q->isEnabled())
        d.q = q;
    else
        d.crossoverDb = crossover;
    const double share = fields.read(m_shareWithin, QStringLiteral("Sharing limit (%)"), 0,
                                     banklimits::maxSharePercent, true);
    if (m_share->isChecked())
        d.shareWithinPercent = share;
    d.order = m_order->currentData().toInt();
    d.response = m_response->currentData().toInt();
    const double ripple = fields.read(m_ripple, QStringLiteral("Ripple (dB)"),
                                      banklimits::minRippleDb, banklimits::maxRippleDb);
    if (m_ripple->isEnabled())
        d.rippleDb = ripple;
    if (const int c = m_class->currentData().toInt())
        d.filterClass = c;
    if (m_first->currentIndex() > m_last->currentIndex()) {
        fields.fail(m_last, QStringLiteral("The first band must not be above the last."));
        markField(m_first, fields.firstProblem());
    }
    // The options keep problems of their own: each of their fields is marked
    // whatever the bank's fields hold.
    FieldReader optionFields(m_separator);
    d.options = m_options->read(optionFields);
    if (!fields.ok())
        return fields.firstProblem();
    if (!optionFields.ok())
        return optionFields.firstProblem();
    return d;
}

} // namespace quillane
