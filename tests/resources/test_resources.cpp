// Reads the schematic and the icon back through their resource paths and checks
// the pixels the main window depends on: sizes, colours, where each part of the
// circuit is drawn and that the logo keeps within its box.

#include "resources/appicon.h"
#include "resources/schematicshapes.h"
#include "tests/resources/schematiccheck.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QRect>
#include <QSet>
#include <QtTest>

namespace {

const QString schematicPath = QStringLiteral(":/resources/schematic.pbm");
const QString iconPath = QStringLiteral(":/resources/icon.xpm");

bool isBlack(const QImage &img, int x, int y) {
    return img.pixelColor(x, y) == QColor(Qt::black);
}

QRect blackBounds(const QImage &img) {
    QRect box;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            if (isBlack(img, x, y))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

} // namespace

class TestResources : public QObject {
    Q_OBJECT
    QImage m_schematic;
    QImage m_icon;

  private slots:
    void initTestCase();
    void schematicFormat();
    void schematicBounds();
    void schematicPoints_data();
    void schematicPoints();
    void filledDots_data();
    void filledDots();
    void capacitorPlates_data();
    void capacitorPlates();
    void resistors_data();
    void resistors();
    void texts_data();
    void texts();
    void iconFormat();
    void iconLogoPlace();
    void iconOutlineEnclosesInitials();
    void helpersServeTheResources();
    void iconSharpAtEveryRatio_data();
    void iconSharpAtEveryRatio();
    void shapesDrawTheBitmap();
    void shapesDrawSharp_data();
    void shapesDrawSharp();
};

void TestResources::initTestCase() {
    // Nothing has touched the library's functions yet: the resource data must
    // be linked in on its own.
    QVERIFY(QFile::exists(schematicPath));
    QVERIFY(QFile::exists(iconPath));
    QImageReader schematic(schematicPath);
    QCOMPARE(schematic.format(), QByteArray("pbm"));
    m_schematic = schematic.read();
    QVERIFY2(!m_schematic.isNull(), qPrintable(schematic.errorString()));
    QImageReader icon(iconPath);
    QCOMPARE(icon.format(), QByteArray("xpm"));
    m_icon = icon.read();
    QVERIFY2(!m_icon.isNull(), qPrintable(icon.errorString()));
}

void TestResources::schematicFormat() {
    QCOMPARE(m_schematic.size(), QSize(214, 138));
    QCOMPARE(m_schematic.depth(), 1);
    for (int y = 0; y < m_schematic.height(); ++y) {
        for (int x = 0; x < m_schematic.width(); ++x) {
            const QColor c = m_schematic.pixelColor(x, y);
            if (c != QColor(Qt::black) && c != QColor(Qt::white))
                QFAIL(qPrintable(QStringLiteral("(%1, %2) is %3").arg(x).arg(y).arg(c.name())));
        }
    }
}

void TestResources::schematicBounds() {
    QCOMPARE(blackBounds(m_schematic), QRect(QPoint(10, 6), QPoint(208, 127)));
}

// Single pixels that tell whether a part or wire is where it belongs, and that
// wires stop at the parts instead of running through them.
void TestResources::schematicPoints_data() {
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<bool>("black");

    struct Row {
        const char *name;
        int x, y;
        bool black;
    };
    const Row rows[] = {
        {"IN oval centre", 14, 80, true},
        {"IN oval left", 11, 80, true},
        {"IN oval right", 17, 80, true},
        {"IN oval top", 14, 78, true},
        {"IN oval bottom", 14, 82, true},
        {"IN oval corner cut", 11, 78, false},
        {"left of IN oval", 10, 80, false},
        {"above IN oval", 14, 77, false},
        {"below IN oval", 14, 83, false},
        {"OUT oval centre", 198, 88, true},
        {"OUT oval left", 195, 88, true},
        {"OUT oval right", 201, 88, true},
        {"OUT oval top", 198, 86, true},
        {"OUT oval bottom", 198, 90, true},
        {"OUT oval corner cut", 201, 90, false},
        {"right of OUT oval", 202, 88, false},
        {"above OUT oval", 198, 85, false},
        {"below OUT oval", 198, 91, false},

        {"amp left side top", 129, 73, true},
        {"amp left side middle", 129, 88, true},
        {"amp left side bottom", 129, 103, true},
        {"above amp left side", 129, 72, false},
        {"below amp left side", 129, 104, false},
        {"amp tip", 159, 88, true},
        {"above amp tip", 159, 87, false},
        {"below amp tip", 159, 89, false},
        {"amp upper side midway", 143, 80, true},
        {"amp lower side midway", 143, 96, true},
        {"amp inside is empty", 145, 88, false},
        {"minus left", 132, 80, true},
        {"minus right", 136, 80, true},
        {"minus is one row", 134, 79, false},
        {"before minus", 131, 80, false},
        {"plus centre", 134, 95, true},
        {"plus left", 132, 95, true},
        {"plus right", 136, 95, true},
        {"plus top", 134, 93, true},
        {"plus bottom", 134, 97, true},
        {"plus has no corners", 133, 94, false},
        {"left of plus", 131, 95, false},
        {"right of plus", 137, 95, false},
        {"above plus", 134, 92, false},
        {"below plus", 134, 98, false},

        {"ground left bar start", 51, 126, true},
        {"ground left bar end", 73, 127, true},
        {"before ground left bar", 50, 126, false},
        {"after ground left bar", 74, 127, false},
        {"ground right bar start", 99, 127, true},
        {"ground right bar end", 121, 126, true},
        {"before ground right bar", 98, 127, false},
        {"after ground right bar", 122, 126, false},
        {"ground bars are apart", 86, 126, false},
        {"above ground left bar", 55, 125, false},

        {"wire IN to R1", 25, 80, true},
        {"wire R1 to A", 53, 80, true},
        {"wire A to lower C", 75, 80, true},
        {"wire lower C to B", 100, 80, true},
        {"wire B to inverting input", 120, 80, true},
        {"wire into inverting input", 128, 80, true},
        {"wire A up", 62, 50, true},
        {"corner A up to y 25", 62, 25, true},
        {"no overshoot left of corner", 61, 25, false},
        {"no overshoot above corner", 62, 24, false},
        {"wire to upper C", 75, 25, true},
        {"wire upper C to rail", 130, 25, true},
        {"rail top corner", 178, 25, true},
        {"no overshoot right of rail", 179, 25, false},
        {"no overshoot above rail", 178, 24, false},
        {"rail upper", 178, 30, true},
        {"rail between junctions", 178, 60, true},
        {"rail ends at output junction", 178, 91, false},
        {"wire A down to R2", 62, 90, true},
        {"wire R2 to ground", 62, 118, true},
        {"wire B up", 110, 60, true},
        {"corner B up to y 44", 110, 44, true},
        {"no overshoot above B corner", 110, 43, false},
        {"wire to R3", 120, 44, true},
        {"wire R3 to rail", 160, 44, true},
        {"wire from non-inverting input", 118, 96, true},
        {"corner non-inverting to x 110", 110, 96, true},
        {"no overshoot left of x 110", 109, 96, false},
        {"wire down to right ground", 110, 110, true},
        {"B is not joined to the ground wire", 110, 88, false},
        {"wire tip to rail", 170, 88, true},
        {"wire rail to OUT", 188, 88, true},
    };
    for (const Row &r : rows)
        QTest::newRow(r.name) << r.x << r.y << r.black;
}

void TestResources::schematicPoints() {
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(bool, black);
    QCOMPARE(isBlack(m_schematic, x, y), black);
}

void TestResources::filledDots_data() {
    QTest::addColumn<QPoint>("centre");
    QTest::newRow("junction A") << QPoint(62, 80);
    QTest::newRow("junction B") << QPoint(110, 80);
    QTest::newRow("rail at R3") << QPoint(178, 44);
    QTest::newRow("rail at output") << QPoint(178, 88);
}

// A dot is the 5 x 5 square round its centre; the corner pixels may be cut.
void TestResources::filledDots() {
    QFETCH(QPoint, centre);
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            if (qAbs(dx) == 2 && qAbs(dy) == 2)
                continue;
            QVERIFY2(isBlack(m_schematic, centre.x() + dx, centre.y() + dy),
                     qPrintable(QStringLiteral("offset %1, %2").arg(dx).arg(dy)));
        }
    }
}

