#pragma once
// The fixed texts of the Preferred Values and Octaves and Q windows. The tables
// in them are built from the series and band values, so a value is stated once
// and the columns cannot drift. Plain functions, testable without a window.

#include <QString>

namespace quillane {

// Lines are separated by CR LF, the text ends without one.
QString preferredValuesText();
QString octavesText();

} // namespace quillane
