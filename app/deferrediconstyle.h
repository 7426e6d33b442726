#pragma once
// The application's style: the one Qt would use anyway, except that a standard
// icon is read only when it is first drawn. The menu bar asks for the icon of
// its overflow button as it is made, and reading those PNG files probes, and so
// loads, every image-format plugin installed: half a megabyte of memory and a
// millisecond at start, for a button shown only when the window is made
// narrower than its two menus.

#include <QProxyStyle>

namespace quillane {

class DeferredIconStyle : public QProxyStyle {
    Q_OBJECT
  public:
    // Takes over base, as QProxyStyle does.
    explicit DeferredIconStyle(QStyle *base);

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};

} // namespace quillane
