#pragma once
// A frequency-response plot drawn with QPainter: level in dB (or a noise
// density on a log scale) over a log frequency axis with a decade grid, named
// curves, shaded bands between two limits, marked points, the values under the
// pointer (or the keyboard cursor) and, on demand, the phase or the group
// delay on a second axis. The wheel zooms, a drag pans, a double click fits
// the data again. One drawing routine serves the screen at any device pixel
// ratio, PNG and SVG, which carry a caption beneath; CSV holds the plotted
// data. The screen keeps what a choice, the pointer or the focus leave alone
// as a picture, drawn off the window's thread, and paints the rest over it.

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>
#include <limits>
#include <optional>
#include <vector>

class QFontMetricsF;
class QPainter;

namespace quillane {

class RecomputeJob;

struct PlotPoint {
    double frequency; // hertz
    double level;     // dB
    double phase;     // degrees; NaN where the curve has none
    double delay = std::numeric_limits<double>::quiet_NaN(); // group delay, seconds; NaN: none
    // Alike where every figure is, a NaN as a NaN.
    bool operator==(const PlotPoint &other) const;
};

struct PlotCurve {
    QString name;
    QColor color;
    std::vector<PlotPoint> points; // rising frequency
    Qt::PenStyle style = Qt::SolidLine;
    qreal width = 1.6;
    // In the legend and the readout; one of many alike (a bank's bands) is
    // drawn only, and a curve without points can stand in the legend for them.
    bool listed = true;
    bool operator==(const PlotCurve &) const = default;
};

// The area between two levels, e.g. a Monte Carlo 5-95% spread.
struct PlotBand {
    QString name;
    QColor color;                  // drawn translucent
    std::vector<double> frequency; // rising
    std::vector<double> low, high; // dB, one per frequency
    bool operator==(const PlotBand &) const = default;
};

struct PlotMarker {
    QString label; // "-3 dB"
    double frequency, level;
    QColor color;
};

class PlotWidget : public QWidget {
    Q_OBJECT
  public:
    explicit PlotWidget(QWidget *parent = nullptr);

    void setCurves(std::vector<PlotCurve> curves);
    void setBands(std::vector<PlotBand> bands);
    void setMarkers(std::vector<PlotMarker> markers);
    const std::vector<PlotCurve> &curves() const { return m_curves; }
    const std::vector<PlotBand> &bands() const { return m_bands; }
    const std::vector<PlotMarker> &markers() const { return m_markers; }

    // The phase of every curve that has one, on a second axis at the right.
    void setPhaseShown(bool shown);
    bool phaseShown() const { return m_phaseShown; }
    // The group delay there instead: one second axis, so showing either
    // hides the other.
    void setDelayShown(bool shown);
    bool delayShown() const { return m_delayShown; }

    // What the level axis shows: a level in dB, or a noise density on a log
    // scale, for which each point's level holds densityLevel() of it. The
    // reading, the axis and the data file then give the density; the phase
    // has no place beside it.
    enum class Scale { Decibel, NoiseDensity };
    void setScale(Scale scale);
    Scale scale() const { return m_scale; }
    // 20 log10 of a density (V / sqrt(Hz)) over 1 nV / sqrt(Hz), and back.
    static double densityLevel(double voltsPerRootHz);
    static double densityOf(double level);

    // For the readout and the marker labels; the axes need none.
    void setDecimalSeparator(char separator);

    // What is shown, in hertz and dB: the data's whole range unless zoomed.
    struct View {
        double fMin, fMax, dbMin, dbMax;
    };
    View view() const;
    bool isZoomed() const { return m_view.has_value(); }
    // Zooms by `factor` (below 1: in) about a point of the view, in
    // frequency, level or both; the data's range again with fit().
    void zoom(double factor, double atFrequency, double atLevel, bool frequency = true,
              bool level = true);
    void fit();

    // Curves drawn only (a bank's bands): the reading names the one nearest
    // the pointer (the loudest for the keyboard's cursor) as `prefix` and its
    // name, "Band 1k0 -0.5 dB"; none without a prefix.
    void setMemberPrefix(const QString &prefix);
    // The curve of this name drawn bolder, above the rest; none when empty.
    void setHighlighted(const QString &name);
    const QString &highlighted() const { return m_highlighted; }

    // Text beneath the plot in the exported pictures: what it shows.
    void setCaption(const QString &caption) { m_caption = caption; }
    const QString &caption() const { return m_caption; }

    // The frequency the readout is for: under the pointer, or moved with the
    // arrow keys; nothing when neither is on the plot.
    void setCursorFrequency(std::optional<double> frequency);
    std::optional<double> cursorFrequency() const { return m_cursor; }
    // "1.23 kHz: Target -0.5 dB, Chosen -0.61 dB"; empty without a cursor.
    // The plot draws the cursor line; the owner shows this text beside it.
    QString readout() const;

