#include "windows/aboutbox.h"

#include "resources/appicon.h"
#include "windows/accessibleroles.h"
#include "windows/placement.h"
#include "windows/twips.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace quillane {
namespace {

struct LabelFont {
    qreal pointSize; // 0: the window's standard font
    bool bold;
};
constexpr LabelFont kStandardFont{0, false};

struct LabelDefinition {
    const char *name;
    int left, top, width, height; // twips
    LabelFont font;
    const char *text;
};

// In tab order, which labels ignore anyway.
const LabelDefinition kLabels[] = {
    {"Label1", 90, 135, 3210, 420, {13.5, true}, "Quillane Audio Works"},
    {"Label2", 45, 720, 5250, 975, kStandardFont,
     "Quillane is written by M. Ardent and published by Quillane Audio Works.  Under the MIT "
     "licence you are free to use it, change it and pass it on; see the licence that comes with "
     "it for the terms.  Please send comments to comments@quillane.example"},
    {"Label3", 3480, 270, 1995, 240, kStandardFont, "Version 1.0 - 16 Jul 2000"},
    {"Label4",
     120,
     4200,
     5175,
     615,
     {8.25, true},
     "Visit www.quillane.example for articles, projects and many other audio topics."},
    {"Label5", 120, 2160, 5175, 765, kStandardFont,
     "This filter alignment is highly dependent on the parameters of the opamp used.  With "
     "typical fast opamps, the Q must be limited to about 10 at unity gain.  With higher gain, "
     "filter Q will be reduced due to the inherent opamp limitations."},
    {"Label6", 120, 1920, 5055, 240, {9.75, true}, "The Multiple Feedback Bandpass Filter"},
    {"Label7", 120, 3000, 5175, 975, kStandardFont,
     "Generally, use the best opamp you can afford, especially for in-line audio use.  For other "
     "circuits, such as \"spectrum analysers\", the opamp quality will still determine the high "
     "frequency limits.  Other (better) bandpass circuits exist, but their complexity is such "
     "that they are uneconomical in multi-filter circuits."},
};

// Horizontal separators `Line1`(0..2) by their end points, in twips.
struct LineDefinition {
    int x1, x2, y;
};
const LineDefinition kLines[] = {{0, 5400, 1800}, {-120, 5280, 600}, {0, 5400, 4080}};

} // namespace

AboutBox::AboutBox()
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
      Command1(new QPushButton(QStringLiteral("&Ok"), this)) {
    setObjectName(QStringLiteral("Aboutbox"));
    setWindowTitle(QStringLiteral("About Quillane"));
    setWindowIcon(appIcon());
    setAttribute(Qt::WA_DeleteOnClose);
    placeWindow(this, twipsRect(2055, 2520, 5415, 5370));

    for (const LabelDefinition &definition : kLabels) {
        auto *label = new QLabel(QString::fromUtf8(definition.text), this);
        label->setObjectName(QString::fromLatin1(definition.name));
        label->setGeometry(
            twipsRect(definition.left, definition.top, definition.width, definition.height));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        if (definition.font.pointSize > 0) {
            QFont font(QStringLiteral("MS Sans Serif"));
            font.setPointSizeF(definition.font.pointSize);
            font.setBold(definition.font.bold);
            label->setFont(font);
            // The bold labels head the window and its advice.
            if (definition.font.pointSize > 9)
                markHeading(label);
        }
    }

    for (int index = 0; index < int(std::size(kLines)); ++index) {
        const LineDefinition &line = kLines[index];
        auto *frame = new QFrame(this);
        frame->setObjectName(QStringLiteral("Line1"));
        frame->setProperty("index", index);
        frame->setFrameShape(QFrame::HLine);
        frame->setFrameShadow(QFrame::Plain);
        frame->setLineWidth(1);
        const int left = twipsToPixels(line.x1);
        frame->setGeometry(left, twipsToPixels(line.y), twipsToPixels(line.x2) - left, 1);
    }

    auto *Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(twipsRect(120, 4920, 480, 480));
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setPixmap(appIcon().pixmap(32, 32));
    Image1->setAccessibleName(QStringLiteral("Logo"));
    Image1->setAccessibleDescription(
        QStringLiteral("The initials QA of Quillane Audio Works in a frame with rounded corners"));

    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(twipsRect(3840, 5040, 1500, 255));
    // Escape and Enter close nothing here; only Ok, Alt+O, Space on it, or the frame.
    Command1->setAutoDefault(false);
    Command1->setDefault(false);
    Command1->setAccessibleDescription(QStringLiteral("Closes this window"));
    connect(Command1, &QPushButton::clicked, this, &QWidget::close);
    Command1->setFocus();
}

bool AboutBox::event(QEvent *event) {
    // Ok is the only control that takes the focus and Tab cannot move it, so
    // the style would wait for a key before drawing the focus; a keyboard user
    // must see from the start where Space goes.
    if (event->type() == QEvent::WindowActivate && !testAttribute(Qt::WA_KeyboardFocusChange)) {
        setAttribute(Qt::WA_KeyboardFocusChange);
        Command1->update();
    }
    return QWidget::event(event);
}

} // namespace quillane
