#pragma once
// The roles a screen reader announces where Qt's own guess is wrong for this
// program's windows: the reference windows are windows, not panes; the
// separator lines are separators; and a label marked as a heading is one.

class QWidget;

namespace quillane {

// Marks `label` as a heading for assistive technology; what it shows is
// unchanged.
void markHeading(QWidget *label);

// Installs the roles; once, before the first window is read.
void installAccessibleRoles();

} // namespace quillane
