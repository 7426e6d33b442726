#include "windows/referencetextwindow.h"

#include "resources/appicon.h"
#include "windows/placement.h"
#include "windows/twips.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

namespace quillane {

ReferenceTextWindow::ReferenceTextWindow(const QString &name, const QString &title,
                                         const QString &text)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      Text1(new QPlainTextEdit(this)), Command1(new QPushButton(QStringLiteral("&Ok"), this)) {
    setObjectName(name);
    setWindowTitle(title);
    setWindowIcon(appIcon());
    setAttribute(Qt::WA_DeleteOnClose);
    // The client area's top-left corner goes to the same place at every opening.
    placeWindow(this, twipsRect(3135, 3495, 4320, 4395));

    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(twipsRect(0, 45, 4290, 3885));
    // Fixed pitch keeps the table columns under each other.
    Text1->setFont(QFont(QStringLiteral("Courier New"), 9, QFont::Bold));
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Text1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Without a horizontal scroll bar, a word wider than the area must still show.
    Text1->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Qt keeps paragraphs, not CR LF pairs: the user sees and copies LF lines.
    Text1->setPlainText(text);
    // Tab goes on to Ok, as in any other box of the program, rather than into the text.
    Text1->setTabChangesFocus(true);
    // Read as a document: named after the window, so a screen reader says
    // what the text is before reading it.
    Text1->setAccessibleName(title);
    Text1->setAccessibleDescription(QStringLiteral("Reference text"));
    Text1->moveCursor(QTextCursor::Start);

    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(twipsRect(2760, 4050, 1530, 285));
    // Enter belongs to the text and Escape to nobody: no button answers either.
    Command1->setAutoDefault(false);
    Command1->setDefault(false);
    Command1->setAccessibleDescription(QStringLiteral("Closes this window"));
    connect(Command1, &QPushButton::clicked, this, &QWidget::close);

    setTabOrder(Text1, Command1);
    Text1->setFocus();
}

} // namespace quillane
