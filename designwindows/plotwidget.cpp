#include "designwindows/plotwidget.h"

#include "designwindows/designfile.h"
#include "designwindows/numbertext.h"
#include "designwindows/recomputejob.h"

#include <QFontMetricsF>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QSvgGenerator>
#include <QTextOption>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <limits>

namespace quillane {
namespace {

const QColor kBackground(0xFF, 0xFF, 0xFF);
const QColor kMajorGrid(0xC8, 0xCC, 0xD2);
const QColor kMinorGrid(0xE8, 0xEA, 0xED);
const QColor kAxisText(0x30, 0x34, 0x3A);
const QColor kCursor(0x60, 0x60, 0x60);

// Axis ticks of whole decades and their 2 and 5 multiples: "200", "1k", "50k";
// zoomed in, as many digits as the step needs: "1.05k".
QString tickText(double hertz, int digits = 3) {
    static const char *const prefixes[] = {"", "k", "M", "G"};
    int prefix = 0;
    double value = hertz;
    while (value >= 1000 && prefix < 3) {
        value /= 1000;
        ++prefix;
    }
    return shortNumber(value, digits, '.') + QLatin1String(prefixes[prefix]);
}

// How far one may zoom: a hundredth of a decade to twelve decades, a tenth
// of a dB to 400 dB.
constexpr double kMinDecades = 0.01, kMaxDecades = 12;
constexpr double kMinDbSpan = 0.1, kMaxDbSpan = 400;
// Below this many decades the frequency grid is linear.
constexpr double kLinearGridBelow = 0.7;
// One notch of the wheel, or one + or - key.
constexpr double kZoomStep = 0.8;

// The frequency range of everything plotted; a zoom holds while it stays.
std::pair<double, double> dataRange(const std::vector<PlotCurve> &curves,
                                    const std::vector<PlotBand> &bands) {
    double lo = std::numeric_limits<double>::infinity(), hi = 0;
    for (const PlotCurve &curve : curves)
        if (!curve.points.empty()) {
            lo = std::min(lo, curve.points.front().frequency);
            hi = std::max(hi, curve.points.back().frequency);
        }
    for (const PlotBand &band : bands)
        if (!band.frequency.empty()) {
            lo = std::min(lo, band.frequency.front());
            hi = std::max(hi, band.frequency.back());
        }
    return {lo, hi};
}

// A step of 1, 2 or 5 times a power of ten that keeps ticks `minGap` apart.
double niceStep(double span, double pixels, double minGap) {
    const double raw = span * minGap / std::max(pixels, 1.0);
    const double power = std::pow(10, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw)
            return m * power;
    return 10 * power;
}

// The level of a curve at frequency f, linear in log f between its points.
enum class Of { Level, Phase, Delay };
double valueOf(const PlotPoint &p, Of of) {
    return of == Of::Level ? p.level : of == Of::Phase ? p.phase : p.delay;
}

// A delay as it reads best: "2.57 ms", "380 us".
QString delayText(double seconds, char separator) {
    return std::abs(seconds) >= 1e-3
               ? shortNumber(seconds * 1e3, 4, separator) + QStringLiteral(" ms")
               : shortNumber(seconds * 1e6, 4, separator) + QStringLiteral(" \u00B5s");
}

std::optional<double> levelAt(const std::vector<PlotPoint> &points, double f, Of of) {
    if (points.size() < 2 || f < points.front().frequency || f > points.back().frequency)
        return std::nullopt;
    const auto upper =
        std::lower_bound(points.begin(), points.end(), f,
                         [](const PlotPoint &p, double x) { return p.frequency < x; });
    const auto hi = upper == points.begin() ? upper + 1 : upper;
    const auto lo = hi - 1;
    const double t = (std::log(f) - std::log(lo->frequency)) /
                     (std::log(hi->frequency) - std::log(lo->frequency));
    const double a = valueOf(*lo, of), b = valueOf(*hi, of);
    if (!std::isfinite(a) || !std::isfinite(b))
        return std::nullopt;
    return a + t * (b - a);
}

// The legend's sample line, and its entry for the right axis.
constexpr double kLegendLine = 22;
// How far a marker's point reaches from its centre: its radius and half its pen.
constexpr double kMarkerReach = 5;

// Above the plot, room for the top level's label; below it, for the
// frequencies and the axis title.
double topMargin(const QFontMetricsF &metrics) {
    return metrics.height() * 0.8 + 6;
}
double bottomMargin(const QFontMetricsF &metrics) {
    return metrics.height() * 2 + 14;
}
QString phaseLegend(bool delay) {
    return delay ? QStringLiteral("Group delay (right axis)")
                 : QStringLiteral("Phase (right axis)");
}

} // namespace

bool PlotPoint::operator==(const PlotPoint &other) const {
    const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    return same(frequency, other.frequency) && same(level, other.level) &&
           same(phase, other.phase) && same(delay, other.delay);
}

struct PlotWidget::Frame {
    QRectF plot;
    double fMin = 10, fMax = 1e5;
    double dbMin = -40, dbMax = 10;
    double phMin = -180, phMax = 180; // the second axis: degrees, or the delay's unit
    bool phase = false;               // a second axis at all
    bool delay = false;               // of the group delay, not the phase
    double delayUnit = 1e3;           // per second: ms or us

    double secondary(const PlotPoint &p) const { return delay ? p.delay * delayUnit : p.phase; }
    Scale scale = Scale::Decibel;

