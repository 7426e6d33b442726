#pragma once
// The schematic as the shapes it is drawn from (schematic.shapes, written by
// make_images.py beside the bitmap): on a screen of more than one device pixel
// per pixel the main window draws these instead of enlarging the bitmap, so
// that lines stay thin and sharp. At a ratio of 1 the same shapes give the
// bitmap back pixel for pixel, which the tests hold them to.

#include <QImage>
#include <QSize>
#include <vector>

namespace quillane {

struct SchematicShape {
    enum class Kind { Line, Box, Oval, Slant, Glyph };
    Kind kind;
    // End pixels, both included, in the bitmap's coordinates.
    int x0, y0, x1, y1;
};

struct SchematicShapes {
    QSize size;
    std::vector<SchematicShape> shapes;
};

// Read from the resource; empty shapes if it cannot be read.
const SchematicShapes &schematicShapes();

// The drawing at `ratio` device pixels per pixel, black on white, with that
// device pixel ratio set, so it shows at the bitmap's size. Straight strokes
// keep one width, the nearest whole number of device pixels, and their edges
// fall on device pixels; only the dots, ovals and the slanted sides are
// smoothed.
QImage drawSchematic(const SchematicShapes &shapes, qreal ratio);

} // namespace quillane
