#include "designwindows/windowsettings.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSettings>

namespace quillane {
namespace {

// One file for the program, $XDG_CONFIG_HOME/quillane/quillane.conf on Linux;
// named here rather than through the application's organisation, which the
// main window leaves unset.
QSettings store() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("quillane"),
                     QStringLiteral("quillane"));
}

} // namespace

WindowSettings::WindowSettings(QString kind) : m_kind(std::move(kind)) {}

QString WindowSettings::key(const char *name) const {
    return m_kind + QLatin1Char('/') + QLatin1String(name);
}

QByteArray WindowSettings::geometry() const {
    return store().value(key(kGeometry)).toByteArray();
}

QList<QByteArray> WindowSettings::panes() const {
    QList<QByteArray> panes;
    for (const QVariant &pane : store().value(key(kPanes)).toList())
        panes << pane.toByteArray();
    return panes;
}

std::optional<double> WindowSettings::share(const char *name) const {
    bool ok = false;
    const double share = store().value(key(name)).toDouble(&ok);
    if (!ok || !(share > 0 && share < 1))
        return std::nullopt;
    return share;
}

void WindowSettings::keepShare(const char *name, double share) {
    store().setValue(key(name), share);
}

std::optional<QJsonObject> WindowSettings::inputs() const {
    const QByteArray json = store().value(key(kInputs)).toString().toUtf8();
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return std::nullopt;
    return QJsonObject{{QStringLiteral("inputs"), document.object()}};
}

void WindowSettings::keepWindow(const QByteArray &geometry, const QList<QByteArray> &panes,
                                const QJsonObject &body) {
    QSettings settings = store();
    settings.setValue(key(kGeometry), geometry);
    QVariantList list;
    for (const QByteArray &pane : panes)
        list << pane;
    settings.setValue(key(kPanes), list);
    const QJsonObject inputs = body.value(QStringLiteral("inputs")).toObject();
    settings.setValue(key(kInputs),
                      QString::fromUtf8(QJsonDocument(inputs).toJson(QJsonDocument::Compact)));
}

QStringList WindowSettings::recentFiles() const {
    return store().value(key(kRecentFiles)).toStringList();
}

void WindowSettings::addRecentFile(const QString &path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList files = recentFiles();
    files.removeAll(absolute);
    files.prepend(absolute);
    store().setValue(key(kRecentFiles), files.mid(0, kRecentCount));
}

void WindowSettings::removeRecentFile(const QString &path) {
    QStringList files = recentFiles();
    files.removeAll(QFileInfo(path).absoluteFilePath());
    store().setValue(key(kRecentFiles), files);
}

void WindowSettings::clearRecentFiles() {
    store().remove(key(kRecentFiles));
}

QString WindowSettings::lastFolder() const {
    const QString folder = store().value(QLatin1String(kLastFolder)).toString();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::currentPath();
}

void WindowSettings::setLastFolder(const QString &folder) {
    store().setValue(QLatin1String(kLastFolder), folder);
}

void WindowSettings::forgetWindow() {
    QSettings settings = store();
    for (const char *name : {kGeometry, kPanes, kStageShare, kPlotShare, kInputs})
        settings.remove(key(name));
}

} // namespace quillane