    double x(double f) const {
        return plot.left() + (std::log10(f) - std::log10(fMin)) /
                                 (std::log10(fMax) - std::log10(fMin)) * plot.width();
    }
    double y(double db) const {
        return plot.bottom() - (db - dbMin) / (dbMax - dbMin) * plot.height();
    }
    double yPhase(double deg) const {
        return plot.bottom() - (deg - phMin) / (phMax - phMin) * plot.height();
    }
    double frequencyAt(double px) const {
        const double t = (px - plot.left()) / plot.width();
        return std::pow(10, std::log10(fMin) + t * (std::log10(fMax) - std::log10(fMin)));
    }
};

// All that the picture beneath is drawn from, copied, so that it can be drawn
// on another thread, and what it is drawn for.
struct PlotWidget::Scene {
    QRectF rect;
    Frame frame;
    QFont font;
    std::vector<PlotCurve> curves;
    std::vector<PlotBand> bands;
    qreal ratio;
    QImage::Format format;
    int dpiX, dpiY;
    quint64 generation;
};

PlotWidget::PlotWidget(QWidget *parent)
    : QWidget(parent), m_drawing(new RecomputeJob("plot picture", 0, this)) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QSize PlotWidget::minimumSizeHint() const {
    // The axes about a plot eight lines of text high, room for a legend of
    // four entries and the curves beside it: less than half of what a small
    // screen at scale 2 leaves for a window.
    const QFontMetricsF metrics(font());
    return {320, int(std::ceil(topMargin(metrics) + bottomMargin(metrics) + 8 * metrics.height()))};
}

void PlotWidget::setCurves(std::vector<PlotCurve> curves) {
    // A bank's curves come again with each choice of a band: the same ones
    // keep the picture beneath.
    const bool same = curves == m_curves;
    m_curves = std::move(curves);
    if (m_curves.empty())
        m_caption.clear(); // it told of what was plotted
    if (m_view && dataRange(m_curves, m_bands) != m_zoomedData)
        m_view.reset();
    same ? overChanged() : dataChanged();
}

void PlotWidget::setBands(std::vector<PlotBand> bands) {
    const bool same = bands == m_bands;
    m_bands = std::move(bands);
    if (m_view && dataRange(m_curves, m_bands) != m_zoomedData)
        m_view.reset();
    same ? overChanged() : dataChanged();
}

PlotWidget::View PlotWidget::view() const {
    const Frame fr = frame(QRectF(rect()));
    return {fr.fMin, fr.fMax, fr.dbMin, fr.dbMax};
}

void PlotWidget::setView(View view) {
    m_view = view;
    m_zoomedData = dataRange(m_curves, m_bands);
    dataChanged();
}

void PlotWidget::zoom(double factor, double atFrequency, double atLevel, bool frequency,
                      bool level) {
    View v = view();
    if (frequency && atFrequency > 0) {
        const double at = std::log10(atFrequency);
        double lo = std::log10(v.fMin), hi = std::log10(v.fMax);
        const double span = std::clamp((hi - lo) * factor, kMinDecades, kMaxDecades);
        // The point under the pointer stays where it is.
        const double t = (at - lo) / (hi - lo);
        lo = at - t * span;
        hi = lo + span;
        v.fMin = std::pow(10, lo);
        v.fMax = std::pow(10, hi);
    }
    if (level) {
        const double span = std::clamp((v.dbMax - v.dbMin) * factor, kMinDbSpan, kMaxDbSpan);
        const double t = (atLevel - v.dbMin) / (v.dbMax - v.dbMin);
        v.dbMin = atLevel - t * span;
        v.dbMax = v.dbMin + span;
    }
    setView(v);
}

void PlotWidget::fit() {
    if (!m_view)
        return;
    m_view.reset();
    dataChanged();
}

void PlotWidget::setMarkers(std::vector<PlotMarker> markers) {
    m_markers = std::move(markers);
    overChanged();
}

void PlotWidget::setPhaseShown(bool shown) {
    if (shown == m_phaseShown)
        return;
    m_phaseShown = shown;
    if (shown && m_delayShown) {
        m_delayShown = false;
        emit delayShownChanged(false);
    }
    dataChanged();
    emit phaseShownChanged(shown);
}

void PlotWidget::setDelayShown(bool shown) {
    if (shown == m_delayShown)
        return;
    m_delayShown = shown;
    if (shown && m_phaseShown) {
        m_phaseShown = false;
        emit phaseShownChanged(false);
    }
    dataChanged();
    emit delayShownChanged(shown);
}

void PlotWidget::setDecimalSeparator(char separator) {
    m_separator = separator;
    overChanged();
}

void PlotWidget::setScale(Scale scale) {
    if (scale == m_scale)
        return;
    m_scale = scale;
    m_view.reset(); // a zoom in dB means nothing in nV, and back
    dataChanged();
}

double PlotWidget::densityLevel(double voltsPerRootHz) {
    return 20 * std::log10(voltsPerRootHz / 1e-9);
}

double PlotWidget::densityOf(double level) {
    return 1e-9 * std::pow(10, level / 20);
}

void PlotWidget::setCursorFrequency(std::optional<double> frequency) {
    m_cursor = frequency;
    overChanged();
}

void PlotWidget::dataChanged() {
    ++m_generation;
    drawPictureLater();
    overChanged();
}

void PlotWidget::overChanged() {
    repaintSoon();
    emit readoutChanged(readout());
}

void PlotWidget::repaintSoon() {
    // A picture on its way repaints as it comes; until then the screen keeps
    // the last one whole rather than wait for it.
    if (!m_drawing->isBusy())
        update();
}

void PlotWidget::setMemberPrefix(const QString &prefix) {
    m_memberPrefix = prefix;
    overChanged();
}

void PlotWidget::setHighlighted(const QString &name) {
    if (name == m_highlighted)
        return;
    m_highlighted = name;
    repaintSoon();
}

QString PlotWidget::levelText(double level) const {
    // Three digits of a density, hundredths of a dB: what a reading off a
    // plot can mean.
    if (m_scale == Scale::NoiseDensity)
        return shortNumber(densityOf(level) * 1e9, 3, m_separator) + QStringLiteral(" nV/\u221AHz");
    return shortNumber(std::round(level * 100) / 100, 6, m_separator) + QStringLiteral(" dB");
}

QString PlotWidget::readout() const {
    if (!m_cursor)
        return {};
    QStringList values;
    if (!m_memberPrefix.isEmpty()) {
        const PlotCurve *nearest = nullptr;
        double nearestLevel = 0, distance = INFINITY;
        for (const PlotCurve &curve : m_curves) {
            const auto level =
                curve.listed ? std::nullopt : levelAt(curve.points, *m_cursor, Of::Level);
            if (!level)
                continue;
            const double d = m_pointerLevel ? std::abs(*level - *m_pointerLevel) : -*level;
            if (d < distance) {
                distance = d;
                nearest = &curve;
                nearestLevel = *level;
            }
        }
        if (nearest)
            values << m_memberPrefix + nearest->name + QLatin1Char(' ') + levelText(nearestLevel);
    }
    for (const PlotCurve &curve : m_curves) {
        const auto level = levelAt(curve.points, *m_cursor, Of::Level);
        if (!level || !curve.listed)
            continue;
        QString value = curve.name + QLatin1Char(' ') + levelText(*level);
        if (m_phaseShown && m_scale == Scale::Decibel)
            if (const auto phase = levelAt(curve.points, *m_cursor, Of::Phase))
                value += QStringLiteral(" ") +
                         shortNumber(std::round(*phase * 10) / 10, 6, m_separator) +
                         QStringLiteral("\u00B0");
        if (m_delayShown && m_scale == Scale::Decibel)
            if (const auto delay = levelAt(curve.points, *m_cursor, Of::Delay))
                value += QLatin1Char(' ') + delayText(*delay, m_separator);
        values << value;
    }
    return frequencyText(*m_cursor, m_separator) + QStringLiteral(": ") +
           values.join(QStringLiteral(", "));
}

PlotWidget::Frame PlotWidget::frame(const QRectF &rect) const {
    Frame fr = fitted(rect);
    if (m_view) {
        fr.fMin = m_view->fMin;
        fr.fMax = m_view->fMax;
        fr.dbMin = m_view->dbMin;
        fr.dbMax = m_view->dbMax;
    }
    return fr;
}

PlotWidget::Frame PlotWidget::fitted(const QRectF &rect) const {
    Frame fr;
    fr.scale = m_scale;
    fr.delay = m_delayShown && m_scale == Scale::Decibel;
    fr.phase = m_phaseShown && m_scale == Scale::Decibel;
    double dlHi = -std::numeric_limits<double>::infinity();
    double fLo = std::numeric_limits<double>::infinity(), fHi = 0;
    double top = -std::numeric_limits<double>::infinity();
    double bottom = std::numeric_limits<double>::infinity();
    double phLo = std::numeric_limits<double>::infinity(), phHi = -phLo;
    for (const PlotCurve &curve : m_curves) {
        for (const PlotPoint &p : curve.points) {
            if (!(p.frequency > 0) || !std::isfinite(p.level))
                continue;
            fLo = std::min(fLo, p.frequency);
            fHi = std::max(fHi, p.frequency);
            top = std::max(top, p.level);
            bottom = std::min(bottom, p.level);
            if (std::isfinite(p.phase)) {
                phLo = std::min(phLo, p.phase);
                phHi = std::max(phHi, p.phase);
            }
            if (std::isfinite(p.delay))
                dlHi = std::max(dlHi, p.delay);
        }
    }
    for (const PlotBand &band : m_bands)
        for (std::size_t i = 0; i < band.frequency.size(); ++i)
            if (band.frequency[i] > 0 && i < band.high.size() && std::isfinite(band.high[i])) {
                fLo = std::min(fLo, band.frequency[i]);
                fHi = std::max(fHi, band.frequency[i]);
                top = std::max(top, band.high[i]);
            }
    if (fHi > fLo) {
        fr.fMin = fLo;
        fr.fMax = fHi;
    }
    if (std::isfinite(top) && m_scale == Scale::NoiseDensity) {
        // Whole decades, the loudest source's peak in the top one and down to
        // three decades under it: sources further down add nothing.
        fr.dbMax = std::ceil((top + 1) / 20) * 20;
        fr.dbMin = std::max(std::floor(bottom / 20) * 20, fr.dbMax - 80);
    } else if (std::isfinite(top)) {
        // Room above the peak; below it the skirts down to 50 dB under, where
        // a bandpass stops being of interest.
        fr.dbMax = std::ceil((top + 3) / 10) * 10;
        fr.dbMin = std::max(std::floor(bottom / 10) * 10, fr.dbMax - 60);
        if (fr.dbMax - fr.dbMin < 20)
            fr.dbMin = fr.dbMax - 20;
    }
    if (phHi >= phLo) {
        fr.phMin = std::floor(phLo / 45) * 45;
        fr.phMax = std::ceil(phHi / 45) * 45;
        if (fr.phMax - fr.phMin < 90)
            fr.phMax = fr.phMin + 90;
    }
    // A bandpass delays by a positive time, longest near its edges: from 0
    // to a little above the longest, in ms or, for short ones, us.
    if (fr.delay) {
        fr.phase = true;
        fr.delayUnit = dlHi >= 1e-3 ? 1e3 : 1e6;
        fr.phMin = 0;
        fr.phMax = dlHi > 0 ? dlHi * fr.delayUnit * 1.1 : 1;
    }

    const QFontMetricsF metrics(font());
    const double left = metrics.horizontalAdvance(QStringLiteral("-100")) + metrics.height() + 14;
    const double right =
        fr.phase ? metrics.horizontalAdvance(QStringLiteral("-180\u00B0")) + metrics.height() + 14
                 : 16;
    fr.plot = rect.adjusted(left, topMargin(metrics), -right, -bottomMargin(metrics));
    return fr;
}

std::vector<QRectF> PlotWidget::markerLabelBoxes(const QRectF &rect) const {
    return markerLabels(frame(rect), QFontMetricsF(font()));
}

std::vector<QPointF> PlotWidget::markerPoints(const QRectF &rect) const {
    const Frame fr = frame(rect);
    std::vector<QPointF> points;
    for (const PlotMarker &marker : m_markers)
        points.push_back(QPointF(fr.x(marker.frequency), fr.y(marker.level)));
    return points;
}

QRectF PlotWidget::legendBox(const QRectF &rect) const {
    return legendBox(frame(rect), QFontMetricsF(font()));
}

QRectF PlotWidget::legendBox(const Frame &fr, const QFontMetricsF &metrics) const {
    double legendWidth = 0;
    for (const PlotBand &band : m_bands)
        legendWidth = std::max(legendWidth, metrics.horizontalAdvance(band.name));
    int listed = 0;
    for (const PlotCurve &curve : m_curves)
        if (curve.listed) {
            legendWidth = std::max(legendWidth, metrics.horizontalAdvance(curve.name));
            ++listed;
        }
    if (fr.phase)
        legendWidth = std::max(legendWidth, metrics.horizontalAdvance(phaseLegend(fr.delay)));
    const int entries = int(m_bands.size()) + listed + (fr.phase ? 1 : 0);
    if (entries == 0)
        return {};
    return {fr.plot.right() - legendWidth - kLegendLine - 20, fr.plot.top() + 6,
            legendWidth + kLegendLine + 14, entries * metrics.height() + 8};
}

std::vector<QRectF> PlotWidget::markerLabels(const Frame &fr, const QFontMetricsF &metrics) const {
    // From left to right: the left half of the markers label to the left of
    // their points, the right half to the right, so that a close pair (the
    // edges of a narrow band) reads apart. A label stays inside the plot and
    // clear of the legend, of the labels placed before it and of every
    // marker's point: where its side has no room it goes a line lower or
    // higher there, else to the other side, and so on further off; a label
    // with no room anywhere is left out (an empty box) rather than drawn over
    // another.
    std::vector<std::size_t> order(m_markers.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        return m_markers[a].frequency < m_markers[b].frequency;
    });
    const auto pointOf = [&fr](const PlotMarker &marker) {
        return QPointF(fr.x(marker.frequency), fr.y(marker.level));
    };
    std::vector<QRectF> taken;
    if (const QRectF legend = legendBox(fr, metrics); !legend.isEmpty())
        taken.push_back(legend);
    // Each point as drawOver() draws it: a circle of radius 4 and its pen.
    for (const PlotMarker &marker : m_markers)
        taken.push_back(QRectF(pointOf(marker) - QPointF(kMarkerReach, kMarkerReach),
                               QSizeF(2 * kMarkerReach, 2 * kMarkerReach)));
    const double h = metrics.height();
    const int lines = int(std::ceil(fr.plot.height() / h));
    std::vector<QRectF> boxes(m_markers.size());
    for (std::size_t rank = 0; rank < order.size(); ++rank) {
        const PlotMarker &marker = m_markers[order[rank]];
        const QPointF p = pointOf(marker);
        const double w = metrics.horizontalAdvance(marker.label);
        const bool left =
            order.size() == 1 ? p.x() < fr.plot.center().x() : 2 * rank + 1 < order.size();
        const auto fits = [&](const QRectF &box) {
            return fr.plot.contains(box) &&
                   std::none_of(taken.begin(), taken.end(),
                                [&box](const QRectF &other) { return box.intersects(other); });
        };
        const auto at = [&](bool toLeft, int shift) {
            return QRectF(toLeft ? p.x() - w - 7 : p.x() + 7,
                          p.y() - 6 - metrics.ascent() + shift * h, w, h);
        };
        // Its own side n lines off, then the other side a line nearer: the
        // inner side of a close pair is where the other label stands.
        QRectF chosen;
        for (int n = 0; n <= lines + 1 && chosen.isNull(); ++n)
            for (const auto &[toLeft, shift] : {std::pair{left, n}, std::pair{left, -n},
                                                std::pair{!left, n - 1}, std::pair{!left, 1 - n}})
                if (chosen.isNull() && (toLeft == left || n > 0) && fits(at(toLeft, shift)))
                    chosen = at(toLeft, shift);
        if (!chosen.isNull())
            taken.push_back(chosen);
        boxes[order[rank]] = chosen;
    }
    return boxes;
}