void TestResources::capacitorPlates_data() {
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("bottom");
    QTest::newRow("upper C") << 16 << 34;
    QTest::newRow("lower C") << 71 << 89;
}

void TestResources::capacitorPlates() {
    QFETCH(int, top);
    QFETCH(int, bottom);
    for (int y = top; y <= bottom; ++y) {
        for (int x : {89, 90, 93, 94})
            QVERIFY2(isBlack(m_schematic, x, y),
                     qPrintable(QStringLiteral("plate %1, %2").arg(x).arg(y)));
        for (int x : {91, 92})
            QVERIFY2(!isBlack(m_schematic, x, y),
                     qPrintable(QStringLiteral("gap %1, %2").arg(x).arg(y)));
    }
    // The plates are exactly this high: nothing directly above or below them.
    for (int x = 89; x <= 94; ++x) {
        QVERIFY(!isBlack(m_schematic, x, top - 1));
        QVERIFY(!isBlack(m_schematic, x, bottom + 1));
    }
}

void TestResources::resistors_data() {
    QTest::addColumn<QRect>("outline");
    QTest::newRow("R1") << QRect(QPoint(33, 77), QPoint(47, 83));
    QTest::newRow("R2") << QRect(QPoint(59, 95), QPoint(65, 109));
    QTest::newRow("R3") << QRect(QPoint(133, 41), QPoint(147, 47));
}

