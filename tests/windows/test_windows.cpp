// The reference windows as the Help menu opens them: their built texts, their
// rectangles, frames and controls, opening, raising and closing, and the About
// labels' fit. Everything goes through ReferenceWindows, as the main window does.

#include "app/appsetup.h"
#include "windows/referencetexts.h"
#include "windows/referencewindows.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <cmath>
#include <memory>

using quillane::ReferenceWindows;

namespace {

// The values travel through the tests as int, because the data tables have int columns. A plain
// enum converts to int by itself, so the helpers below can compare the two directly.
enum Kind { Preferred, Octaves, About };

// The separator the built texts use between lines. It serves both to strip the breaks and to split
// the text, so the same definition of a line holds throughout.
const QString kBreak = QStringLiteral("\r\n");

// The texts as the user should read them, line by line; "" is an empty line.
const char *const kPreferredLines[] = {
    "For an explanation, see the end of this form",
    "",
    "Use the E12 series for capacitors, and the E24 series for resistors",
    "",
    "E12   E24",
    "---------",
    "1.0   1.0",
    "      1.1",
    "1.2   1.2",
    "      1.3",
    "1.5   1.5",
    "      1.6",
    "1.8   1.8",
    "      2.0",
    "2.2   2.2",
    "      2.4",
    "2.7   2.7",
    "      3.0",
    "3.3   3.3",
    "      3.6",
    "3.9   3.9",
    "      4.3",
    "4.7   4.7",
    "      5.1",
    "5.6   5.6",
    "      6.2",
    "6.8   6.8",
    "      7.5",
    "8.2   8.2",
    "      9.1",
    "10    10",
    "",
    "Preferred Component Values are those which are 'standard' within a particular component "
    "range.",
    "",
    "Those shown here are the most commonly available (there is an E96 range for resistors, too - "
    "96 values per decade! - not shown here).",
    "",
    "Only one decade is shown, this may be Ohms, 10's of Ohms, 100's of Ohms, k Ohms (or nF - "
    "NanoFarads), etc.",
};

// One entry is one line of the text. Adjacent literals without a comma between them join into a
// single entry, so a lost comma merges two lines. shownText() refers to these entries by position,
// which means that inserting a line here also shifts the row ranges and the block number there.
const char *const kOctavesLines[] = {
    "There are industry standard frequencies for equalisers and analysers.  These (and the ideal "
    "Q for each) are shown below.",
    "",
    "1/3 octave systems will typically use the following frequencies (all frequencies in Hertz) "
    "...",
    " 25    31    40    50    63",
    " 80   100   125   160   200",
    "250   315   400   500   630",
    "800   1k0   1k2   1k6   2k0",
    "2k5   3k2   4k0   5k0   6k3",
    "8k0   10k   12k   16k   20k",
    "",
    "1/2 octave systems will typically have something like the following sequence ...",
    " 31    44    63    87   125",
    "175   250   350   500   700",
    "1k0   1k4   2k0   2k8   4k0",
    "5k6   8k0   11k   16k",
    "",
    "Octave band systems will generally follow the sequence ...",
    " 31    63   125   250   500",
    "1k0   2k0   4k0   8k0   16k",
    "",
    "Q (Quality factor) is a measure of the bandwidth of a filter.  The Q of a bandpass is "
    "normally measured by dividing the centre (resonant) frequency by the bandwidth (-3db).",
    "",
    "For equalisers, the Q must be matched to the filter type - for a 1/3 Octave band EQ, the "
    "filters need a Q of about 4.  For a Q of 4 at 1kHz, this represents a bandwidth of 250Hz "
    "(1000/250=4), which places the -3dB frequencies at about 883Hz and 1133Hz.",
    "",
    "The overlap of the filters should be such that they have a maximum ripple of 3dB, so "
    "typically a 1/2 Octave filter system will use a Q of about 3 and an Octave band equaliser "
    "will have a Q of 2.",
    "",
    "Note that the above is only an estimate, and the requirements will vary for different "
    "applications.  Some degree of experimentation will usually be needed to find the exact "
    "combination that works to your liking.",
};

// Anything but Preferred yields the octaves text, About included, so pass only the two text kinds.
QString textOf(int kind) {
    return kind == Preferred ? quillane::preferredValuesText() : quillane::octavesText();
}

// The loops take their length from the arrays, so a new line needs no count here, though the total
// length in builtText_data() has to follow it.
QStringList expectedLines(int kind) {
    QStringList lines;
    if (kind == Preferred)
        for (const char *line : kPreferredLines)
            lines << QString::fromLatin1(line);
    else
        for (const char *line : kOctavesLines)
            lines << QString::fromLatin1(line);
    // Preferred gives 37 lines and Octaves 27, with the blank ones kept as empty strings.
    return lines;
}

// Shared rows for tests that need an editor. The cast to int matters because Qt Test checks the
// type of each streamed value against its column.
void addTextKinds() {
    QTest::addColumn<int>("kind");
    QTest::newRow("preferred") << int(Preferred);
    QTest::newRow("octaves") << int(Octaves);
}

// The About row goes into the column that addTextKinds() has already declared, so that call must
// come first.
void addAllKinds() {
    addTextKinds();
    QTest::newRow("Aboutbox") << int(About);
}

} // namespace