void PlotWidget::render(QPainter &painter, const QRectF &rect, bool onScreen) const {
    const Frame fr = frame(rect);
    drawBeneath(painter, rect, fr, font(), m_curves, m_bands);
    drawOver(painter, rect, fr, onScreen);
}

void PlotWidget::drawBeneath(QPainter &painter, const QRectF &rect, const Frame &fr,
                             const QFont &font, const std::vector<PlotCurve> &curves,
                             const std::vector<PlotBand> &bands) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setFont(font);
    painter.fillRect(rect, kBackground);
    const QRectF &plot = fr.plot;
    const QFontMetricsF metrics(font);
    if (plot.width() < 10 || plot.height() < 10) {
        painter.restore();
        return;
    }

    // Grid: every multiple 1..9 of each decade, the decades stronger, and the
    // 2 and 5 multiples labelled as well wherever their labels stand apart:
    // the narrowest gap, 1 to 2, is 0.3 of a decade.
    const double decades = std::log10(fr.fMax) - std::log10(fr.fMin);
    const bool labelMinor = plot.width() / decades * std::log10(2.0) >
                            metrics.horizontalAdvance(QStringLiteral("500k")) + 10;
    painter.setPen(QPen(kMinorGrid, 0));
    QPen minor(kMinorGrid, 1);
    minor.setCosmetic(true);
    QPen major(kMajorGrid, 1);
    major.setCosmetic(true);
    // Zoomed in within a decade: evenly spaced lines 1, 2 or 5 steps apart,
    // each labelled with the digits its step needs.
    if (decades < kLinearGridBelow) {
        const double step = niceStep(fr.fMax - fr.fMin, plot.width(),
                                     metrics.horizontalAdvance(QStringLiteral("0000.00k")));
        const int digits = std::clamp(int(std::ceil(std::log10(fr.fMax / step))) + 1, 3, 15);
        for (double n = std::ceil(fr.fMin / step); n * step <= fr.fMax; n += 1) {
            const double f = n * step, x = fr.x(f);
            painter.setPen(major);
            painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
            painter.setPen(kAxisText);
            const QString label = tickText(f, digits);
            const double w = metrics.horizontalAdvance(label);
            painter.drawText(QPointF(x - w / 2, plot.bottom() + metrics.ascent() + 4), label);
        }
    }
    for (double decade = std::pow(10, std::floor(std::log10(fr.fMin)));
         decades >= kLinearGridBelow && decade <= fr.fMax; decade *= 10) {
        for (int m = 1; m <= 9; ++m) {
            const double f = decade * m;
            if (f < fr.fMin * (1 - 1e-9) || f > fr.fMax * (1 + 1e-9))
                continue;
            const double x = fr.x(f);
            painter.setPen(m == 1 ? major : minor);
            painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
            if (m == 1 || (labelMinor && (m == 2 || m == 5))) {
                painter.setPen(kAxisText);
                const QString label = tickText(f);
                const double w = metrics.horizontalAdvance(label);
                painter.drawText(QPointF(x - w / 2, plot.bottom() + metrics.ascent() + 4), label);
            }
        }
    }
    const auto levelLine = [&](double db, const QPen &pen, const QString &label) {
        const double y = fr.y(db);
        painter.setPen(pen);
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        if (label.isEmpty())
            return;
        painter.setPen(kAxisText);
        painter.drawText(QPointF(plot.left() - metrics.horizontalAdvance(label) - 5,
                                 y + metrics.ascent() / 2 - 1),
                         label);
    };
    if (fr.scale == Scale::NoiseDensity) {
        // Densities by decade, 1, 2 and 5 of each labelled where they stand
        // apart, every multiple labelled when zoomed into less than a decade.
        const double decadeHeight = plot.height() / (fr.dbMax - fr.dbMin) * 20;
        const bool fine = decadeHeight > metrics.height() * 12;
        const bool some = decadeHeight > metrics.height() * 3.5;
        for (int decade = int(std::floor(fr.dbMin / 20)); decade <= int(std::ceil(fr.dbMax / 20));
             ++decade)
            for (int m = 1; m <= 9; ++m) {
                const double nano = m * std::pow(10.0, decade);
                const double db = densityLevel(nano * 1e-9);
                if (db < fr.dbMin - 1e-9 || db > fr.dbMax + 1e-9)
                    continue;
                const bool labelled = m == 1 || fine || (some && (m == 2 || m == 5));
                levelLine(db, m == 1 ? major : minor,
                          labelled ? shortNumber(nano, 4, '.') : QString());
            }
    } else {
        const double dbStep = niceStep(fr.dbMax - fr.dbMin, plot.height(), metrics.height() * 2);
        for (double db = std::ceil(fr.dbMin / dbStep) * dbStep; db <= fr.dbMax + 1e-9; db += dbStep)
            levelLine(db, std::abs(db) < 1e-9 ? QPen(kMajorGrid.darker(130), 1) : major,
                      shortNumber(db, 4, '.'));
    }
    if (fr.phase) {
        const double nice = niceStep(fr.phMax - fr.phMin, plot.height(), metrics.height() * 2);
        const double step = fr.delay ? nice : std::max(45.0, nice);
        const QString unit = fr.delay ? QString() : QStringLiteral("\u00B0");
        for (double v = std::ceil(fr.phMin / step) * step; v <= fr.phMax + 1e-9; v += step) {
            painter.setPen(kAxisText);
            painter.drawText(QPointF(plot.right() + 5, fr.yPhase(v) + metrics.ascent() / 2 - 1),
                             shortNumber(v, 4, '.') + unit);
        }
    }
    painter.setPen(QPen(kAxisText, 1));
    painter.drawRect(plot);

    // Axis titles.
    painter.setPen(kAxisText);
    const QString xTitle = QStringLiteral("Frequency (Hz)");
    painter.drawText(QPointF(plot.center().x() - metrics.horizontalAdvance(xTitle) / 2,
                             rect.bottom() - metrics.descent() - 3),
                     xTitle);
    const auto verticalTitle = [&](const QString &title, double x) {
        painter.save();
        painter.translate(x, plot.center().y() + metrics.horizontalAdvance(title) / 2);
        painter.rotate(-90);
        painter.drawText(QPointF(0, 0), title);
        painter.restore();
    };
    verticalTitle(fr.scale == Scale::NoiseDensity ? QStringLiteral("Noise density (nV/\u221AHz)")
                                                  : QStringLiteral("Level (dB)"),
                  rect.left() + metrics.ascent() + 2);
    if (fr.phase)
        verticalTitle(!fr.delay             ? QStringLiteral("Phase (\u00B0)")
                      : fr.delayUnit == 1e3 ? QStringLiteral("Group delay (ms)")
                                            : QStringLiteral("Group delay (\u00B5s)"),
                      rect.right() - metrics.descent() - 3);

    // The bands and every curve at its own width, the chosen one as well:
    // all that a choice or the pointer leaves as it is. Its bolder line goes
    // over all of them, so that a picture of this part can stay beneath.
    painter.setClipRect(plot);
    for (const PlotBand &band : bands) {
        QPainterPath path;
        const std::size_t n = std::min({band.frequency.size(), band.low.size(), band.high.size()});
        for (std::size_t i = 0; i < n; ++i) {
            const QPointF p(fr.x(band.frequency[i]), fr.y(band.high[i]));
            i == 0 ? path.moveTo(p) : path.lineTo(p);
        }
        for (std::size_t i = n; i-- > 0;)
            path.lineTo(fr.x(band.frequency[i]), fr.y(band.low[i]));
        path.closeSubpath();
        QColor fill = band.color;
        fill.setAlphaF(0.28);
        painter.fillPath(path, fill);
    }
    for (const bool phase : {false, true}) {
        if (phase && !fr.phase)
            break;
        for (const PlotCurve &curve : curves)
            drawCurve(painter, fr, curve, phase, false);
    }
    painter.restore();
}

