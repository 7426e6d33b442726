#include "windows/accessibleroles.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFrame>
#include <QLabel>

namespace quillane {
namespace {

constexpr char kHeading[] = "quillane_heading";

QAccessibleInterface *roleFor(const QString &className, QObject *object) {
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    // Parentless QWidget windows would read as a bare pane ("filler").
    if (className == QLatin1String("quillane::ReferenceTextWindow") ||
        className == QLatin1String("quillane::AboutBox"))
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (className == QLatin1String("QFrame") &&
        static_cast<QFrame *>(widget)->frameShape() == QFrame::HLine)
        return new QAccessibleWidget(widget, QAccessible::Separator);
    if (className == QLatin1String("QLabel") && widget->property(kHeading).toBool())
        return new QAccessibleWidget(widget, QAccessible::Heading);
    return nullptr;
}

} // namespace

void markHeading(QWidget *label) {
    label->setProperty(kHeading, true);
    // A plain accessible widget reads its name, not the label's text.
    if (auto *l = qobject_cast<QLabel *>(label))
        label->setAccessibleName(l->text());
    // Setting the text may already have made and kept the label's interface
    // as a plain label's; drop that one so the next look makes a heading.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(label))
        if (made->role() != QAccessible::Heading)
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void installAccessibleRoles() {
    QAccessible::installFactory(roleFor);
}

} // namespace quillane
