#pragma once
// What the program sets on the application before it makes its first window:
// its name and version, the icon every window shows, and the fonts. main() and
// the GUI tests share it, so the tests see the window a user sees.

namespace quillane {

// The application title: the caption of every message box.
inline constexpr char kApplicationTitle[] = "quillane";

// Call once the QApplication exists and before any widget is made: widgets pick
// up the font substitution only when they resolve their font.
void setUpApplication();

} // namespace quillane