void PlotWidget::drawCurve(QPainter &painter, const Frame &fr, const PlotCurve &curve, bool phase,
                           bool bold) {
    QPainterPath path;
    bool open = false;
    for (const PlotPoint &p : curve.points) {
        const double v = phase ? fr.secondary(p) : p.level;
        if (!(p.frequency > 0) || !std::isfinite(v)) {
            open = false;
            continue;
        }
        const QPointF point(fr.x(p.frequency), phase ? fr.yPhase(v) : fr.y(v));
        open ? path.lineTo(point) : path.moveTo(point);
        open = true;
    }
    const qreal width = (phase ? curve.width * 0.8 : curve.width) * (bold ? 2.4 : 1);
    QPen pen(bold ? curve.color.darker(170) : curve.color, width,
             phase ? Qt::DashLine : curve.style);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.drawPath(path);
}

void PlotWidget::drawOver(QPainter &painter, const QRectF &rect, const Frame &fr,
                          bool onScreen) const {
    const QRectF &plot = fr.plot;
    if (plot.width() < 10 || plot.height() < 10)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setFont(font());
    const QFontMetricsF metrics(font());

    painter.save();
    painter.setClipRect(plot);
    // The chosen curve above all the others.
    if (!m_highlighted.isEmpty()) {
        const auto chosen =
            std::find_if(m_curves.begin(), m_curves.end(),
                         [this](const PlotCurve &curve) { return curve.name == m_highlighted; });
        for (const bool phase : {false, true})
            if (chosen != m_curves.end() && (!phase || fr.phase))
                drawCurve(painter, fr, *chosen, phase, true);
    }
    const std::vector<QRectF> labels = markerLabels(fr, metrics);
    for (std::size_t i = 0; i < m_markers.size(); ++i) {
        const PlotMarker &marker = m_markers[i];
        const QPointF p(fr.x(marker.frequency), fr.y(marker.level));
        painter.setPen(QPen(marker.color, 1.4));
        painter.setBrush(kBackground);
        painter.drawEllipse(p, 4, 4);
        painter.setBrush(Qt::NoBrush);
        if (!labels[i].isNull())
            painter.drawText(QPointF(labels[i].left(), labels[i].top() + metrics.ascent()),
                             marker.label);
    }
    if (onScreen && m_cursor && *m_cursor >= fr.fMin && *m_cursor <= fr.fMax) {
        const double x = fr.x(*m_cursor);
        QPen pen(kCursor, 1, Qt::DotLine);
        pen.setCosmetic(true);
        painter.setPen(pen);
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        for (const PlotCurve &curve : m_curves)
            if (const auto level = levelAt(curve.points, *m_cursor, Of::Level);
                level && curve.listed) {
                painter.setPen(QPen(curve.color, 1.2));
                painter.setBrush(curve.color);
                painter.drawEllipse(QPointF(x, fr.y(*level)), 2.6, 2.6);
            }
        painter.setBrush(Qt::NoBrush);
    }
    painter.restore();

    // The legend in the top right corner, then the readout in the top left.
    const double lineLength = kLegendLine;
    if (const QRectF box = legendBox(fr, metrics); !box.isEmpty()) {
        painter.setPen(QPen(kMajorGrid, 1));
        QColor boxFill = kBackground;
        boxFill.setAlphaF(0.9);
        painter.setBrush(boxFill);
        painter.drawRect(box);
        painter.setBrush(Qt::NoBrush);
        double rowY = box.top() + 4;
        const double x0 = box.left() + 6;
        for (const PlotBand &band : m_bands) {
            QColor fill = band.color;
            fill.setAlphaF(0.28);
            painter.fillRect(QRectF(x0, rowY + 3, lineLength, metrics.height() - 6), fill);
            painter.setPen(kAxisText);
            painter.drawText(QPointF(x0 + lineLength + 6, rowY + metrics.ascent()), band.name);
            rowY += metrics.height();
        }
        for (const PlotCurve &curve : m_curves) {
            if (!curve.listed)
                continue;
            painter.setPen(QPen(curve.color, curve.width, curve.style));
            const double ly = rowY + metrics.height() / 2;
            painter.drawLine(QPointF(x0, ly), QPointF(x0 + lineLength, ly));
            painter.setPen(kAxisText);
            painter.drawText(QPointF(x0 + lineLength + 6, rowY + metrics.ascent()), curve.name);
            rowY += metrics.height();
        }
        if (fr.phase) {
            painter.setPen(QPen(kAxisText, 1.3, Qt::DashLine));
            const double ly = rowY + metrics.height() / 2;
            painter.drawLine(QPointF(x0, ly), QPointF(x0 + lineLength, ly));
            painter.setPen(kAxisText);
            painter.drawText(QPointF(x0 + lineLength + 6, rowY + metrics.ascent()),
                             phaseLegend(fr.delay));
        }
    }
    if (onScreen && hasFocus()) {
        QPen pen(palette().color(QPalette::Highlight), 2);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect.adjusted(1, 1, -1, -1));
    }
    painter.restore();
}

