#include "app/appsetup.h"

#include "app/deferrediconstyle.h"
#include "resources/appicon.h"
#include "windows/accessibleroles.h"

#include <QApplication>
#include <QFont>

namespace quillane {

void setUpApplication() {
    QCoreApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLANE_VERSION));
    QApplication::setWindowIcon(appIcon());
    // The style Qt picked (or the one -style named), with one icon read late.
    QApplication::setStyle(new DeferredIconStyle(QApplication::style()));
    installAccessibleRoles();

    // The heading is set in "MS Sans Serif", which Linux does not have; without
    // the substitution fontconfig would pick whatever sans face it likes best.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    // The dialog font. Liberation Sans runs wider than the bitmap face the
    // window was drawn with: at 8 points the two instruction texts need a line
    // more than their labels hold. At 7.5 points (10 pixels) every text fits,
    // a field caption within the 48 pixels its field leaves it.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(7.5);
    QApplication::setFont(font);
}

} // namespace quillane
