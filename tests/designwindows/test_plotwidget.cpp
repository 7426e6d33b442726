// The response plot on its own, as both design windows use it: its data file,
// its pictures at any pixel ratio, and a plot with nothing to show.

#include "designwindows/numbertext.h"
#include "designwindows/plotwidget.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QXmlStreamReader>
#include <QtTest>
#include <cmath>

using quillane::PlotBand;
using quillane::PlotCurve;
using quillane::PlotPoint;
using quillane::PlotWidget;

namespace {

// A second-order bandpass at 1 kHz, Q 2, evaluated on its own.
std::vector<PlotPoint> bandpass(double gain) {
    std::vector<PlotPoint> points;
    for (int i = 0; i <= 100; ++i) {
        const double f = 100 * std::pow(100.0, i / 100.0);
        const double x = f / 1000 - 1000 / f;
        const double magnitude = gain / std::sqrt(1 + 4 * x * x);
        points.push_back({f, 20 * std::log10(magnitude), -std::atan(2 * x) * 180 / M_PI});
    }
    return points;
}

// RFC 4180 fields of one line: commas inside quotes, doubled quotes.
QStringList fields(const QString &line) {
    QStringList out{QString()};
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted && c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
            out.last() += c;
            ++i;
        } else if (c == u'"') {
            quoted = !quoted;
        } else if (c == u',' && !quoted) {
            out << QString();
        } else {
            out.last() += c;
        }
    }
    return out;
}

// A bank of 30 bands alike, drawn only, a legend's stand-in for them and
// their sum, as the Filter Bank plots it.
std::vector<PlotCurve> bankCurves(int bands = 30) {
    std::vector<PlotCurve> curves;
    std::vector<PlotPoint> sum;
    for (int b = 0; b < bands; ++b) {
        PlotCurve band{QStringLiteral("%1").arg(b), QColor::fromHsv(b * 12, 200, 180), {}};
        band.listed = false;
        band.width = 1.2;
        const double f0 = 25 * std::pow(2.0, b / 3.0);
        for (int i = 0; i <= 400; ++i) {
            const double f = 10 * std::pow(4000.0, i / 400.0);
            const double x = 4.3 * (f / f0 - f0 / f);
            band.points.push_back({f, -10 * std::log10(1 + x * x), -std::atan(x) * 180 / M_PI});
        }
        curves.push_back(std::move(band));
    }
    curves.push_back({QStringLiteral("Bands"), Qt::darkCyan, {}});
    for (int i = 0; i <= 400; ++i)
        sum.push_back({10 * std::pow(4000.0, i / 400.0), 1.5 * std::sin(i / 9.0), NAN});
    curves.push_back({QStringLiteral("Sum"), Qt::black, sum, Qt::DashLine});
    return curves;
}

// Where two pictures differ, "" when they do not; the screen's lacks alpha.
QString difference(const QImage &a, const QImage &b) {
    if (a.size() != b.size())
        return QStringLiteral("sizes %1x%2 and %3x%4")
            .arg(a.width())
            .arg(a.height())
            .arg(b.width())
            .arg(b.height());
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    QPoint first;
    for (int row = 0; row < x.height(); ++row)
        for (int column = 0; column < x.width(); ++column)
            if ((x.pixel(column, row) & 0xFFFFFF) != (y.pixel(column, row) & 0xFFFFFF) &&
                count++ == 0)
                first = {column, row};
    if (count == 0)
        return {};
    return QStringLiteral("%1 pixels, the first at %2,%3").arg(count).arg(first.x()).arg(first.y());
}

int inkedPixels(const QImage &image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y).lightness() < 128;
    return count;
}

} // namespace

