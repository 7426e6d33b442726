// Build-time tool: turns the one pixel-art application icon into the PNGs a
// desktop menu looks for and the multi-size .ico the Windows executable
// carries, so no rendered copy of the icon is ever kept by hand.
//
// Usage: iconrender SOURCE OUTDIR NAME SIZE...
// Writes OUTDIR/<SIZE>x<SIZE>/NAME.png for every SIZE and OUTDIR/NAME.ico.

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

namespace {

// Enlarged, each target pixel repeats the source pixel it falls on, the rule
// the program uses for its own window icon on high-density screens, so that a
// 48-pixel icon is as sharp as a 64-pixel one instead of blurred by blending.
// Reduced, each target pixel becomes the exact average of the source area it
// covers (computed on a grid both sizes divide), which keeps every thin stroke
// of the logo as a lighter line instead of dropping it, as nearest-neighbour
// does at 16 and 24 pixels.
QImage resample(const QImage &source, int size) {
    const QImage src = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int n = src.width();
    if (size >= n) {
        QImage out(size, size, QImage::Format_ARGB32);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                out.setPixel(x, y, source.pixel(x * n / size, y * n / size));
        return out;
    }
    const int grid = std::lcm(n, size);
    const int perSource = grid / n;
    const int perTarget = grid / size;
    const int cells = perTarget * perTarget;

    QImage out(size, size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size; ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < size; ++x) {
            int a = 0, r = 0, g = 0, b = 0;
            for (int v = y * perTarget; v < (y + 1) * perTarget; ++v) {
                const auto *srcLine =
                    reinterpret_cast<const QRgb *>(src.constScanLine(v / perSource));
                for (int u = x * perTarget; u < (x + 1) * perTarget; ++u) {
                    const QRgb p = srcLine[u / perSource];
                    a += qAlpha(p);
                    r += qRed(p);
                    g += qGreen(p);
                    b += qBlue(p);
                }
            }
            const auto mean = [cells](int sum) { return (sum + cells / 2) / cells; };
            line[x] = qRgba(mean(r), mean(g), mean(b), mean(a));
        }
    }
    return out.convertToFormat(QImage::Format_ARGB32);
}

QByteArray pngData(const QImage &image) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

// A classic icon image: 32-bit BGRA rows bottom-up, then the 1-bit AND mask
// that older renderers use for transparency.
QByteArray dibData(const QImage &image) {
    const int w = image.width();
    const int h = image.height();
    const int maskStride = ((w + 31) / 32) * 4;

    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint32(40) << qint32(w) << qint32(2 * h) // colour and mask stacked
        << quint16(1) << quint16(32) << quint32(0)   // planes, bits, uncompressed
        << quint32(w * h * 4 + maskStride * h) << qint32(0) << qint32(0) << quint32(0)
        << quint32(0);
    for (int y = h - 1; y >= 0; --y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            out << quint8(qBlue(line[x])) << quint8(qGreen(line[x])) << quint8(qRed(line[x]))
                << quint8(qAlpha(line[x]));
    }
    for (int y = h - 1; y >= 0; --y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        QByteArray row(maskStride, '\0');
        for (int x = 0; x < w; ++x)
            if (qAlpha(line[x]) == 0)
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        out.writeRawData(row.constData(), row.size());
    }
    return data;
}

// The sizes the Windows shell asks for; 256 is stored as PNG, as Windows
// expects, the small ones as bitmaps every reader understands.
QByteArray icoData(const std::vector<QImage> &images) {
    std::vector<QByteArray> payloads;
    for (const QImage &image : images)
        payloads.push_back(image.width() >= 256 ? pngData(image) : dibData(image));

    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint16(0) << quint16(1) << quint16(images.size());
    quint32 offset = 6 + 16 * quint32(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const int size = images[i].width();
        const auto side = quint8(size >= 256 ? 0 : size); // 0 stands for 256
        out << side << side << quint8(0) << quint8(0) << quint16(1) << quint16(32)
            << quint32(payloads[i].size()) << offset;
        offset += quint32(payloads[i].size());
    }
    for (const QByteArray &payload : payloads)
        out.writeRawData(payload.constData(), payload.size());
    return data;
}

bool writeFile(const QString &path, const QByteArray &data) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.flush();
}

int fail(const QString &message) {
    std::fprintf(stderr, "iconrender: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc < 5)
        return fail(QStringLiteral("usage: iconrender SOURCE OUTDIR NAME SIZE..."));
    const QString sourcePath = QString::fromLocal8Bit(argv[1]);
    const QDir outDir(QString::fromLocal8Bit(argv[2]));
    const QString name = QString::fromLocal8Bit(argv[3]);

    const QImage source(sourcePath);
    if (source.isNull())
        return fail(QStringLiteral("cannot read %1").arg(sourcePath));
    if (source.width() != source.height())
        return fail(QStringLiteral("%1 is not square").arg(sourcePath));

    constexpr int windowsSizes[] = {16, 24, 32, 48, 256};
    std::vector<QImage> icoImages;
    for (int i = 4; i < argc; ++i) {
        bool ok = false;
        const int size = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        if (!ok || size < 1 || size > 1024)
            return fail(QStringLiteral("bad size %1").arg(QString::fromLocal8Bit(argv[i])));
        const QImage image = resample(source, size);
        const QString dir = QStringLiteral("%1x%1").arg(size);
        if (!outDir.mkpath(dir) ||
            !writeFile(outDir.filePath(dir + QLatin1Char('/') + name + QStringLiteral(".png")),
                       pngData(image)))
            return fail(QStringLiteral("cannot write the %1 pixel icon").arg(size));
        if (std::find(std::begin(windowsSizes), std::end(windowsSizes), size) !=
            std::end(windowsSizes))
            icoImages.push_back(image);
    }
    if (icoImages.empty())
        return fail(QStringLiteral("none of the sizes suits a Windows icon"));
    if (!writeFile(outDir.filePath(name + QStringLiteral(".ico")), icoData(icoImages)))
        return fail(QStringLiteral("cannot write %1.ico").arg(name));
    return 0;
}