void TestResources::resistors() {
    QFETCH(QRect, outline);
    for (int y = outline.top(); y <= outline.bottom(); ++y) {
        for (int x = outline.left(); x <= outline.right(); ++x) {
            const bool edge = x == outline.left() || x == outline.right() || y == outline.top() ||
                              y == outline.bottom();
            QVERIFY2(isBlack(m_schematic, x, y) == edge,
                     qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
        }
    }
}

void TestResources::texts_data() {
    QTest::addColumn<QRect>("box");
    QTest::newRow("IN") << QRect(QPoint(10, 67), QPoint(18, 73));
    QTest::newRow("R1") << QRect(QPoint(34, 68), QPoint(44, 74));
    QTest::newRow("R2") << QRect(QPoint(68, 96), QPoint(80, 102));
    QTest::newRow("upper C") << QRect(QPoint(89, 6), QPoint(94, 12));
    QTest::newRow("lower C") << QRect(QPoint(89, 61), QPoint(94, 67));
    QTest::newRow("R3") << QRect(QPoint(133, 32), QPoint(145, 38));
    QTest::newRow("OUT") << QRect(QPoint(188, 75), QPoint(208, 81));
}

// Each text fills its box edge to edge and nothing touches it from outside.
void TestResources::texts() {
    QFETCH(QRect, box);
    const QRect ring = box.adjusted(-1, -1, 1, 1);
    QImage around = m_schematic.copy(ring).convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < around.height(); ++y) {
        for (int x = 0; x < around.width(); ++x) {
            const bool onRing =
                x == 0 || y == 0 || x == around.width() - 1 || y == around.height() - 1;
            if (!onRing)
                around.setPixelColor(x, y, Qt::white);
        }
    }
    QCOMPARE(blackBounds(around), QRect());
    QCOMPARE(blackBounds(m_schematic.copy(box)), QRect(QPoint(0, 0), box.size()));
}

void TestResources::iconFormat() {
    QCOMPARE(m_icon.size(), QSize(32, 32));
    QVERIFY(m_icon.hasAlphaChannel());
    QSet<QRgb> colours;
    for (int y = 0; y < m_icon.height(); ++y) {
        for (int x = 0; x < m_icon.width(); ++x)
            colours.insert(m_icon.pixel(x, y));
    }
    QVERIFY2(colours.size() <= 16, qPrintable(QString::number(colours.size())));
}

// Shown at the top-left of the 25-pixel-high logo box: black on rows 3 to 16
// only, so the box's grey shows through everywhere else.
void TestResources::iconLogoPlace() {
    QRect box;
    for (int y = 0; y < m_icon.height(); ++y) {
        for (int x = 0; x < m_icon.width(); ++x) {
            const QColor c = m_icon.pixelColor(x, y);
            if (c.alpha() == 0)
                continue;
            QVERIFY2(
                c == QColor(Qt::black),
                qPrintable(
                    QStringLiteral("(%1, %2) is %3").arg(x).arg(y).arg(c.name(QColor::HexArgb))));
            box |= QRect(x, y, 1, 1);
        }
    }
    QCOMPARE(box.top(), 3);
    QCOMPARE(box.bottom(), 16);
    QVERIFY(box.bottom() < 25);
    // Rounded corners: the corners of the logo's bounding box stay clear.
    for (const QPoint p : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()})
        QCOMPARE(m_icon.pixelColor(p).alpha(), 0);
}