    // Where the labels of the markers and the legend stand when the plot is
    // drawn into `rect`, one box per marker in their order (an empty one for
    // a label left out, with no room clear of the others).
    std::vector<QRectF> markerLabelBoxes(const QRectF &rect) const;
    // The centres of the markers' points there, in their order.
    std::vector<QPointF> markerPoints(const QRectF &rect) const;
    QRectF legendBox(const QRectF &rect) const;

    // The whole plot into `rect` of any painter (widget, image, SVG); the
    // cursor and the focus frame only on the screen.
    void render(QPainter &painter, const QRectF &rect, bool onScreen = false) const;
    // Files: each returns why it failed, or nothing.
    std::optional<QString> exportPng(const QString &path, QSize size, qreal pixelRatio = 2) const;
    std::optional<QString> exportSvg(const QString &path, QSize size, const QString &title) const;
    std::optional<QString> exportCsv(const QString &path) const;
    // One row per plotted point: curve,frequency_hz,level_db,phase_deg (and
    // group_delay_s while the delay is shown); a band
    // as two curves "<name> low" and "<name> high". Always "." and SI units.
    QByteArray csv() const;

    // The picture beneath the chosen curve, the markers, the cursor and the
    // legend is being drawn off the window's thread; the screen shows the
    // last one until it comes.
    bool isDrawing() const;

    QSize sizeHint() const override { return {640, 380}; }
    QSize minimumSizeHint() const override;

  signals:
    void readoutChanged(const QString &readout);
    void phaseShownChanged(bool shown);
    void delayShownChanged(bool shown);

  protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

  private:
    struct Frame;
    Frame frame(const QRectF &rect) const;
    Frame fitted(const QRectF &rect) const;
    std::vector<QRectF> markerLabels(const Frame &frame, const QFontMetricsF &metrics) const;
    // Where the legend stands; empty when it has no entries.
    QRectF legendBox(const Frame &frame, const QFontMetricsF &metrics) const;
    // What the picture beneath is drawn from has changed, and a new one is
    // drawn off the window's thread; or only what is drawn over it.
    void dataChanged();
    void overChanged();
    void repaintSoon();
    // A level as the reading gives it: "-0.5 dB", "12.3 nV/sqrt(Hz)".
    QString levelText(double level) const;
    void setView(View view);
    // The picture of the exports: the plot in `size`, the caption beneath.
    QSizeF pictureSize(QSize size) const;
    void renderPicture(QPainter &painter, QSize size) const;

    // The plot in two layers, painted one over the other by render() and by
    // the screen's paint alike. Beneath: the grid, the axes, the bands and
    // every curve at its own width; all that choosing a curve, the pointer
    // or the focus leaves as it is. It reads nothing of the widget, so that
    // it can be drawn on another thread. Over it: the chosen curve bolder,
    // the markers, the cursor, the legend and the focus frame.
    static void drawBeneath(QPainter &painter, const QRectF &rect, const Frame &frame,
                            const QFont &font, const std::vector<PlotCurve> &curves,
                            const std::vector<PlotBand> &bands);
    static void drawCurve(QPainter &painter, const Frame &frame, const PlotCurve &curve, bool phase,
                          bool bold);
    void drawOver(QPainter &painter, const QRectF &rect, const Frame &frame, bool onScreen) const;
    // The screen's picture beneath, kept until what it is drawn from, the
    // size, the pixel ratio or the resolution change.
    struct Scene;
    struct Picture {
        QImage image;
        quint64 generation = 0;
    };
    Scene scene(qreal ratio, QImage::Format format) const;
    static QSize pixelSize(QSizeF size, qreal ratio);
    static Picture drawPicture(const Scene &scene);
    bool pictureFits(qreal ratio, QImage::Format format) const;
    void drawPictureLater();

    std::vector<PlotCurve> m_curves;
    std::vector<PlotBand> m_bands;
    std::vector<PlotMarker> m_markers;
    bool m_phaseShown = false, m_delayShown = false;
    Scale m_scale = Scale::Decibel;
    char m_separator = '.';
    std::optional<double> m_cursor;
    std::optional<View> m_view;
    // The data's frequency range the zoom was made in; new data over
    // another range is fitted again.
    std::pair<double, double> m_zoomedData{0, 0};
    std::optional<QPointF> m_dragFrom;
    View m_dragView{};
    QString m_caption;
    QString m_memberPrefix, m_highlighted;
    std::optional<double> m_pointerLevel; // dB under the mouse, for the nearest member
    RecomputeJob *m_drawing;
    Picture m_picture;
    quint64 m_generation = 1; // of what the picture beneath is drawn from
};

} // namespace quillane
