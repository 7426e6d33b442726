#include "app/deferrediconstyle.h"

#include <QIconEngine>
#include <QPointer>
#include <QWidget>
#include <memory>

namespace quillane {
namespace {

// Stands in for a standard icon and asks the base style for it on first use.
class DeferredIconEngine : public QIconEngine {
  public:
    struct Source {
        QPointer<QStyle> style;
        QStyle::StandardPixmap which;
        QPointer<const QWidget> widget;
        QIcon icon;
        bool made = false;
    };

    explicit DeferredIconEngine(std::shared_ptr<Source> source) : m_source(std::move(source)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode,
               QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    // Sizes come in device pixels here; QIcon applies the pixel ratio itself.
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, 1.0, mode, state);
    }
    // Also in device pixels, which QIcon::actualSize() does not take; the pixmap
    // an engine makes for a size has the size it reports.
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        return pixmap(size, mode, state).size();
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    QString iconName() override { return icon().name(); }
    bool isNull() override { return icon().isNull(); }
    QString key() const override { return QStringLiteral("quillane_deferred"); }
    // Copies share the icon, so it is read once however often QIcon detaches.
    QIconEngine *clone() const override { return new DeferredIconEngine(m_source); }

  private:
    const QIcon &icon() {
        if (!m_source->made && m_source->style) {
            m_source->icon =
                m_source->style->standardIcon(m_source->which, nullptr, m_source->widget.data());
            m_source->made = true;
        }
        return m_source->icon;
    }

    std::shared_ptr<Source> m_source;
};

} // namespace

DeferredIconStyle::DeferredIconStyle(QStyle *base) : QProxyStyle(base) {}

QIcon DeferredIconStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption *option,
                                      const QWidget *widget) const {
    // Only the icon the main window makes at start and may never show; the rest
    // are asked for when they are about to be drawn anyway. The menu bar passes
    // no option, so there is none to keep.
    if (standardIcon != SP_ToolBarHorizontalExtensionButton || option)
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    auto source = std::make_shared<DeferredIconEngine::Source>();
    source->style = baseStyle();
    source->which = standardIcon;
    source->widget = widget;
    return QIcon(new DeferredIconEngine(std::move(source)));
}

} // namespace quillane