// The outline is closed and holds at least two separate marks, the initials.
void TestResources::iconOutlineEnclosesInitials() {
    const int w = m_icon.width();
    const int h = m_icon.height();
    auto opaque = [&](int x, int y) { return m_icon.pixelColor(x, y).alpha() != 0; };
    auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h; };
    const QPoint steps[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};

    QList<bool> outside(w * h, false);
    QList<QPoint> todo{{0, 0}};
    outside[0] = true;
    while (!todo.isEmpty()) {
        const QPoint p = todo.takeLast();
        for (const QPoint &s : steps) {
            const QPoint q = p + s;
            if (inside(q.x(), q.y()) && !opaque(q.x(), q.y()) && !outside[q.y() * w + q.x()]) {
                outside[q.y() * w + q.x()] = true;
                todo.append(q);
            }
        }
    }
    // Marks inside the outline touch no outside pixel, not even diagonally.
    auto enclosedMark = [&](int x, int y) {
        if (!opaque(x, y))
            return false;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (inside(x + dx, y + dy) && outside[(y + dy) * w + x + dx])
                    return false;
            }
        }
        return true;
    };
    int marks = 0;
    QList<bool> seen(w * h, false);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (seen[y * w + x] || !enclosedMark(x, y))
                continue;
            ++marks;
            QList<QPoint> part{{x, y}};
            seen[y * w + x] = true;
            while (!part.isEmpty()) {
                const QPoint p = part.takeLast();
                for (const QPoint &s : steps) {
                    const QPoint q = p + s;
                    if (inside(q.x(), q.y()) && !seen[q.y() * w + q.x()] &&
                        enclosedMark(q.x(), q.y())) {
                        seen[q.y() * w + q.x()] = true;
                        part.append(q);
                    }
                }
            }
        }
    }
    QVERIFY2(marks >= 2, qPrintable(QStringLiteral("%1 marks inside the outline").arg(marks)));
}

void TestResources::helpersServeTheResources() {
    const QIcon icon = quillane::appIcon();
    QVERIFY(!icon.isNull());
    QVERIFY(icon.availableSizes().contains(QSize(32, 32)));
    QCOMPARE(icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32),
             m_icon.convertToFormat(QImage::Format_ARGB32));
    const QPixmap schematic = quillane::schematicPixmap();
    QCOMPARE(schematic.size(), QSize(214, 138));
    QCOMPARE(schematic.toImage().convertToFormat(QImage::Format_RGB32),
             m_schematic.convertToFormat(QImage::Format_RGB32));
}

void TestResources::iconSharpAtEveryRatio_data() {
    QTest::addColumn<int>("size");
    for (const int size : {32, 48, 64, 96})
        QTest::addRow("%d", size) << size;
}

// The icon on a high-density screen: every pixel is one of the source's,
// repeated, never a blend of black and transparent.
void TestResources::iconSharpAtEveryRatio() {
    QFETCH(int, size);
    const QIcon icon = quillane::appIcon();
    QVERIFY(icon.availableSizes().contains(QSize(size, size)));
    const QImage image =
        icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), QSize(size, size));
    const QImage source = m_icon.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            QVERIFY2(image.pixel(x, y) == source.pixel(x * 32 / size, y * 32 / size),
                     qPrintable(QStringLiteral("pixel (%1, %2)").arg(x).arg(y)));
}

// The shapes and the bitmap are one drawing: at ratio 1 the shapes give every
// pixel of the bitmap back.
void TestResources::shapesDrawTheBitmap() {
    const quillane::SchematicShapes &shapes = quillane::schematicShapes();
    QCOMPARE(shapes.size, m_schematic.size());
    QVERIFY(shapes.shapes.size() > 100);
    const QImage drawn = quillane::drawSchematic(shapes, 1.0);
    QCOMPARE(drawn.devicePixelRatio(), 1.0);
    QCOMPARE(drawn, m_schematic.convertToFormat(QImage::Format_RGB32));
}

void TestResources::shapesDrawSharp_data() {
    QTest::addColumn<qreal>("ratio");
    for (const qreal ratio : {1.0, 1.25, 1.5, 1.75, 2.0, 3.0})
        QTest::addRow("%g", ratio) << ratio;
}

// Above ratio 1 every straight stroke keeps one width, on whole device pixels.
void TestResources::shapesDrawSharp() {
    QFETCH(qreal, ratio);
    const quillane::SchematicShapes &shapes = quillane::schematicShapes();
    const QImage drawn = quillane::drawSchematic(shapes, ratio);
    QCOMPARE(drawn.devicePixelRatio(), ratio);
    QCOMPARE(drawn.deviceIndependentSize().toSize(), m_schematic.size());
    const QStringList faults =
        quillane::testing::schematicFaults(drawn, m_schematic, shapes, ratio, m_schematic.height());
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));

    // One width for every one-pixel stroke: the wire from IN to R1 at y 80,
    // measured down through its middle.
    const int stroke = std::max(1, int(std::lround(ratio)));
    const int x = int(25.5 * ratio);
    int dark = 0;
    for (int y = int(75 * ratio); y < int(86 * ratio); ++y)
        dark += quillane::testing::luminance(drawn.pixel(x, y)) < 128;
    QCOMPARE(dark, stroke);
}

QTEST_MAIN(TestResources)
#include "test_resources.moc"
