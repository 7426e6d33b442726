// The menu icons rendered at build time against their one source and against
// the icon the program shows: enlarged sizes repeat the source's pixels, as
// the program's own high-density icon does, and reduced ones keep its ink.

#include "resources/appicon.h"

#include <QImage>
#include <QtTest>

class TestIcons : public QObject {
    Q_OBJECT
    QImage m_source;

    static QImage rendered(int size) {
        return QImage(QStringLiteral(QUILLANE_ICON_DIR "/%1x%1/" QUILLANE_APP_ID ".png").arg(size))
            .convertToFormat(QImage::Format_ARGB32);
    }

  private slots:
    void initTestCase() {
        m_source =
            QImage(QStringLiteral(":/resources/icon.xpm")).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(m_source.size(), QSize(32, 32));
    }

    void sizes_data() {
        QTest::addColumn<int>("size");
        for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
            QTest::addRow("%d", size) << size;
    }

    void sizes() {
        QFETCH(int, size);
        const QImage image = rendered(size);
        QCOMPARE(image.size(), QSize(size, size));
        if (size >= 32) {
            // Sharp: every pixel one of the source's, nothing blended.
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    QVERIFY2(image.pixel(x, y) == m_source.pixel(x * 32 / size, y * 32 / size),
                             qPrintable(QStringLiteral("pixel (%1, %2)").arg(x).arg(y)));
            // The program's own copy at that size, where it keeps one, is the same.
            const QIcon icon = quillane::appIcon();
            if (icon.availableSizes().contains(QSize(size, size)))
                QCOMPARE(icon.pixmap(QSize(size, size), 1.0)
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32),
                         image);
        } else {
            // Reduced: no stroke dropped, the ink of the source kept on average.
            qint64 ink = 0, sourceInk = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    ink += qAlpha(image.pixel(x, y));
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x)
                    sourceInk += qAlpha(m_source.pixel(x, y));
            const double mean = double(ink) / (size * size);
            const double sourceMean = double(sourceInk) / (32 * 32);
            QVERIFY2(std::abs(mean - sourceMean) < 1.0,
                     qPrintable(QStringLiteral("%1 against %2").arg(mean).arg(sourceMean)));
        }
    }
};

QTEST_MAIN(TestIcons)
#include "test_icons.moc"