PlotWidget::Scene PlotWidget::scene(qreal ratio, QImage::Format format) const {
    const QRectF area(rect());
    return {area,  frame(area), font(),        m_curves,      m_bands,
            ratio, format,      logicalDpiX(), logicalDpiY(), m_generation};
}

QSize PlotWidget::pixelSize(QSizeF size, qreal ratio) {
    return QSize(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio)));
}

PlotWidget::Picture PlotWidget::drawPicture(const Scene &scene) {
    QImage image(pixelSize(scene.rect.size(), scene.ratio), scene.format);
    image.setDevicePixelRatio(scene.ratio);
    // The screen's resolution, so that text has the size it has there.
    image.setDotsPerMeterX(int(std::lround(scene.dpiX / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(scene.dpiY / 0.0254)));
    image.fill(kBackground);
    QPainter painter(&image);
    drawBeneath(painter, scene.rect, scene.frame, scene.font, scene.curves, scene.bands);
    return {std::move(image), scene.generation};
}

bool PlotWidget::pictureFits(qreal ratio, QImage::Format format) const {
    const QImage &image = m_picture.image;
    return m_picture.generation == m_generation && !image.isNull() &&
           image.devicePixelRatio() == ratio && image.format() == format &&
           image.size() == pixelSize(QSizeF(size()), ratio) &&
           image.logicalDpiX() == logicalDpiX() && image.logicalDpiY() == logicalDpiY();
}

void PlotWidget::drawPictureLater() {
    // A plot not yet painted draws its picture as it first paints, at the
    // device's pixel ratio.
    if (!isVisible() || m_picture.image.isNull())
        return;
    m_drawing->run([scene = scene(m_picture.image.devicePixelRatio(),
                                  m_picture.image.format())] { return drawPicture(scene); },
                   [this](Picture picture) {
                       if (picture.generation == m_generation)
                           m_picture = std::move(picture);
                       update();
                   });
}

bool PlotWidget::isDrawing() const {
    return m_drawing->isBusy();
}

void PlotWidget::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // The device painted on: the window's backing store, or the picture of a
    // grab at its own pixel ratio.
    const QPaintDevice *device = painter.paintEngine()->paintDevice();
    const qreal ratio = device->devicePixelRatioF();
    const QImage::Format format = device->devType() == QInternal::Image
                                      ? static_cast<const QImage *>(device)->format()
                                      : QImage::Format_ARGB32_Premultiplied;
    if (!pictureFits(ratio, format)) {
        // Shown, resized or moved to another screen: drawn at once.
        m_drawing->cancel();
        m_picture = drawPicture(scene(ratio, format));
    }
    painter.drawImage(QPointF(0, 0), m_picture.image);
    drawOver(painter, QRectF(rect()), frame(QRectF(rect())), true);
}

