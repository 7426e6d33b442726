#include "designwindows/designfile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>
#include <cmath>
#include <memory>

namespace quillane::designfile {
namespace {

QString typeName(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("true or false");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a text");
    case QJsonValue::Array:
        return QStringLiteral("a list");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("missing");
}

// Bounds in messages as JSON would write them, with ".".
QString bound(double value) {
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact))
        .mid(1)
        .chopped(1);
}

} // namespace

std::variant<QByteArray, QString> readBytes(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("It cannot be read: %1.").arg(file.errorString());
    if (!QFileInfo(path).isFile())
        return QStringLiteral("It is not a file.");
    // Read one byte past the limit rather than trusting the size: a pipe or a
    // growing file reports none or a stale one.
    QByteArray bytes = file.read(kMaxBytes + 1);
    if (bytes.size() > kMaxBytes)
        return QStringLiteral("It is larger than %1 KiB, far too large for a design file.")
            .arg(kMaxBytes / 1024);
    if (file.error() != QFile::NoError)
        return QStringLiteral("It cannot be read: %1.").arg(file.errorString());
    return bytes;
}

std::optional<QString> writeBytes(const QString &path, const QByteArray &bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("It cannot be written: %1.").arg(file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return QStringLiteral("It cannot be written: %1.").arg(why);
    }
    if (!file.commit())
        return QStringLiteral("It cannot be written: %1.").arg(file.errorString());
    return std::nullopt;
}

std::variant<QJsonObject, QString> parse(const QByteArray &bytes, const QString &kind) {
    if (bytes.size() > kMaxBytes)
        return QStringLiteral("It is far too large for a design file.");
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return QStringLiteral("It is not a design file, or it is damaged: %1 at byte %2.")
            .arg(error.errorString())
            .arg(error.offset);
    if (!document.isObject())
        return QStringLiteral("It is not a design file: it holds no JSON object.");
    const QJsonObject body = document.object();
    const QJsonValue format = body.value(QStringLiteral("format"));
    if (!format.isDouble())
        return QStringLiteral("It is not a design file: it has no format version.");
    if (format.toDouble() != kFormat)
        return QStringLiteral("It was written in format %1; this version of Quillane reads "
                              "format %2 only.")
            .arg(bound(format.toDouble()))
            .arg(kFormat);
    const QJsonValue written = body.value(QStringLiteral("kind"));
    if (!written.isString())
        return QStringLiteral("It is not a design file: it does not say which window wrote it.");
    if (written.toString() != kind)
        return QStringLiteral("It holds a %1, not a %2: open it in the window that wrote it.")
            .arg(written.toString().left(40), kind);
    return body;
}

QByteArray serialize(const QJsonObject &body, const QString &kind) {
    QJsonObject object = body;
    object.insert(QStringLiteral("format"), kFormat);
    object.insert(QStringLiteral("kind"), kind);
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

Reader::Reader(const QJsonObject &object, QString path)
    : Reader(object, std::move(path), std::make_shared<QString>()) {}

Reader::Reader(const QJsonObject &object, QString path, std::shared_ptr<QString> error)
    : m_object(object), m_path(std::move(path)), m_error(std::move(error)) {}

QString Reader::name(const QString &key) const {
    return m_path.isEmpty() ? key : m_path + QLatin1Char('.') + key;
}

bool Reader::has(const QString &key) const {
    return m_object.contains(key);
}

QJsonValue Reader::value(const QString &key) {
    return ok() ? m_object.value(key) : QJsonValue();
}

void Reader::fail(const QString &problem) {
    if (ok())
        *m_error = problem;
}

Reader Reader::object(const QString &key) {
    const QJsonValue v = value(key);
    if (ok() && !v.isObject())
        fail(QStringLiteral("%1 must be an object, not %2.").arg(name(key), typeName(v)));
    return Reader(v.toObject(), name(key), m_error);
}

double Reader::number(const QString &key, double min, double max) {
    const QJsonValue v = value(key);
    if (!ok())
        return min;
    if (!v.isDouble()) {
        fail(QStringLiteral("%1 must be a number, not %2.").arg(name(key), typeName(v)));
        return min;
    }
    const double x = v.toDouble();
    if (!std::isfinite(x) || x < min || x > max) {
        fail(QStringLiteral("%1 must be a number from %2 to %3.")
                 .arg(name(key), bound(min), bound(max)));
        return min;
    }
    return x;
}

qint64 Reader::integer(const QString &key, qint64 min, qint64 max) {
    const double x = number(key, double(min), double(max));
    if (ok() && x != std::floor(x)) {
        fail(QStringLiteral("%1 must be a whole number.").arg(name(key)));
        return min;
    }
    return qint64(x);
}

QString Reader::oneOf(const QString &key, const QStringList &allowed) {
    const QJsonValue v = value(key);
    if (!ok())
        return allowed.value(0);
    if (v.isString()) {
        for (const QString &a : allowed)
            if (a.compare(v.toString(), Qt::CaseInsensitive) == 0)
                return a;
    }
    fail(
        QStringLiteral("%1 must be one of %2.").arg(name(key), allowed.join(QStringLiteral(", "))));
    return allowed.value(0);
}

bool Reader::boolean(const QString &key) {
    const QJsonValue v = value(key);
    if (ok() && !v.isBool())
        fail(QStringLiteral("%1 must be true or false, not %2.").arg(name(key), typeName(v)));
    return v.toBool();
}

} // namespace quillane::designfile