class TestPlotWidget : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // The texts an SVG file draws; `error` tells when it is no XML.
    static QStringList svgTexts(const QString &path, QString *error = nullptr) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QXmlStreamReader xml(&file);
        QStringList texts;
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::Characters)
                texts << xml.text().toString().trimmed();
        if (error)
            *error = xml.hasError() ? xml.errorString() : QString();
        return texts;
    }

    static void fill(PlotWidget &plot) {
        plot.setCurves({{QStringLiteral("Band 1, \"low\""), Qt::blue, bandpass(1)},
                        {QStringLiteral("Sum"), Qt::red, bandpass(2)}});
        std::vector<double> f, low, high;
        for (const PlotPoint &p : bandpass(1)) {
            f.push_back(p.frequency);
            low.push_back(p.level - 1);
            high.push_back(p.level + 1);
        }
        plot.setBands({{QStringLiteral("Spread"), Qt::gray, f, low, high}});
        plot.setMarkers({{QStringLiteral("-3 dB"), 780, -3, Qt::black}});
    }

    // An image of the plot's size at `ratio`, filled with what the plot must
    // paint over.
    static QImage blank(const PlotWidget &plot, qreal ratio,
                        QImage::Format format = QImage::Format_ARGB32_Premultiplied) {
        QImage image(
            QSize(int(std::ceil(plot.width() * ratio)), int(std::ceil(plot.height() * ratio))),
            format);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::black);
        return image;
    }

    // The plot as the screen shows it, its picture beneath and the rest over
    // it...
    static QImage painted(PlotWidget &plot, qreal ratio) {
        QImage image = blank(plot, ratio);
        static_cast<QWidget &>(plot).render(&image, {}, {}, QWidget::DrawChildren);
        return image;
    }

    // ...and as an export draws it, all at once.
    static QImage drawn(const PlotWidget &plot, qreal ratio,
                        QImage::Format format = QImage::Format_ARGB32_Premultiplied) {
        QImage image = blank(plot, ratio, format);
        QPainter painter(&image);
        plot.render(painter, QRectF(plot.rect()), true);
        return image;
    }

    // A design (target, two curves, the spread, half-power markers) or a
    // bank with a band chosen; both with the phase and the reading.
    static void fillScene(PlotWidget &plot, const QString &scene) {
        if (scene == u"design") {
            fill(plot);
            std::vector<PlotPoint> target = bandpass(1.2);
            plot.setCurves({{QStringLiteral("Target"), Qt::gray, target, Qt::DashLine, 1.4},
                            {QStringLiteral("Chosen"), Qt::blue, bandpass(1), Qt::SolidLine, 1.8},
                            {QStringLiteral("With op-amp"), Qt::red, bandpass(0.9)}});
        } else {
            plot.setCurves(bankCurves());
            plot.setMemberPrefix(QStringLiteral("Band "));
            plot.setHighlighted(QStringLiteral("12"));
        }
        plot.setPhaseShown(true);
        plot.setCursorFrequency(1300);
    }

  private slots:
    void paintedAsDrawn_data() {
        QTest::addColumn<QString>("scene");
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("design, ratio 1") << QStringLiteral("design") << qreal(1);
        QTest::newRow("design, ratio 2") << QStringLiteral("design") << qreal(2);
        QTest::newRow("bank, ratio 1") << QStringLiteral("bank") << qreal(1);
        QTest::newRow("bank, ratio 2") << QStringLiteral("bank") << qreal(2);
    }

    // What the screen paints from its kept picture is, pixel for pixel, what
    // an export draws whole: as first drawn, and again from the picture kept,
    // with another band chosen over it.
    void paintedAsDrawn() {
        QFETCH(QString, scene);
        QFETCH(qreal, ratio);
        PlotWidget plot;
        plot.resize(640, 380);
        fillScene(plot, scene);
        QCOMPARE(difference(painted(plot, ratio), drawn(plot, ratio)), QString());
        QCOMPARE(difference(painted(plot, ratio), drawn(plot, ratio)), QString());
        plot.setHighlighted(scene == u"bank" ? QStringLiteral("3") : QStringLiteral("Chosen"));
        plot.setCursorFrequency(std::nullopt);
        QCOMPARE(difference(painted(plot, ratio), drawn(plot, ratio)), QString());
    }

    void pictureDrawnAgain_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<qreal>("ratio"); // painted at after the change
        for (const char *change :
             {"curves", "bands", "size", "zoom", "pan", "fit", "font", "phase", "density", "none"})
            QTest::newRow(change) << QString::fromLatin1(change) << qreal(1);
        QTest::newRow("pixel ratio") << QStringLiteral("none") << qreal(2);
    }

    // The kept picture goes when what it shows changes: the data, the size,
    // the view, the font, the phase axis, the level's scale or the pixel ratio.
    void pictureDrawnAgain() {
        QFETCH(QString, change);
        QFETCH(qreal, ratio);
        PlotWidget plot;
        plot.resize(640, 380);
        fillScene(plot, QStringLiteral("design"));
        plot.setPhaseShown(false);
        if (change == u"fit")
            plot.zoom(0.5, 1000, -10);
        const QImage before = painted(plot, 1);
        if (change == u"curves") {
            std::vector<PlotCurve> curves = plot.curves();
            curves[1].points[50].level += 6; // one point of one curve
            plot.setCurves(std::move(curves));
        } else if (change == u"bands")
            plot.setBands({});
        else if (change == u"size")
            plot.resize(600, 380);
        else if (change == u"zoom")
            plot.zoom(0.5, 1000, -10);
        else if (change == u"pan")
            for (const auto &[type, at] : {std::pair{QEvent::MouseButtonPress, QPoint(300, 150)},
                                           {QEvent::MouseMove, QPoint(340, 170)},
                                           {QEvent::MouseButtonRelease, QPoint(340, 170)}}) {
                QMouseEvent event(type, at, plot.mapToGlobal(at), Qt::LeftButton,
                                  type == QEvent::MouseButtonRelease ? Qt::NoButton
                                                                     : Qt::LeftButton,
                                  Qt::NoModifier);
                QApplication::sendEvent(&plot, &event);
            }
        else if (change == u"fit")
            plot.fit();
        else if (change == u"font")
            plot.setFont(QFont(plot.font().family(), plot.font().pointSize() + 3));
        else if (change == u"phase")
            plot.setPhaseShown(true);
        else if (change == u"density")
            plot.setScale(PlotWidget::Scale::NoiseDensity);
        const QImage after = drawn(plot, ratio);
        QCOMPARE(difference(painted(plot, ratio), after), QString());
        // The change shows.
        QCOMPARE(difference(before, after).isEmpty(), change == u"none" && ratio == 1);
    }

    // On the screen: the picture of a new bank is drawn off the window's
    // thread and shown when it comes; choosing a band keeps it, and the
    // screen shows the choice over it.
    void screenShowsTheChoice() {
        PlotWidget plot;
        plot.resize(640, 380);
        plot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plot));
        const qreal ratio = plot.devicePixelRatioF();
        const auto screen = [&plot] { return plot.screen()->grabWindow(plot.winId()).toImage(); };
        plot.setCurves(bankCurves());
        QTRY_VERIFY(!plot.isDrawing());
        plot.setCurves(bankCurves(29));
        QVERIFY(plot.isDrawing());
        QTRY_VERIFY(!plot.isDrawing());
        QTRY_COMPARE(difference(screen(), drawn(plot, ratio, QImage::Format_RGB32)), QString());

        plot.setCurves(bankCurves(29));
        plot.setHighlighted(QStringLiteral("12"));
        QVERIFY(!plot.isDrawing());
        QTRY_COMPARE(difference(screen(), drawn(plot, ratio, QImage::Format_RGB32)), QString());
    }

    // Every plotted point is a row; names that hold commas or quotes keep
    // their columns; the band comes as its two limits.
    void csvHoldsThePlottedData() {
        PlotWidget plot;
        fill(plot);
        const QStringList lines = QString::fromUtf8(plot.csv()).trimmed().split(u'\n');
        QCOMPARE(lines.front(), QStringLiteral("curve,frequency_hz,level_db,phase_deg"));
        QMap<QString, int> rows;
        for (const QString &line : lines.mid(1)) {
            const QStringList cells = fields(line);
            QCOMPARE(cells.size(), 4);
            bool ok = false;
            const double f = cells[1].toDouble(&ok);
            QVERIFY(ok && f >= 100 && f <= 10000);
            cells[2].toDouble(&ok);
            QVERIFY(ok);
            ++rows[cells[0]];
        }
        const int points = int(bandpass(1).size());
        QCOMPARE(rows.value(QStringLiteral("Band 1, \"low\"")), points);
        QCOMPARE(rows.value(QStringLiteral("Sum")), points);
        QCOMPARE(rows.value(QStringLiteral("Spread low")), points);
        QCOMPARE(rows.value(QStringLiteral("Spread high")), points);
        QCOMPARE(rows.size(), 4);
        // Exact: the text reads back to the very double plotted.
        QCOMPARE(fields(lines[1])[2].toDouble(), bandpass(1).front().level);
    }

    void pictureAtPixelRatio_data() {
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("1") << qreal(1);
        QTest::newRow("1.5") << qreal(1.5);
        QTest::newRow("2") << qreal(2);
        QTest::newRow("3") << qreal(3);
    }

    // The same drawing at every pixel ratio: the image has the ratio's pixels,
    // and the ink grows with its square, not blurred nor lost.
    void pictureAtPixelRatio() {
        QFETCH(qreal, ratio);
        QVERIFY(m_dir.isValid());
        PlotWidget plot;
        fill(plot);
        plot.setPhaseShown(true);
        const QString path = m_dir.filePath(QStringLiteral("plot.png"));
        QCOMPARE(plot.exportPng(path, QSize(400, 250), 1), std::nullopt);
        const int base = inkedPixels(QImage(path));
        QCOMPARE(plot.exportPng(path, QSize(400, 250), ratio), std::nullopt);
        const QImage image(path);
        QCOMPARE(image.size(), QSize(qRound(400 * ratio), qRound(250 * ratio)));
        const double growth = double(inkedPixels(image)) / base;
        QVERIFY2(growth > 0.6 * ratio * ratio && growth < 1.6 * ratio * ratio,
                 qPrintable(QString::number(growth)));
    }

    void svgIsXml() {
        PlotWidget plot;
        fill(plot);
        const QString path = m_dir.filePath(QStringLiteral("plot.svg"));
        QCOMPARE(plot.exportSvg(path, QSize(500, 300), QStringLiteral("Test")), std::nullopt);
        QString error;
        const QStringList texts = svgTexts(path, &error);
        QCOMPARE(error, QString());
        for (const char *label : {"100", "1k", "10k", "Frequency (Hz)", "Sum", "-3 dB"})
            QVERIFY2(texts.contains(QLatin1String(label)), label);
    }

    // The wheel zooms about the pointer (Shift the frequency alone, Ctrl the
    // level), a drag moves the data with the pointer, a double click and 0
    // fit again; new data over the same range keeps the zoom, over another
    // fits it.
    void zoomPanFit() {
        PlotWidget plot;
        fill(plot);
        plot.resize(500, 300);
        plot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plot));
        const PlotWidget::View fitted = plot.view();
        const auto decades = [](const PlotWidget::View &v) {
            return std::log10(v.fMax) - std::log10(v.fMin);
        };
        const auto wheel = [&plot](QPoint at, int delta, Qt::KeyboardModifiers modifiers = {}) {
            QWheelEvent event(at, plot.mapToGlobal(at), {}, {0, delta}, Qt::NoButton, modifiers,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(&plot, &event);
        };
        // Mouse events straight to the plot: what the X server does with a
        // moved pointer comes too late to rely on.
        const auto mouse = [&plot](QEvent::Type type, QPoint at, Qt::MouseButtons buttons = {}) {
            const Qt::MouseButton button =
                type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent event(type, at, plot.mapToGlobal(at), button, buttons, Qt::NoModifier);
            QApplication::sendEvent(&plot, &event);
        };
        const QPoint at(300, 120);
        mouse(QEvent::MouseMove, at);
        const double under = *plot.cursorFrequency();
        wheel(at, 120);
        QVERIFY(plot.isZoomed());
        QCOMPARE(decades(plot.view()), decades(fitted) * 0.8);
        QCOMPARE(plot.view().dbMax - plot.view().dbMin, (fitted.dbMax - fitted.dbMin) * 0.8);
        mouse(QEvent::MouseMove, at);
        QVERIFY(std::abs(*plot.cursorFrequency() / under - 1) < 1e-9);

        const PlotWidget::View once = plot.view();
        wheel(at, -120, Qt::ShiftModifier);
        QCOMPARE(plot.view().dbMax - plot.view().dbMin, once.dbMax - once.dbMin);
        QVERIFY(std::abs(decades(plot.view()) - decades(fitted)) < 1e-9);
        wheel(at, 240, Qt::ControlModifier);
        QVERIFY(std::abs(decades(plot.view()) - decades(fitted)) < 1e-9);
        QVERIFY(plot.view().dbMax - plot.view().dbMin < (once.dbMax - once.dbMin) * 0.7);

        // A drag of 100 pixels to the right: what was under the pointer is
        // under it again where the drag ends.
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
        mouse(QEvent::MouseMove, at + QPoint(100, 30), Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, at + QPoint(100, 30));
        QVERIFY(std::abs(*plot.cursorFrequency() / under - 1) < 1e-9);

        plot.setCurves(std::vector<PlotCurve>(plot.curves())); // the same range
        QVERIFY(plot.isZoomed());
        mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton);
        QVERIFY(!plot.isZoomed());
        QCOMPARE(plot.view().fMin, fitted.fMin);
        QCOMPARE(plot.view().dbMax, fitted.dbMax);

        // From the keyboard: + and - about the reading, 0 fits.
        QTest::keyClick(&plot, Qt::Key_Plus);
        QTest::keyClick(&plot, Qt::Key_Plus);
        QVERIFY(std::abs(decades(plot.view()) - decades(fitted) * 0.64) < 1e-9);
        QCOMPARE(plot.view().dbMin, fitted.dbMin);
        QTest::keyClick(&plot, Qt::Key_0);
        QVERIFY(!plot.isZoomed());

        wheel(at, 120);
        std::vector<PlotCurve> moved = plot.curves();
        for (PlotCurve &curve : moved)
            for (PlotPoint &p : curve.points)
                p.frequency *= 10;
        plot.setCurves(std::move(moved));
        QVERIFY(!plot.isZoomed());
    }

    // Zoomed in within a decade, the frequency axis is labelled in even
    // steps with the digits they need.
    void zoomedAxisLabels() {
        PlotWidget plot;
        fill(plot);
        plot.resize(500, 300);
        plot.zoom(0.05, 1000, -10);
        const QString path = m_dir.filePath(QStringLiteral("zoomed.svg"));
        QCOMPARE(plot.exportSvg(path, plot.size(), QStringLiteral("Test")), std::nullopt);
        const QStringList texts = svgTexts(path);
        for (const char *label : {"950", "1k", "1.05k"})
            QVERIFY2(texts.contains(QLatin1String(label)), qPrintable(texts.join(u' ')));
        QVERIFY(!texts.contains(QStringLiteral("100")));
    }

    // The caption goes beneath the plot in both pictures, whole, and into
    // the SVG's description; without one the picture is the plot's size.
    void caption() {
        PlotWidget plot;
        fill(plot);
        const QString caption = QStringLiteral(
            "Target: f0 1 kHz, gain 1, Q 4. Parts: C1 = C2 10 nF, R1 63k4, R2 2k05, R3 127k, "
            "from E24 resistors 1k to 1M, E6 capacitors 100p to 1u, ideal op-amp.");
        plot.setCaption(caption);
        const QString png = m_dir.filePath(QStringLiteral("caption.png"));
        QCOMPARE(plot.exportPng(png, QSize(400, 250), 1), std::nullopt);
        const QImage image(png);
        QCOMPARE(image.width(), 400);
        // Three lines or so at this width, every one of them inked.
        const int extra = image.height() - 250;
        QVERIFY2(extra > 2 * plot.fontMetrics().height(), qPrintable(QString::number(extra)));
        QVERIFY(inkedPixels(image.copy(0, 250, 400, extra)) > 200);
        const QString svg = m_dir.filePath(QStringLiteral("caption.svg"));
        QCOMPARE(plot.exportSvg(svg, QSize(400, 250), QStringLiteral("Test")), std::nullopt);
        QFile file(svg);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        QString description;
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"desc")
                description = xml.readElementText();
        QCOMPARE(description, caption);
        QVERIFY(svgTexts(svg).join(u' ').contains(QStringLiteral("R1 63k4")));

        plot.setCurves({});
        QCOMPARE(plot.caption(), QString());
    }

    void axisLabels_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("minor"); // the 2 and 5 multiples labelled too
        QTest::newRow("wide") << QSize(900, 380) << true;
        QTest::newRow("narrow") << QSize(300, 200) << false;
    }

    // A bank's sweep, 12.5 Hz to 80 kHz: the 2 and 5 multiples of every
    // decade are labelled where there is room for them, and only there.
    void axisLabels() {
        QFETCH(QSize, size);
        QFETCH(bool, minor);
        std::vector<PlotPoint> points;
        for (int i = 0; i <= 200; ++i)
            points.push_back({12.5 * std::pow(6400.0, i / 200.0), -3.0 * (i % 7), NAN});
        PlotWidget plot;
        plot.setCurves({{QStringLiteral("Sum"), Qt::red, points}});
        const QString path = m_dir.filePath(QStringLiteral("bank.svg"));
        QCOMPARE(plot.exportSvg(path, size, QStringLiteral("Test")), std::nullopt);
        const QStringList texts = svgTexts(path);
        for (const char *label : {"100", "1k", "10k"})
            QVERIFY2(texts.contains(QLatin1String(label)), label);
        for (const char *label : {"20", "50", "200", "500", "2k", "5k", "20k", "50k"})
            QVERIFY2(texts.contains(QLatin1String(label)) == minor, label);
    }

    void markerLabels_data() {
        QTest::addColumn<QList<double>>("frequencies");
        QTest::addColumn<double>("level");
        QTest::addColumn<QSize>("size");
        const QSize wide(700, 380);
        // The plot of the Design Assistant at scale 2 on a 1280x800 screen.
        const QSize small(347, 205);
        // The half-power points of 100 kHz at Q 20 with a slow op-amp, both
        // left of the middle of the axis.
        QTest::newRow("close pair left of the middle")
            << QList<double>{95e3, 99.8e3} << -3.0 << wide;
        QTest::newRow("close pair across the middle")
            << QList<double>{97.5e3, 102.5e3} << -3.0 << wide;
        QTest::newRow("close pair at the left edge")
            << QList<double>{10.2e3, 10.5e3} << -3.0 << wide;
        QTest::newRow("close pair at the right edge")
            << QList<double>{950e3, 990e3} << -3.0 << wide;
        QTest::newRow("three") << QList<double>{99e3, 100e3, 101e3} << -3.0 << wide;
        QTest::newRow("one") << QList<double>{30e3} << -3.0 << wide;
        // A peak at the top right, its labels where the legend stands.
        QTest::newRow("one under the legend") << QList<double>{700e3} << 6.0 << wide;
        QTest::newRow("pair under the legend") << QList<double>{600e3, 750e3} << 6.0 << wide;
        // The edges of third-octave and octave bands at 100 kHz in a small
        // plot, where a label beside its point would meet the legend.
        QTest::newRow("third octave, small") << QList<double>{89.1e3, 112.2e3} << -3.0 << small;
        QTest::newRow("octave, small") << QList<double>{70.7e3, 141.4e3} << -3.0 << small;
        QTest::newRow("third octave near the top, small")
            << QList<double>{89.1e3, 112.2e3} << 3.0 << small;
        QTest::newRow("pair under the legend, small")
            << QList<double>{600e3, 750e3} << 6.0 << small;
    }

    // Marker labels never cover one another, the legend or a marker's point,
    // and stay in the plot.
    void markerLabels() {
        QFETCH(QList<double>, frequencies);
        QFETCH(double, level);
        QFETCH(QSize, size);
        std::vector<PlotPoint> points;
        for (int i = 0; i <= 200; ++i)
            points.push_back({10e3 * std::pow(100.0, i / 200.0), -20.0 * (i % 3), NAN});
        PlotWidget plot;
        plot.setCurves({{QStringLiteral("Chosen"), Qt::blue, points}});
        std::vector<quillane::PlotMarker> markers;
        for (const double f : frequencies)
            markers.push_back({quillane::frequencyText(f, '.'), f, level, Qt::black});
        plot.setMarkers(markers);
        const QRectF rect(QPointF(0, 0), size);
        const std::vector<QRectF> boxes = plot.markerLabelBoxes(rect);
        const QRectF legend = plot.legendBox(rect);
        QVERIFY(!legend.isEmpty());
        QCOMPARE(boxes.size(), markers.size());
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            QVERIFY2(rect.contains(boxes[i]), qPrintable(markers[i].label));
            QVERIFY2(!boxes[i].intersects(legend),
                     qPrintable(markers[i].label + QStringLiteral(" covers the legend")));
            for (std::size_t j = 0; j < i; ++j)
                QVERIFY2(
                    !boxes[i].intersects(boxes[j]),
                    qPrintable(markers[i].label + QStringLiteral(" covers ") + markers[j].label));
            // Each point is drawn as a circle of radius 4 about its place.
            const std::vector<QPointF> points = plot.markerPoints(rect);
            for (std::size_t j = 0; j < points.size(); ++j)
                QVERIFY2(!boxes[i].intersects(QRectF(points[j] - QPointF(4, 4), QSizeF(8, 8))),
                         qPrintable(markers[i].label + QStringLiteral(" covers the point of ") +
                                    markers[j].label));
        }
    }

    // Nothing to plot: an empty frame, no reading, no data rows.
    void emptyPlot() {
        PlotWidget plot;
        plot.resize(300, 200);
        plot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plot));
        QTest::keyClick(&plot, Qt::Key_Home);
        QTest::mouseMove(&plot, QPoint(150, 100));
        QVERIFY(!plot.cursorFrequency());
        QCOMPARE(plot.readout(), QString());
        QCOMPARE(plot.csv(), QByteArray("curve,frequency_hz,level_db,phase_deg\n"));
        QVERIFY(!plot.grab().isNull());
    }
};

QTEST_MAIN(TestPlotWidget)
#include "test_plotwidget.moc"
