// The response plot on its own, as both design windows use it: its data file,
// its pictures at any pixel ratio, and a plot with nothing to show.

#include "designwindows/plotwidget.h"

#include <QImage>
#include <QTemporaryDir>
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

  private slots:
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
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        QStringList texts;
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::Characters)
                texts << xml.text().toString().trimmed();
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        for (const char *label : {"100", "1k", "10k", "Frequency (Hz)", "Sum", "-3 dB"})
            QVERIFY2(texts.contains(QLatin1String(label)), label);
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