void PlotWidget::mouseMoveEvent(QMouseEvent *event) {
    Frame fr = frame(QRectF(rect()));
    const QPointF p = event->position();
    if (m_dragFrom && (event->buttons() & Qt::LeftButton)) {
        // The data follows the pointer: the view moves the other way.
        const View &v = m_dragView;
        const double decades = std::log10(v.fMax) - std::log10(v.fMin);
        const double shift = -(p.x() - m_dragFrom->x()) / fr.plot.width() * decades;
        const double lift = (p.y() - m_dragFrom->y()) / fr.plot.height() * (v.dbMax - v.dbMin);
        setView({v.fMin * std::pow(10, shift), v.fMax * std::pow(10, shift), v.dbMin + lift,
                 v.dbMax + lift});
        fr = frame(QRectF(rect()));
    }
    if (fr.plot.contains(p) && !m_curves.empty()) {
        m_pointerLevel =
            fr.dbMin + (fr.plot.bottom() - p.y()) / fr.plot.height() * (fr.dbMax - fr.dbMin);
        setCursorFrequency(fr.frequencyAt(p.x()));
    } else if (m_cursor)
        setCursorFrequency(std::nullopt);
}

void PlotWidget::wheelEvent(QWheelEvent *event) {
    const Frame fr = frame(QRectF(rect()));
    const QPointF p = event->position();
    const QPoint delta = event->angleDelta();
    const int notches = delta.y() != 0 ? delta.y() : delta.x();
    if (!fr.plot.contains(p) || notches == 0 || m_curves.empty()) {
        event->ignore();
        return;
    }
    // Both axes about the pointer; Shift the frequency alone, Ctrl the level.
    const auto modifiers = event->modifiers();
    const bool frequency = !(modifiers & Qt::ControlModifier);
    const bool level = !(modifiers & Qt::ShiftModifier);
    const double atLevel =
        fr.dbMin + (fr.plot.bottom() - p.y()) / fr.plot.height() * (fr.dbMax - fr.dbMin);
    zoom(std::pow(kZoomStep, notches / 120.0), fr.frequencyAt(p.x()), atLevel, frequency,
         level || !frequency);
    event->accept();
}

