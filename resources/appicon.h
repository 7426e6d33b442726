#pragma once
// The program's two pictures: the window icon shared by every window (and shown
// in the About window and as the logo) and the filter schematic of the main
// window. They are made from the same files as the resources under
// :/resources/, compiled in as pixel data so that nothing is decoded at start.

#include <QIcon>
#include <QPixmap>

namespace quillane {

// 32 x 32, black logo on transparent.
QIcon appIcon();
// 214 x 138, one bit per pixel, black drawing on white.
QPixmap schematicPixmap();

} // namespace quillane
