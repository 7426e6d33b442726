#include "resources/schematicshapes.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace quillane {
namespace {

bool readInt(std::string_view word, int &value) {
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    return error == std::errc() && end == word.data() + word.size();
}

std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    while (!line.empty()) {
        const auto start = line.find_first_not_of(' ');
        if (start == std::string_view::npos)
            break;
        line.remove_prefix(start);
        const auto end = std::min(line.find(' '), line.size());
        out.push_back(line.substr(0, end));
        line.remove_prefix(end);
    }
    return out;
}

SchematicShapes readShapes() {
    QFile file(QStringLiteral(":/resources/schematic.shapes"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    SchematicShapes result;
    std::string_view rest(data.constData(), std::size_t(data.size()));
    while (!rest.empty()) {
        const auto end = std::min(rest.find('\n'), rest.size());
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (line.empty() || line.front() == '#')
            continue;
        const auto w = words(line);
        if (w.size() == 3 && w[0] == "size") {
            int width = 0, height = 0;
            if (!readInt(w[1], width) || !readInt(w[2], height))
                return {};
            result.size = QSize(width, height);
            continue;
        }
        using Kind = SchematicShape::Kind;
        static constexpr std::pair<std::string_view, Kind> kinds[] = {
            {"line", Kind::Line},   {"box", Kind::Box},     {"oval", Kind::Oval},
            {"slant", Kind::Slant}, {"glyph", Kind::Glyph},
        };
        const auto kind = std::ranges::find(kinds, w.empty() ? std::string_view() : w[0],
                                            &std::pair<std::string_view, Kind>::first);
        SchematicShape shape{};
        if (w.size() != 5 || kind == std::end(kinds) || !readInt(w[1], shape.x0) ||
            !readInt(w[2], shape.y0) || !readInt(w[3], shape.x1) || !readInt(w[4], shape.y1))
            return {}; // a damaged file draws nothing rather than half a circuit
        shape.kind = kind->second;
        result.shapes.push_back(shape);
    }
    if (result.size.isEmpty())
        return {};
    return result;
}

} // namespace

const SchematicShapes &schematicShapes() {
    static const SchematicShapes shapes = readShapes();
    return shapes;
}

QImage drawSchematic(const SchematicShapes &shapes, qreal ratio) {
    const QSize size(int(std::ceil(shapes.size.width() * ratio)),
                     int(std::ceil(shapes.size.height() * ratio)));
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);

    // A one-pixel stroke becomes `stroke` device pixels, centred where the
    // pixel's centre falls; at ratio 1 that is the pixel itself.
    const int stroke = std::max(1, int(std::lround(ratio)));
    const auto start = [&](int pixel) {
        return int(std::lround((pixel + 0.5) * ratio - stroke / 2.0));
    };
    // A filled box keeps its outer edges, rounded to device pixels.
    const auto edge = [&](int pixel) { return int(std::lround(pixel * ratio)); };
    const bool exact = ratio == 1.0;

    for (const SchematicShape &s : shapes.shapes) {
        switch (s.kind) {
        case SchematicShape::Kind::Line:
        case SchematicShape::Kind::Glyph:
            painter.fillRect(QRect(QPoint(start(s.x0), start(s.y0)),
                                   QPoint(start(s.x1) + stroke - 1, start(s.y1) + stroke - 1)),
                             Qt::black);
            break;
        case SchematicShape::Kind::Box:
            painter.fillRect(QRect(QPoint(edge(s.x0), edge(s.y0)),
                                   QPoint(edge(s.x1 + 1) - 1, edge(s.y1 + 1) - 1)),
                             Qt::black);
            break;
        case SchematicShape::Kind::Oval:
            if (exact) {
                // The bitmap's way: a box with its corner pixels cut.
                painter.fillRect(QRect(QPoint(s.x0 + 1, s.y0), QPoint(s.x1 - 1, s.y1)), Qt::black);
                painter.fillRect(QRect(QPoint(s.x0, s.y0 + 1), QPoint(s.x1, s.y1 - 1)), Qt::black);
            } else {
                painter.setRenderHint(QPainter::Antialiasing, true);
                painter.drawEllipse(QRectF(s.x0 * ratio, s.y0 * ratio, (s.x1 - s.x0 + 1) * ratio,
                                           (s.y1 - s.y0 + 1) * ratio));
                painter.setRenderHint(QPainter::Antialiasing, false);
            }
            break;
        case SchematicShape::Kind::Slant:
            if (exact) {
                // Steps two pixels long, one pixel high.
                const int step = s.y1 > s.y0 ? 1 : -1;
                for (int x = s.x0; x <= s.x1; ++x)
                    painter.fillRect(QRect(x, s.y0 + step * ((x - s.x0) / 2), 1, 1), Qt::black);
            } else {
                painter.setRenderHint(QPainter::Antialiasing, true);
                // Never thinner than two device pixels: a smoothed line one
                // pixel wide is grey all through. Square ends reach the tip.
                painter.setPen(QPen(Qt::black, std::ceil(ratio), Qt::SolidLine, Qt::SquareCap));
                painter.drawLine(QPointF((s.x0 + 0.5) * ratio, (s.y0 + 0.5) * ratio),
                                 QPointF((s.x1 + 0.5) * ratio, (s.y1 + 0.5) * ratio));
                painter.setPen(Qt::NoPen);
                painter.setRenderHint(QPainter::Antialiasing, false);
            }
            break;
        }
    }
    painter.end();
    image.setDevicePixelRatio(ratio);
    return image;
}

} // namespace quillane
