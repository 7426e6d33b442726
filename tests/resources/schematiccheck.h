#pragma once
// One check of a drawn schematic against the bitmap and its shapes, for the
// drawing itself and for screenshots of the main window at any pixel ratio:
// every stroke in its place and near-black, the paper around it near-white,
// and grey only as a one-pixel edge of the smoothed dots and slants.

#include "resources/schematicshapes.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <cmath>

namespace quillane::testing {

inline int luminance(QRgb p) {
    return (qRed(p) * 299 + qGreen(p) * 587 + qBlue(p) * 114) / 1000;
}

// `shot` holds the picture box from its top-left corner in device pixels;
// `bitmap` the schematic bitmap. Only the first `rows` rows of the bitmap
// count (the box clips the rest). Returns what is wrong, at most a few lines.
inline QStringList schematicFaults(const QImage &shot, const QImage &bitmap,
                                   const SchematicShapes &shapes, qreal ratio, int rows) {
    QStringList faults;
    const auto fault = [&](const QString &text) {
        if (faults.size() < 8)
            faults << text;
    };
    const QImage image = shot.convertToFormat(QImage::Format_RGB32);
    const QImage bits = bitmap.convertToFormat(QImage::Format_RGB32);
    const int width = int(std::floor(bits.width() * ratio));
    const int height = int(std::floor(rows * ratio));
    if (image.width() < width || image.height() < height)
        return {QStringLiteral("the shot is %1x%2, below %3x%4")
                    .arg(image.width())
                    .arg(image.height())
                    .arg(width)
                    .arg(height)};
    const auto device = [&](qreal logical) { return int(std::floor(logical * ratio)); };
    const auto at = [&](qreal x, qreal y) { return luminance(image.pixel(device(x), device(y))); };
    const auto bitBlack = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < bits.width() && y < rows &&
               luminance(bits.pixel(x, y)) < 128;
    };

    // Every stroke where the shapes put it.
    for (const SchematicShape &s : shapes.shapes) {
        if (s.y0 >= rows)
            continue;
        QList<QPointF> inside;
        switch (s.kind) {
        case SchematicShape::Kind::Line:
        case SchematicShape::Kind::Glyph:
        case SchematicShape::Kind::Box:
            for (int y = s.y0; y <= s.y1; ++y)
                for (int x = s.x0; x <= s.x1; ++x)
                    inside << QPointF(x + 0.5, y + 0.5);
            break;
        case SchematicShape::Kind::Oval:
            inside << QPointF((s.x0 + s.x1 + 1) / 2.0, (s.y0 + s.y1 + 1) / 2.0);
            break;
        case SchematicShape::Kind::Slant:
            // Where the steps of the bitmap and the straight line agree.
            for (int x = s.x0; x <= s.x1; x += 2)
                inside << QPointF(x + 0.5, s.y0 + 0.5 + (x - s.x0) * (s.y1 > s.y0 ? 0.5 : -0.5));
            break;
        }
        for (const QPointF &p : inside)
            if (at(p.x(), p.y()) > 96)
                fault(QStringLiteral("not black at (%1, %2), luminance %3")
                          .arg(p.x())
                          .arg(p.y())
                          .arg(at(p.x(), p.y())));
    }

    // White wherever the bitmap has nothing within two pixels.
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < bits.width(); ++x) {
            bool clear = true;
            for (int dy = -2; dy <= 2 && clear; ++dy)
                for (int dx = -2; dx <= 2 && clear; ++dx)
                    clear = !bitBlack(x + dx, y + dy);
            if (clear && at(x + 0.5, y + 0.5) < 224)
                fault(QStringLiteral("not white at (%1, %2)").arg(x).arg(y));
        }

    // Sharp: near-black or near-white, grey only one pixel deep at the edge of
    // a smoothed shape.
    QList<QRect> smoothed;
    for (const SchematicShape &s : shapes.shapes)
        if (s.kind == SchematicShape::Kind::Oval || s.kind == SchematicShape::Kind::Slant)
            smoothed << QRect(
                QPoint(device(std::min(s.x0, s.x1) - 1), device(std::min(s.y0, s.y1) - 1)),
                QPoint(device(std::max(s.x0, s.x1) + 2), device(std::max(s.y0, s.y1) + 2)));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int l = luminance(image.pixel(x, y));
            if (l <= 64 || l >= 191)
                continue;
            const bool allowed = std::any_of(smoothed.cbegin(), smoothed.cend(),
                                             [&](const QRect &r) { return r.contains(x, y); });
            bool nextToBlack = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int u = x + dx, v = y + dy;
                    if (u >= 0 && v >= 0 && u < image.width() && v < image.height() &&
                        luminance(image.pixel(u, v)) <= 64)
                        nextToBlack = true;
                }
            if (!allowed)
                fault(QStringLiteral("grey %1 at device (%2, %3) on a straight stroke")
                          .arg(l)
                          .arg(x)
                          .arg(y));
            else if (!nextToBlack)
                fault(QStringLiteral("grey %1 at device (%2, %3) more than a pixel from black")
                          .arg(l)
                          .arg(x)
                          .arg(y));
        }
    return faults;
}

} // namespace quillane::testing
