#pragma once
// The reference windows are laid out in twips, 15 to the pixel at 96 dots per
// inch; these turn such a rectangle into the pixels Qt places widgets by.

#include <QRect>

namespace quillane {

constexpr int kTwipsPerPixel = 15;

constexpr int twipsToPixels(int twips) {
    return twips / kTwipsPerPixel;
}

constexpr QRect twipsRect(int left, int top, int width, int height) {
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width),
                 twipsToPixels(height));
}

} // namespace quillane