// Qt Test runs init() before and cleanup() after each data row, so a row starts with no reference
// window open. A test typically opens a window through openActive(), inspects it through window()
// or the child lookups, and leaves the closing to cleanup(). A slot named like a test with _data
// added supplies the rows of that test.
class TestWindows : public QObject {
    Q_OBJECT

  private:
    // Owns the windows under test. ownerClosesAll() empties it early, after which the reset in
    // cleanup() has nothing left to do.
    std::unique_ptr<ReferenceWindows> m_windows;

    // Goes through the same call for a first opening and for a repeated one, which is what
    // openTwice() and editLastsUntilClosed() build on.
    void show(int kind) {
        switch (kind) {
        case Preferred:
            m_windows->showPreferred();
            break;
        case Octaves:
            m_windows->showOctaves();
            break;
        default:
            m_windows->showAbout();
        }
    }
    // Asks the owner afresh each time instead of remembering a pointer. Once a window has closed
    // the answer becomes null, and the closing tests wait for exactly that.
    QWidget *window(int kind) const {
        return kind == Preferred ? m_windows->preferred()
               : kind == Octaves ? m_windows->octaves()
                                 : m_windows->aboutbox();
    }
    // Shows the window and waits until it is active, since focus and key tests mean little before
    // then. It returns null both when there is no window and when activation times out. Callers
    // must check the result themselves, because QVERIFY returns without a value and so can't be
    // used in this function.
    QWidget *openActive(int kind) {
        show(kind);
        QWidget *w = window(kind);
        if (w && !QTest::qWaitForWindowActive(w))
            return nullptr;
        return w;
    }
    // Null for the About window, which has no such editor. Several tests use that null to skip
    // their text checks.
    static QPlainTextEdit *text1(QWidget *w) { return w->findChild<QPlainTextEdit *>("Text1"); }
    static QPushButton *command1(QWidget *w) { return w->findChild<QPushButton *>("Command1"); }

  private slots:
    // The fonts and icon main() sets, so the windows are measured as the user sees them.
    void initTestCase() { quillane::setUpApplication(); }
    // A new owner per row keeps typed text, moved windows and open windows from leaking into the
    // next row.
    void init() { m_windows = std::make_unique<ReferenceWindows>(); }
    // Runs after a failed check too, so a test that returned early still leaves no window behind.
    void cleanup() { m_windows.reset(); }

