// The windows on a high-density screen, run at QT_SCALE_FACTOR 1, 1.5 and 2:
// every control keeps its place and size in pixels and its text still fits,
// and the screenshot of the schematic shows sharp strokes in their places (at
// 1 the bitmap itself), and the logo stays pixel art.

#include "app/appsetup.h"
#include "openmainwindow.h"
#include "resources/appicon.h"
#include "resources/schematicshapes.h"
#include "tests/resources/schematiccheck.h"
#include "windows/referencewindows.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QtTest>
#include <memory>

using namespace quillane;
using quillane::testing::openMainWindow;

namespace {

// Controls whose text must fit their own rectangle: wrapped labels by height,
// everything else by width.
QStringList overflowing(QWidget *window) {
    QStringList out;
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (label->text().isEmpty())
            continue;
        const int needed =
            label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
        if (needed > label->height() ||
            (!label->wordWrap() &&
             label->fontMetrics().horizontalAdvance(label->text()) > label->width()))
            out << label->objectName();
    }
    for (QPushButton *button : window->findChildren<QPushButton *>()) {
        const QString shown = QString(button->text()).remove(QLatin1Char('&'));
        if (button->fontMetrics().horizontalAdvance(shown) + 4 > button->width())
            out << button->objectName();
    }
    return out;
}

// A screenshot of `widget` from the X server, in device pixels.
QImage shot(QWidget *widget) {
    const QPoint at = widget->mapToGlobal(QPoint(0, 0));
    return widget->screen()
        ->grabWindow(0, at.x(), at.y(), widget->width(), widget->height())
        .toImage();
}

} // namespace

class TestHighDensity : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindow> m_window;
    QStringList m_messages;
    qreal m_ratio = 1;

    template <typename T> T *control(const char *name) const {
        return m_window->centralWidget()->findChild<T *>(QLatin1String(name));
    }

  private slots:
    void initTestCase() {
        setUpApplication();
        m_ratio = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                      ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                      : 1.0;
        QVERIFY(openMainWindow(m_window, m_messages));
        QCOMPARE(m_window->devicePixelRatioF(), m_ratio);
    }
    void cleanupTestCase() { m_window.reset(); }

    void mainWindowLayout_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("rect");
        const QPoint fields[] = {{56, 32},  {56, 56},  {56, 80},  {232, 32},
                                 {232, 56}, {232, 80}, {232, 104}};
        for (int i = 0; i < 7; ++i)
            QTest::addRow("Text1_%d", i)
                << QStringLiteral("Text1_%1").arg(i) << QRect(fields[i], QSize(113, 19));
        QTest::newRow("Command1") << "Command1" << QRect(56, 128, 113, 17);
        QTest::newRow("Command3") << "Command3" << QRect(232, 128, 113, 17);
        QTest::newRow("Command4") << "Command4" << QRect(232, 328, 113, 17);
        QTest::newRow("Command2") << "Command2" << QRect(232, 352, 113, 17);
        QTest::newRow("Picture1") << "Picture1" << QRect(8, 232, 217, 137);
        QTest::newRow("Picture2_0") << "Picture2_0" << QRect(232, 240, 41, 25);
        QTest::newRow("Text2") << "Text2" << QRect(8, 376, 337, 19);
    }

    // The same pixels in place and size at every ratio.
    void mainWindowLayout() {
        QFETCH(QString, name);
        QFETCH(QRect, rect);
        QCOMPARE(m_window->centralWidget()->size(), QSize(353, 401));
        const QWidget *w = m_window->centralWidget()->findChild<QWidget *>(name);
        QVERIFY(w);
        QCOMPARE(w->geometry(), rect);
    }

    void textsFit() {
        ReferenceWindows *references = m_window->referenceWindows();
        references->showPreferred();
        references->showOctaves();
        references->showAbout();
        for (QWidget *window : {static_cast<QWidget *>(m_window.get()), references->preferred(),
                                references->octaves(), references->aboutbox()}) {
            QVERIFY(window);
            QVERIFY(QTest::qWaitForWindowExposed(window));
            const QStringList over = overflowing(window);
            QVERIFY2(over.isEmpty(), qPrintable(window->objectName() + QStringLiteral(": ") +
                                                over.join(QStringLiteral(", "))));
        }
        for (QWidget *window :
             {references->preferred(), references->octaves(), references->aboutbox()})
            window->close();
    }

    // The schematic as the X server shows it: at 1 the bitmap itself, above
    // that drawn from its shapes, every stroke sharp and in its place.
    void schematicOnScreen() {
        auto *box = control<QLabel>("Picture1");
        QImage screen;
        const QImage bitmap = schematicPixmap().toImage();
        QStringList faults;
        // The first frames may not have reached the server yet.
        QTRY_VERIFY2((screen = shot(box),
                      faults = quillane::testing::schematicFaults(screen, bitmap, schematicShapes(),
                                                                  m_ratio, box->height()),
                      faults.isEmpty()),
                     qPrintable(faults.join(QLatin1Char('\n'))));
        if (m_ratio == 1.0)
            QCOMPARE(screen.convertToFormat(QImage::Format_RGB32).copy(0, 0, 214, 137),
                     bitmap.convertToFormat(QImage::Format_RGB32).copy(0, 0, 214, 137));
        screen.save(QStringLiteral("schematic-%1.png").arg(m_ratio));
    }

    // The logo: only black and the box's light grey, nothing blended.
    void logoOnScreen() {
        auto *box = control<QLabel>("Picture2_0");
        const QImage whole = shot(box).convertToFormat(QImage::Format_RGB32);
        whole.save(QStringLiteral("logo-%1.png").arg(m_ratio));
        // A box edge between device pixels leaves a blended row; look inside it.
        const QImage screen =
            whole.copy(0, 0, int(box->width() * m_ratio), int(box->height() * m_ratio));
        int black = 0;
        for (int y = 0; y < screen.height(); ++y)
            for (int x = 0; x < screen.width(); ++x) {
                const QRgb p = screen.pixel(x, y);
                QVERIFY2(p == qRgb(0, 0, 0) || p == qRgb(0xC0, 0xC0, 0xC0),
                         qPrintable(
                             QStringLiteral("(%1, %2) is %3").arg(x).arg(y).arg(QColor(p).name())));
                black += p == qRgb(0, 0, 0);
            }
        const QImage icon =
            appIcon().pixmap(QSize(32, 32), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        int iconBlack = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                iconBlack += qAlpha(icon.pixel(x, y)) == 255;
        // Area grows with the square of the ratio; nearest-neighbour rounding
        // gives or takes a little.
        QVERIFY2(std::abs(black - iconBlack * m_ratio * m_ratio) <= iconBlack * m_ratio * 0.25 + 1,
                 qPrintable(
                     QStringLiteral("%1 black pixels, %2 in the icon").arg(black).arg(iconBlack)));
    }
};

QTEST_MAIN(TestHighDensity)
#include "test_highdensity.moc"
