// The floor the start-up benchmark measures Quillane against: a bare Qt Widgets
// program with one window of the main window's size that shows one line of text
// in the default font. Any window that shows text pays for what this one loads:
// the platform plugin, the style, fontconfig and one font face.
//
// Given a family and a point size, it uses that font instead, which separates
// the cost of the font Quillane chose from the cost of the rest of its window.

#include <QApplication>
#include <QFont>
#include <QLabel>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    if (argc == 3) {
        QFont font(QString::fromLocal8Bit(argv[1]));
        font.setPointSizeF(QString::fromLocal8Bit(argv[2]).toDouble());
        QApplication::setFont(font);
    }
    QLabel label(QStringLiteral("One line of text in a bare window."));
    label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The main window's frame: a 353 x 401 client area below a 17-pixel menu bar,
    // so that both programs fill and send the same number of pixels.
    label.setGeometry(132, 96, 353, 418);
    label.show();
    return QApplication::exec();
}
