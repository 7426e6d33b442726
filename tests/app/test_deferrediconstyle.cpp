// The application style reads the menu bar's overflow icon only when it is
// needed. These check that the icon still arrives, the same as the base style's,
// once the window is made too narrow for its menus, and that every other icon
// passes through untouched.

#include "app/appsetup.h"
#include "app/deferrediconstyle.h"
#include "app/mainwindow.h"

#include <QApplication>
#include <QMenuBar>
#include <QProxyStyle>
#include <QToolButton>
#include <QtTest>

namespace {

QImage image(const QIcon &icon, QSize size) {
    return icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class TestDeferredIconStyle : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { quillane::setUpApplication(); }

    void applicationStyleDefers() {
        QVERIFY(qobject_cast<quillane::DeferredIconStyle *>(QApplication::style()));
    }

    void icons_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<QSize>("size");
        QTest::newRow("overflow 8x16")
            << int(QStyle::SP_ToolBarHorizontalExtensionButton) << QSize(8, 16);
        QTest::newRow("overflow 16x32")
            << int(QStyle::SP_ToolBarHorizontalExtensionButton) << QSize(16, 32);
        QTest::newRow("overflow 12x12")
            << int(QStyle::SP_ToolBarHorizontalExtensionButton) << QSize(12, 12);
        QTest::newRow("vertical overflow")
            << int(QStyle::SP_ToolBarVerticalExtensionButton) << QSize(16, 8);
        QTest::newRow("warning") << int(QStyle::SP_MessageBoxWarning) << QSize(32, 32);
        QTest::newRow("arrow") << int(QStyle::SP_ArrowRight) << QSize(16, 16);
    }

    void icons() {
        QFETCH(int, which);
        QFETCH(QSize, size);
        auto *style = qobject_cast<QProxyStyle *>(QApplication::style());
        QVERIFY(style);
        QMenuBar bar;
        const auto pixmap = QStyle::StandardPixmap(which);
        const QIcon expected = style->baseStyle()->standardIcon(pixmap, nullptr, &bar);
        const QIcon icon = style->standardIcon(pixmap, nullptr, &bar);
        QVERIFY(!expected.isNull());
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.availableSizes(), expected.availableSizes());
        QCOMPARE(icon.actualSize(size), expected.actualSize(size));
        QCOMPARE(image(icon, size), image(expected, size));
        // A copy that detaches shares what the first one read.
        QIcon copy = icon;
        copy.detach();
        QCOMPARE(image(copy, size), image(expected, size));
    }

    // The window made narrower than File and Help: the overflow button shows,
    // and it shows the arrow.
    void overflowButtonInNarrowWindow() {
        quillane::MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.resize(40, window.height());
        QMenuBar *bar = window.menuBar();
        auto *overflow = bar->findChild<QToolButton *>(QStringLiteral("qt_menubar_ext_button"));
        QVERIFY(overflow);
        QTRY_VERIFY(overflow->isVisible());
        const QIcon expected =
            qobject_cast<QProxyStyle *>(QApplication::style())
                ->baseStyle()
                ->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, nullptr, bar);
        QCOMPARE(image(overflow->icon(), overflow->iconSize()),
                 image(expected, overflow->iconSize()));
        const QImage shown = overflow->grab().toImage();
        bool dark = false;
        for (int y = 0; y < shown.height() && !dark; ++y)
            for (int x = 0; x < shown.width() && !dark; ++x)
                dark = qGray(shown.pixel(x, y)) < 96;
        QVERIFY2(dark, "the overflow button shows no arrow");
    }
};

QTEST_MAIN(TestDeferredIconStyle)
#include "test_deferrediconstyle.moc"