    // The lengths count each line break as two characters, CR and LF. They change with any edit to
    // the texts, even one made alike in the text and in the expected lines.
    void builtText_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("length");
        QTest::newRow("preferred") << int(Preferred) << 758;
        QTest::newRow("octaves") << int(Octaves) << 1551;
    }
    void builtText() {
        QFETCH(int, kind);
        QFETCH(int, length);
        const QString text = textOf(kind);
        QCOMPARE(text.size(), length);
        // Every line break is a CR LF pair, and none ends the text.
        QString withoutBreaks = text;
        // With the proper pairs gone, any CR or LF that remains is a stray one. For example
        // "a\r\nb\nc" becomes "ab\nc", and the lone LF is caught.
        withoutBreaks.remove(kBreak);
        QVERIFY(!withoutBreaks.contains(QLatin1Char('\r')));
        QVERIFY(!withoutBreaks.contains(QLatin1Char('\n')));
        QVERIFY(!text.endsWith(QLatin1Char('\n')));
        // split() keeps empty parts, so blank lines count and must stand in the right places.
        QCOMPARE(text.split(kBreak), expectedLines(kind));
    }

    // Line by line, so a wrong row names itself.
    void textLines_data() {
        // Both strings are worked out while the table is built, so the test itself has nothing to
        // do but compare them.
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        for (int kind : {Preferred, Octaves}) {
            const QStringList built = textOf(kind).split(kBreak);
            const QStringList expected = expectedLines(kind);
            // The loop follows the expected lines. A text that is too short shows up as
            // "<missing>", while surplus lines at the end get no row here and are caught by the
            // whole-list comparison in builtText(). Row names count from 1.
            for (qsizetype i = 0; i < expected.size(); ++i)
                QTest::addRow("%s line %lld", kind == Preferred ? "preferred" : "octaves",
                              qlonglong(i + 1))
                    << built.value(i, QStringLiteral("<missing>")) << expected[i];
        }
    }
    void textLines() {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    // The band edges the Q paragraph names are those of a Q of 4 at 1 kHz:
    // f0 sqrt(1 + 1/(4 Q^2)) -+ f0 / (2 Q), to the nearest hertz.
    void octavesBandEdges() {
        const double f0 = 1000, q = 4;
        // For a Q of 4 the root is sqrt(1 + 1/64), about 1.00778, so the centre of the two edges
        // lies near 1007.78 Hz, a little above f0. Half the bandwidth is 1000/8 = 125 Hz, which
        // gives 882.78 and 1132.78, rounded to 883 and 1133.
        const double centre = f0 * std::sqrt(1 + 1 / (4 * q * q));
        const long lower = std::lround(centre - f0 / (2 * q));
        const long upper = std::lround(centre + f0 / (2 * q));
        // Searching for the whole phrase ties the computed numbers to the sentence in the text, so
        // neither can change without the other.
        const QString named =
            QStringLiteral("the -3dB frequencies at about %1Hz and %2Hz.").arg(lower).arg(upper);
        QVERIFY2(quillane::octavesText().contains(named), qPrintable(named));
    }

    // The widget keeps paragraphs, not CR LF: what the user sees and copies has LF lines.
    void shownText_data() { addTextKinds(); }
    void shownText() {
        QFETCH(int, kind);
        QWidget *w = openActive(kind);
        QVERIFY(w);
        QPlainTextEdit *text = text1(w);
        QVERIFY(text);
        const QStringList expected = expectedLines(kind);
        const QTextDocument *document = text->document();
        // A text block is one paragraph, so a CR LF pair must have made one break. Were it taken
        // as two, there would be extra empty blocks and the count would be off.
        QCOMPARE(document->blockCount(), expected.size());
        QCOMPARE(document->firstBlock().text(), expected.first());
        QCOMPARE(document->lastBlock().text(), expected.last());
        QCOMPARE(text->toPlainText(), expected.join(QLatin1Char('\n')));

        // Replaces whatever the clipboard held. The copy is checked separately from toPlainText()
        // because it takes its own way out of the widget.
        text->selectAll();
        text->copy();
        QCOMPARE(QApplication::clipboard()->text(), expected.join(QLatin1Char('\n')));

        // Table rows fit the area; the long paragraphs wrap at its width.
        const QList<std::pair<int, int>> ranges =
            kind == Preferred ? QList<std::pair<int, int>>{{5, 31}}
                              : QList<std::pair<int, int>>{{4, 9}, {12, 15}, {18, 19}};
        // The ranges are line numbers counted from 1, both ends included. In the preferred text 5
        // to 31 runs from the heading "E12   E24" to the row "10    10".
        for (const auto &[first, last] : ranges)
            for (int line = first; line <= last; ++line) {
                const QTextBlock block = document->findBlockByNumber(line - 1);
                document->documentLayout()->blockBoundingRect(block); // lays the block out
                // A wrapped row would have a line count of 2 or more and break the columns. The
                // count is meaningful only after the layout call above.
                QVERIFY2(block.layout()->lineCount() == 1, qPrintable(block.text()));
            }
        // These numbers are block numbers already, counted from 0. Block 34 is the line that
        // starts "Those shown here", and block 22 the one that starts "For equalisers".
        const QTextBlock longest = document->findBlockByNumber(kind == Preferred ? 34 : 22);
        document->documentLayout()->blockBoundingRect(longest);
        QVERIFY(longest.layout()->lineCount() > 1);
    }

    // The rectangles are those of the client area, without the title bar and borders. The two text
    // windows share one rectangle, a fact that stacking() depends on.
    void frame_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<bool>("minimizeBox");
        QTest::newRow("preferred") << int(Preferred) << "preferred"
                                   << "Preferred Values" << QRect(209, 233, 288, 293) << true;
        QTest::newRow("octaves") << int(Octaves) << "octaves"
                                 << "Octaves and Q" << QRect(209, 233, 288, 293) << true;
        QTest::newRow("Aboutbox") << int(About) << "Aboutbox"
                                  << "About Quillane" << QRect(137, 168, 361, 358) << false;
    }
    void frame() {
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(QRect, geometry);
        QFETCH(bool, minimizeBox);
        QWidget *w = openActive(kind);
        QVERIFY(w);
        QCOMPARE(w->objectName(), name);
        QCOMPARE(w->windowTitle(), title);
        // Without a parent the window is a top-level one in its own right, so no parent widget
        // will delete it. Its end comes from closing it or from the ReferenceWindows object going
        // away.
        QVERIFY(!w->parentWidget());
        // Closing destroys the widget instead of hiding it. That is why the closing tests look for
        // vanished pointers and why reopening builds the text anew.
        QVERIFY(w->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(!w->windowIcon().isNull());
        QCOMPARE(w->windowIcon().pixmap(32, 32).size(), QSize(32, 32));
        QCOMPARE(w->geometry(), geometry);
        // The widget's geometry and that of its native window are kept apart, so both are
        // compared. windowHandle() exists here because the window has been shown.
        QCOMPARE(w->windowHandle()->geometry(), geometry);

        const Qt::WindowFlags flags = w->windowFlags();
        // The mask strips the hint bits and leaves the bare type, which tells an ordinary window
        // from a dialog or a tool window.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window);
        QVERIFY(flags.testFlags(Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        // Compared rather than merely verified, so the button must be absent from About as well as
        // present on the other two.
        QCOMPARE(flags.testFlag(Qt::WindowMinimizeButtonHint), minimizeBox);
        // The frame stays sizable.
        QVERIFY(w->minimumSize() != w->maximumSize());
    }

    // Every control by its rectangle in pixels; nothing follows a resize.
    void controls_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        for (int kind : {Preferred, Octaves}) {
            const char *prefix = kind == Preferred ? "preferred" : "octaves";
            // Positions are relative to the window. Both controls end at the same right edge, 0 +
            // 286 and 184 + 102.
            QTest::addRow("%s Text1", prefix) << kind << "Text1" << QRect(0, 3, 286, 259);
            QTest::addRow("%s Command1", prefix) << kind << "Command1" << QRect(184, 270, 102, 19);
        }
        QTest::newRow("about Label1") << int(About) << "Label1" << QRect(6, 9, 214, 28);
        // Ends at 232 + 133 = 365, four pixels beyond the window's width of 361. aboutTexts()
        // allows for this when it measures the text.
        QTest::newRow("about Label3") << int(About) << "Label3" << QRect(232, 18, 133, 16);
        QTest::newRow("about Label2") << int(About) << "Label2" << QRect(3, 48, 350, 65);
        QTest::newRow("about Label6") << int(About) << "Label6" << QRect(8, 128, 337, 16);
        QTest::newRow("about Label5") << int(About) << "Label5" << QRect(8, 144, 345, 51);
        QTest::newRow("about Label7") << int(About) << "Label7" << QRect(8, 200, 345, 65);
        QTest::newRow("about Label4") << int(About) << "Label4" << QRect(8, 280, 345, 41);
        QTest::newRow("about Image1") << int(About) << "Image1" << QRect(8, 328, 32, 32);
        QTest::newRow("about Command1") << int(About) << "Command1" << QRect(256, 336, 100, 17);
    }
    void controls() {
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        show(kind);
        QWidget *w = window(kind);
        QWidget *control = w->findChild<QWidget *>(name);
        QVERIFY(control);
        QCOMPARE(control->geometry(), geometry);
        // The size is doubled and then quartered, ending at half the original: a width of 288 goes
        // to 576 and then to 144. A layout or an anchored control would move in at least one of
        // these steps.
        w->resize(w->size() * 2);
        QCOMPARE(control->geometry(), geometry);
        w->resize(w->size() / 4);
        QCOMPARE(control->geometry(), geometry);
    }

    // Line1(i) by index: its end points in pixels, one pixel high, in window-text colour.
    void aboutLines_data() {
        // The second line starts at -8, left of the window, and so ends at pixel 351, where the
        // other two end at 359.
        QTest::addColumn<int>("index");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("Line1(0)") << 0 << QRect(0, 120, 360, 1);
        QTest::newRow("Line1(1)") << 1 << QRect(-8, 40, 360, 1);
        QTest::newRow("Line1(2)") << 2 << QRect(0, 272, 360, 1);
    }
    void aboutLines() {
        QFETCH(int, index);
        QFETCH(QRect, geometry);
        QWidget *w = openActive(About);
        QVERIFY(w);
        const QList<QFrame *> lines =
            w->findChildren<QFrame *>(QStringLiteral("Line1"), Qt::FindDirectChildrenOnly);
        // The three lines share one object name, so a lookup by name can't tell them apart. Their
        // number is checked first, then the index property picks the one wanted.
        QCOMPARE(lines.size(), 3);
        // A frame without the property would read as index 0, since an invalid QVariant converts
        // to 0.
        const auto line = std::find_if(lines.begin(), lines.end(), [index](QFrame *frame) {
            return frame->property("index").toInt() == index;
        });
        QVERIFY(line != lines.end());
        QCOMPARE((*line)->geometry(), geometry);

        // Renders the client area into an image, so the line is judged by what is painted and not
        // just by its geometry.
        const QImage image = w->grab().toImage();
        const QColor ink = w->palette().color(QPalette::WindowText);
        const int y = geometry.y();
        // qMax() keeps the sample inside the image for the line that begins at -8. The left and
        // right ends together show that the line runs its full length.
        QCOMPARE(image.pixelColor(qMax(0, geometry.left()), y), ink);
        QCOMPARE(image.pixelColor(geometry.right(), y), ink);
        // The rows directly above and below must differ from the line's colour, which proves it is
        // one pixel thick.
        QVERIFY(image.pixelColor(geometry.center().x(), y - 1) != ink);
        QVERIFY(image.pixelColor(geometry.center().x(), y + 1) != ink);
    }

    void fonts() {
        QWidget *preferred = openActive(Preferred);
        QVERIFY(preferred);
        // QFontInfo describes the font really in use, not the one asked for. A missing font that
        // the system replaced would therefore fail here.
        const QFontInfo textFont(text1(preferred)->font());
        QCOMPARE(textFont.family(), QStringLiteral("Liberation Mono"));
        QVERIFY(textFont.fixedPitch());
        QVERIFY(textFont.bold());
        QCOMPARE(textFont.pointSize(), 9);
        QCOMPARE(command1(preferred)->font(), QApplication::font());

        // Label name, point size (0: the window's standard font), bold.
        const std::tuple<const char *, qreal, bool> labels[] = {
            {"Label1", 13.5, true}, {"Label2", 0, false}, {"Label3", 0, false},
            {"Label4", 8.25, true}, {"Label5", 0, false}, {"Label6", 9.75, true},
            {"Label7", 0, false}};
        QWidget *about = openActive(About);
        QVERIFY(about);
        QCOMPARE(command1(about)->font(), QApplication::font());
        for (const auto &[name, pointSize, bold] : labels) {
            const QLabel *label = about->findChild<QLabel *>(name);
            QVERIFY2(label, name);
            // Zero marks a label that must keep the application font unchanged, so the whole font
            // is compared instead of a size.
            if (pointSize == 0) {
                QCOMPARE(label->font(), QApplication::font());
            } else {
                // pointSizeF() is needed for fractional sizes such as 8.25, which the integer
                // pointSize() can't express.
                QCOMPARE(label->font().pointSizeF(), pointSize);
                QCOMPARE(QFontInfo(label->font()).family(), QStringLiteral("Liberation Sans"));
            }
            QCOMPARE(label->font().bold(), bold);
        }
    }

    void aboutTexts_data() {
        // A row with an empty text skips the exact comparison and relies on its fragments; a row
        // with an exact text leaves the fragments empty.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text"); // exact; else the fragments that must appear
        QTest::addColumn<QStringList>("mentions");
        QTest::newRow("Label1") << "Label1"
                                << "" << QStringList{"Quillane Audio Works"};
        QTest::newRow("Label2") << "Label2"
                                << ""
                                << QStringList{"M. Ardent", "Quillane Audio Works",
                                               "comments@quillane.example", "MIT licence",
                                               "free to use it, change it and pass it on"};
        QTest::newRow("Label3") << "Label3"
                                << "Version 1.0 - 16 Jul 2000" << QStringList{};
        QTest::newRow("Label4") << "Label4"
                                << ""
                                << QStringList{"www.quillane.example", "articles", "projects",
                                               "audio"};
        QTest::newRow("Label5")
            << "Label5"
            << "This filter alignment is highly dependent on the parameters of the opamp used.  "
               "With typical fast opamps, the Q must be limited to about 10 at unity gain.  With "
               "higher gain, filter Q will be reduced due to the inherent opamp limitations."
            << QStringList{};
        QTest::newRow("Label6") << "Label6"
                                << "The Multiple Feedback Bandpass Filter" << QStringList{};
        QTest::newRow("Label7")
            << "Label7"
            << "Generally, use the best opamp you can afford, especially for in-line audio use.  "
               "For other circuits, such as \"spectrum analysers\", the opamp quality will still "
               "determine the high frequency limits.  Other (better) bandpass circuits exist, but "
               "their complexity is such that they are uneconomical in multi-filter circuits."
            << QStringList{};
    }
    void aboutTexts() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QStringList, mentions);
        QWidget *w = openActive(About);
        QVERIFY(w);
        const QLabel *label = w->findChild<QLabel *>(name);
        QVERIFY(label);
        if (!text.isEmpty())
            QCOMPARE(label->text(), text);
        for (const QString &mention : mentions)
            QVERIFY2(label->text().contains(mention), qPrintable(mention));
        QVERIFY(label->wordWrap());
        QCOMPARE(label->alignment(), Qt::AlignLeft | Qt::AlignTop);
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);

        // Within the label and within the window: Label3 reaches past the right edge.
        const int visibleWidth = qMin(label->width(), w->width() - label->x());
        // Wraps at the label's own width, in a box ten times as high, so that overlong text has
        // room to measure taller than the label.
        const QRect needed = label->fontMetrics().boundingRect(
            QRect(0, 0, label->width(), 10 * label->height()), Qt::TextWordWrap, label->text());
        // Wrapping can't break a single long word, so the width may still exceed the label's and
        // needs its own check.
        QVERIFY2(needed.width() <= visibleWidth, qPrintable(QString::number(needed.width())));
        QVERIFY2(needed.height() <= label->height(), qPrintable(QString::number(needed.height())));
    }

    void focusOnOpen_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("focus");
        QTest::newRow("preferred") << int(Preferred) << "Text1";
        QTest::newRow("octaves") << int(Octaves) << "Text1";
        QTest::newRow("Aboutbox") << int(About) << "Command1";
    }
    void focusOnOpen() {
        QFETCH(int, kind);
        QFETCH(QString, focus);
        QWidget *w = openActive(kind);
        QVERIFY(w);
        // Focus can arrive slightly after activation, so this polls instead of checking once.
        QTRY_VERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        QCOMPARE(QApplication::focusWidget()->window(), w);
        if (QPlainTextEdit *text = text1(w)) {
            // The caret and the view must both be at the top. Filling the editor in a way that
            // left the caret at the end would scroll the opening lines out of sight.
            QCOMPARE(text->textCursor().position(), 0);
            QCOMPARE(text->verticalScrollBar()->value(), 0);
            QVERIFY(text->verticalScrollBar()->maximum() > 0); // there is something to scroll
            QCOMPARE(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
            QCOMPARE(text->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
            QVERIFY(!text->isReadOnly());
            // Tab order: Text1, then Ok, then round again.
            QTest::keyClick(text, Qt::Key_Tab);
            // The editor has to give the Tab key up. If it typed a tab character instead, focus
            // would stay in the text and this would fail.
            QCOMPARE(QApplication::focusWidget(), command1(w));
            QTest::keyClick(command1(w), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), text);
        }
        QPushButton *ok = command1(w);
        QCOMPARE(ok->text(), QStringLiteral("&Ok"));
        // Neither kind of default is allowed, since either could let Enter press the button.
        // keysCloseNothing() tests the effect.
        QVERIFY(!ok->isDefault());
        QVERIFY(!ok->autoDefault());
    }

    void openTwice_data() { addAllKinds(); }
    void openTwice() {
        QFETCH(int, kind);
        QWidget *first = openActive(kind);
        QVERIFY(first);
        const QString name = first->objectName();
        const QString shown = text1(first) ? text1(first)->toPlainText() : QString();
        // Asks for the window again while it is still open. The same pointer must come back, with
        // the text as it was.
        show(kind);
        QCOMPARE(window(kind), first);
        qsizetype windows = 0;
        // Counts the live windows by name, because a second copy could exist without the owner's
        // accessor revealing it. Each match adds 1.
        for (QWidget *top : QApplication::topLevelWidgets())
            windows += top->objectName() == name;
        QCOMPARE(windows, 1);
        if (QPlainTextEdit *text = text1(first))
            QCOMPARE(text->toPlainText(), shown);
    }

    void editLastsUntilClosed_data() { addTextKinds(); }
    void editLastsUntilClosed() {
        QFETCH(int, kind);
        QWidget *w = openActive(kind);
        QVERIFY(w);
        const QString built = text1(w)->toPlainText();
        // The caret starts at position 0, so the typed words land in front of the built text.
        QTest::keyClicks(text1(w), "my note ");
        QCOMPARE(text1(w)->toPlainText(), QStringLiteral("my note ") + built);
        // Moves the window off its starting place, so that a repeated show which reset the
        // position would be noticed.
        w->move(20, 30);

        show(kind);
        QCOMPARE(window(kind), w);
        QCOMPARE(text1(w)->toPlainText(), QStringLiteral("my note ") + built);
        QCOMPARE(w->pos(), QPoint(20, 30));

        QTest::mouseClick(command1(w), Qt::LeftButton);
        // The window may be deleted a little after the click, once events are processed, so this
        // waits for the owner's pointer to clear.
        QTRY_VERIFY(!window(kind));
        QWidget *again = openActive(kind);
        QVERIFY(again);
        // The reopened window is a new one: the note is gone and the position is back at 209, 233
        // instead of 20, 30.
        QCOMPARE(text1(again)->toPlainText(), built);
        QCOMPARE(again->pos(), QPoint(209, 233));
    }

    void stacking() {
        QWidget *preferred = openActive(Preferred);
        QWidget *octaves = openActive(Octaves);
        QVERIFY(preferred && octaves);
        QCOMPARE(preferred->geometry(), octaves->geometry());
        // Because the two rectangles are equal, either window hides the other completely, and this
        // one point tells which is on top. It lies within the About rectangle too.
        const QPoint centre = octaves->geometry().center();
        QCOMPARE(QApplication::activeWindow(), octaves);
        // The window system may restack with a delay, so the checks of what lies on top are
        // retried.
        QTRY_COMPARE(QApplication::topLevelAt(centre), octaves);

        // Choosing the one below brings it up, without building it again.
        m_windows->showPreferred();
        QCOMPARE(m_windows->preferred(), preferred);
        QVERIFY(QTest::qWaitForWindowActive(preferred));
        QTRY_COMPARE(QApplication::topLevelAt(centre), preferred);

        // About lies over both; closing one window leaves the others open.
        QWidget *about = openActive(About);
        QVERIFY(about);
        QTRY_COMPARE(QApplication::topLevelAt(centre), about);
        command1(about)->click();
        QTRY_VERIFY(!m_windows->aboutbox());
        QVERIFY(preferred->isVisible() && octaves->isVisible());
        // The preferred window was raised last before About opened, so it must be the one that
        // reappears.
        QTRY_COMPARE(QApplication::topLevelAt(centre), preferred);
    }

    void minimizedComesBack() {
        QWidget *w = openActive(Octaves);
        QVERIFY(w);
        // Showing the window again has to clear this state at once, as the last check doesn't
        // wait.
        w->setWindowState(Qt::WindowMinimized);
        m_windows->showOctaves();
        QCOMPARE(m_windows->octaves(), w);
        QVERIFY(!w->isMinimized());
    }

    void okCloses_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("how");
        // Three windows times three ways to press the button gives nine rows.
        for (int kind : {Preferred, Octaves, About})
            for (const char *how : {"click", "Alt+O", "Space"})
                QTest::addRow("%s %s",
                              kind == Preferred ? "preferred"
                              : kind == Octaves ? "octaves"
                                                : "Aboutbox",
                              how)
                    << kind << how;
    }
    void okCloses() {
        QFETCH(int, kind);
        QFETCH(QString, how);
        // A QPointer turns null when its object is destroyed, so the test can tell a deleted
        // window from a hidden one without touching freed memory.
        QPointer<QWidget> w = openActive(kind);
        QVERIFY(w);
        QPushButton *ok = command1(w);
        if (how == "click") {
            QTest::mouseClick(ok, Qt::LeftButton);
        } else if (how == "Alt+O") {
            // The key goes to whatever has focus, which is the editor in the text windows. The
            // button's mnemonic, the O in "&Ok", must act from there instead of a letter being
            // typed.
            QTest::keyClick(w->focusWidget(), Qt::Key_O, Qt::AltModifier);
        } else {
            // Space presses a button only while it has focus, and in the text windows focus starts
            // in the editor.
            ok->setFocus();
            QTest::keyClick(ok, Qt::Key_Space);
        }
        QTRY_VERIFY(!w);
        QVERIFY(!window(kind));
    }

    // Neither key reaches a button: Escape does nothing, Enter is typed into the text.
    void keysCloseNothing_data() { addAllKinds(); }
    void keysCloseNothing() {
        QFETCH(int, kind);
        QPointer<QWidget> w = openActive(kind);
        QVERIFY(w);
        // This is the editor in the text windows and the Ok button in About, so the button is
        // tested with focus as well.
        QWidget *focus = w->focusWidget();
        QVERIFY(focus);
        QPlainTextEdit *text = text1(w);
        const int blocks = text ? text->blockCount() : 0;
        QTest::keyClick(focus, Qt::Key_Escape);
        QTest::keyClick(focus, Qt::Key_Return);
        QTest::keyClick(focus, Qt::Key_Enter);
        QTest::qWait(50); // a close would delete the window on the way
        QVERIFY(w);
        QVERIFY(w->isVisible());
        if (text) {
            // Return and Enter each split the first paragraph at the caret, so 37 blocks become 39
            // and the first one is left empty.
            QCOMPARE(text->blockCount(), blocks + 2);
            QCOMPARE(text->document()->firstBlock().text(), QString());
        }
    }

    // What Exit relies on: the owner going takes every open window with it.
    void ownerClosesAll() {
        QPointer<QWidget> windows[] = {openActive(Preferred), openActive(Octaves),
                                       openActive(About)};
        // Without this check a window that never opened would be null from the start and would
        // pass the final check unnoticed.
        for (const auto &w : windows)
            QVERIFY(w);
        // No events are processed between this and the checks below, so the windows must be
        // destroyed by the time the owner is gone, not scheduled for later.
        m_windows.reset();
        for (const auto &w : windows)
            QVERIFY(!w);
    }
};

// Creates the QApplication before any slot runs, so initTestCase() has one to set up. The moc
// include that follows is needed because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestWindows)
#include "test_windows.moc"
