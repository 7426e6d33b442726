// Where the windows open. On a screen with room for them, each at its own fixed
// place; on one without (run a second time at scale factor 2 on a 1024x768
// screen), moved the least distance that keeps it on the screen.

#include "app/appsetup.h"
#include "app/mainwindow.h"
#include "windows/placement.h"
#include "windows/referencewindows.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtTest>
#include <memory>

namespace {

enum Kind { Main, Preferred, Octaves, About };

// The two screens this test is registered for, as the windows see them.
const QRect kLargeScreen(0, 0, 1280, 1024);
const QRect kSmallScreen(0, 0, 512, 384); // 1024x768 at scale factor 2

} // namespace

class TestPlacement : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { quillane::setUpApplication(); }

    void fitWithin_data() {
        QTest::addColumn<QRect>("wanted");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("placed");
        const QRect panelBelow(0, 0, 1280, 994);
        const QRect panelAbove(0, 30, 1280, 994);
        const QRect secondScreen(1280, 0, 1024, 768);
        QTest::newRow("fits") << QRect(132, 113, 353, 401) << kLargeScreen << QPoint(132, 113);
        QTest::newRow("fills the area exactly") << kSmallScreen << kSmallScreen << QPoint(0, 0);
        QTest::newRow("past the bottom")
            << QRect(209, 233, 288, 293) << kSmallScreen << QPoint(209, 91);
        QTest::newRow("past the right")
            << QRect(400, 10, 200, 100) << kSmallScreen << QPoint(312, 10);
        QTest::newRow("past the right and the bottom")
            << QRect(400, 300, 200, 100) << kSmallScreen << QPoint(312, 284);
        QTest::newRow("over a panel below")
            << QRect(100, 900, 300, 100) << panelBelow << QPoint(100, 894);
        QTest::newRow("under a panel above")
            << QRect(100, 10, 300, 100) << panelAbove << QPoint(100, 30);
        QTest::newRow("left of the area")
            << QRect(-20, 50, 300, 100) << kLargeScreen << QPoint(0, 50);
        QTest::newRow("taller than the area")
            << QRect(132, 93, 353, 421) << kSmallScreen << QPoint(132, 0);
        QTest::newRow("taller than the area under a panel")
            << QRect(132, 500, 353, 2000) << panelAbove << QPoint(132, 30);
        QTest::newRow("wider and taller than the area")
            << QRect(50, 60, 600, 500) << kSmallScreen << QPoint(0, 0);
        QTest::newRow("on a second screen")
            << QRect(1300, 600, 300, 300) << secondScreen << QPoint(1300, 468);
    }
    void fitWithin() {
        QFETCH(QRect, wanted);
        QFETCH(QRect, available);
        QFETCH(QPoint, placed);
        QCOMPARE(quillane::fitWithin(wanted, available), QRect(placed, wanted.size()));
    }

    // The windows themselves, shown on the X server. Their client areas keep
    // their sizes; only the place changes, and only where it must.
    void windows_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QRect>("client");       // its own place and size
        QTest::addColumn<QPoint>("smallScreen"); // the window's top-left on the small screen
        QTest::newRow("quillane") << int(Main) << QRect(132, 113, 353, 401) << QPoint(132, 0);
        QTest::newRow("preferred")
            << int(Preferred) << QRect(209, 233, 288, 293) << QPoint(209, 91);
        QTest::newRow("octaves") << int(Octaves) << QRect(209, 233, 288, 293) << QPoint(209, 91);
        QTest::newRow("Aboutbox") << int(About) << QRect(137, 168, 361, 358) << QPoint(137, 26);
    }
    void windows() {
        QFETCH(int, kind);
        QFETCH(QRect, client);
        QFETCH(QPoint, smallScreen);
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        if (available != kLargeScreen && available != kSmallScreen)
            QFAIL("registered for a 1280x1024 screen and for scale factor 2 on 1024x768");

        // Parentless windows, as the program makes them; the main window owns
        // the reference windows it opens.
        std::unique_ptr<quillane::MainWindow> main = std::make_unique<quillane::MainWindow>();
        QWidget *window = main.get();
        QWidget *clientArea = main->centralWidget();
        quillane::ReferenceWindows *references = main->referenceWindows();
        if (kind == Preferred) {
            references->showPreferred();
            window = clientArea = references->preferred();
        } else if (kind == Octaves) {
            references->showOctaves();
            window = clientArea = references->octaves();
        } else if (kind == About) {
            references->showAbout();
            window = clientArea = references->aboutbox();
        } else {
            main->show();
        }
        QVERIFY(QTest::qWaitForWindowExposed(window));

        QCOMPARE(clientArea->size(), client.size());
        const QRect placed = window->geometry();
        QCOMPARE(window->windowHandle()->geometry(), placed);
        if (available == kLargeScreen) {
            QCOMPARE(clientArea->mapToGlobal(QPoint(0, 0)), client.topLeft());
            QVERIFY(available.contains(placed));
        } else {
            QCOMPARE(placed.topLeft(), smallScreen);
            // All of it on the screen where it can be, its top edge where not.
            if (placed.height() <= available.height())
                QVERIFY(available.contains(placed));
            else
                QCOMPARE(placed.top(), available.top());
            QVERIFY(placed.right() <= available.right());
        }
    }
};

QTEST_MAIN(TestPlacement)
#include "test_placement.moc"