void PlotWidget::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton &&
        frame(QRectF(rect())).plot.contains(event->position()) && !m_curves.empty()) {
        m_dragFrom = event->position();
        m_dragView = view();
        setCursor(Qt::ClosedHandCursor);
    }
    QWidget::mousePressEvent(event);
}

void PlotWidget::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && m_dragFrom) {
        m_dragFrom.reset();
        unsetCursor();
    }
    QWidget::mouseReleaseEvent(event);
}

void PlotWidget::mouseDoubleClickEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton)
        fit();
    QWidget::mouseDoubleClickEvent(event);
}

void PlotWidget::leaveEvent(QEvent *) {
    if (!hasFocus() && m_cursor)
        setCursorFrequency(std::nullopt);
}

void PlotWidget::focusInEvent(QFocusEvent *event) {
    QWidget::focusInEvent(event);
    repaintSoon();
}

void PlotWidget::focusOutEvent(QFocusEvent *event) {
    QWidget::focusOutEvent(event);
    repaintSoon();
}

void PlotWidget::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        dataChanged();
}

void PlotWidget::keyPressEvent(QKeyEvent *event) {
    const Frame fr = frame(QRectF(rect()));
    const double logMin = std::log10(fr.fMin), logMax = std::log10(fr.fMax);
    // The cursor starts in the middle of the axis; arrows move it a hundredth
    // of a decade, with Shift a tenth; Home and End go to the ends.
    double at = m_cursor ? std::log10(*m_cursor) : (logMin + logMax) / 2;
    const double step = event->modifiers() & Qt::ShiftModifier ? 0.1 : 0.01;
    switch (event->key()) {
    case Qt::Key_Left:
        at -= m_cursor ? step : 0;
        break;
    case Qt::Key_Right:
        at += m_cursor ? step : 0;
        break;
    case Qt::Key_Home:
        at = logMin;
        break;
    case Qt::Key_End:
        at = logMax;
        break;
    case Qt::Key_P:
        if (m_scale == Scale::Decibel)
            setPhaseShown(!m_phaseShown);
        return;
    case Qt::Key_D:
        if (m_scale == Scale::Decibel)
            setDelayShown(!m_delayShown);
        return;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
    case Qt::Key_Minus:
        // The frequency about the reading; the level axis stays.
        if (!m_curves.empty())
            zoom(event->key() == Qt::Key_Minus ? 1 / kZoomStep : kZoomStep, std::pow(10, at), 0,
                 true, false);
        return;
    case Qt::Key_0:
        fit();
        return;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    if (m_curves.empty())
        return;
    m_pointerLevel.reset();
    setCursorFrequency(std::pow(10, std::clamp(at, logMin, logMax)));
}

QSizeF PlotWidget::pictureSize(QSize size) const {
    if (m_caption.isEmpty())
        return QSizeF(size);
    const QFontMetricsF metrics(font());
    const QRectF text = metrics.boundingRect(QRectF(0, 0, size.width() - 24, 1e6),
                                             Qt::TextWordWrap | Qt::AlignLeft, m_caption);
    return QSizeF(size.width(), size.height() + std::ceil(text.height()) + 12);
}

void PlotWidget::renderPicture(QPainter &painter, QSize size) const {
    const QSizeF whole = pictureSize(size);
    painter.fillRect(QRectF(QPointF(0, 0), whole), kBackground);
    render(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    if (m_caption.isEmpty())
        return;
    // The target and the parts, so that a picture on its own says what it is.
    painter.save();
    painter.setFont(font());
    painter.setPen(kAxisText);
    painter.drawText(
        QRectF(12, size.height() + 2, size.width() - 24, whole.height() - size.height()),
        Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, m_caption);
    painter.restore();
}

std::optional<QString> PlotWidget::exportPng(const QString &path, QSize size,
                                             qreal pixelRatio) const {
    const QSizeF whole = pictureSize(size);
    QImage image((whole * pixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(kBackground);
    {
        QPainter painter(&image);
        renderPicture(painter, size);
    }
    if (!image.save(path, "PNG"))
        return QStringLiteral("The picture cannot be written.");
    return std::nullopt;
}

std::optional<QString> PlotWidget::exportSvg(const QString &path, QSize size,
                                             const QString &title) const {
    const QSize whole = pictureSize(size).toSize();
    QSvgGenerator generator;
    generator.setFileName(path);
    generator.setSize(whole);
    generator.setViewBox(QRect(QPoint(0, 0), whole));
    generator.setTitle(title);
    generator.setDescription(m_caption.isEmpty() ? QStringLiteral("Frequency response")
                                                 : m_caption);
    QPainter painter;
    if (!painter.begin(&generator))
        return QStringLiteral("The drawing cannot be written.");
    renderPicture(painter, size);
    if (!painter.end())
        return QStringLiteral("The drawing cannot be written.");
    return std::nullopt;
}

QByteArray PlotWidget::csv() const {
    const bool density = m_scale == Scale::NoiseDensity;
    // A column of group delay while it is shown, where some curve has one.
    bool delays = false;
    if (m_delayShown)
        for (const PlotCurve &curve : m_curves)
            for (const PlotPoint &p : curve.points)
                delays = delays || std::isfinite(p.delay);
    const QByteArray delayHead = delays ? ",group_delay_s\n" : "\n";
    const QByteArray noDelay = delays ? ",\n" : "\n";
    QByteArray out = (density ? "curve,frequency_hz,density_v_per_sqrt_hz,phase_deg"
                              : "curve,frequency_hz,level_db,phase_deg") +
                     delayHead;
    // Names come from the program, but a comma or quote in one must not shift
    // the columns: quote as RFC 4180 does.
    const auto field = [](const QString &name) {
        QByteArray text = name.toUtf8();
        if (text.contains(',') || text.contains('"') || text.contains('\n'))
            text = '"' + text.replace("\"", "\"\"") + '"';
        return text;
    };
    const auto optional = [](double v) { return std::isfinite(v) ? exactNumber(v) : QByteArray(); };
    for (const PlotCurve &curve : m_curves)
        for (const PlotPoint &p : curve.points)
            out += field(curve.name) + ',' + exactNumber(p.frequency) + ',' +
                   exactNumber(density ? densityOf(p.level) : p.level) + ',' + optional(p.phase) +
                   (delays ? ',' + optional(p.delay) + '\n' : QByteArray("\n"));
    for (const PlotBand &band : m_bands)
        for (const bool high : {false, true}) {
            const QByteArray name =
                field(band.name + (high ? QStringLiteral(" high") : QStringLiteral(" low")));
            const auto &levels = high ? band.high : band.low;
            for (std::size_t i = 0; i < std::min(band.frequency.size(), levels.size()); ++i)
                out += name + ',' + exactNumber(band.frequency[i]) + ',' + exactNumber(levels[i]) +
                       ',' + noDelay;
        }
    return out;
}

std::optional<QString> PlotWidget::exportCsv(const QString &path) const {
    return designfile::writeBytes(path, csv());
}

} // namespace quillane
