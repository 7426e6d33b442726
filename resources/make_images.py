#!/usr/bin/env python3
"""Draws the main window's two pictures and writes them beside this script.

schematic.pbm     the multiple-feedback bandpass filter, 214 x 138, one bit
schematic.shapes  the same drawing as the lines, boxes, dots and slants it is
                  made of, which the program draws from on high-density screens
icon.xpm          the application icon, 32 x 32, black logo on transparent

Both are plain-text images so a change shows up in a diff; rerun this script
after editing it and commit its output with it. Python 3, standard library only.
"""

import os
import sys

# Capitals 7 pixels high with one-pixel strokes; widths vary so that each label
# fills the place it has on the schematic.
SCHEMATIC_GLYPHS = {
    "I": ["###",
          ".#.",
          ".#.",
          ".#.",
          ".#.",
          ".#.",
          "###"],
    "N": ["#...#",
          "#...#",
          "##..#",
          "#.#.#",
          "#..##",
          "#...#",
          "#...#"],
    "R": ["#####.",
          "#....#",
          "#....#",
          "#####.",
          "#..#..",
          "#...#.",
          "#....#"],
    "C": [".####.",
          "#....#",
          "#.....",
          "#.....",
          "#.....",
          "#....#",
          ".####."],
    "O": [".####.",
          "#....#",
          "#....#",
          "#....#",
          "#....#",
          "#....#",
          ".####."],
    "U": ["#....#",
          "#....#",
          "#....#",
          "#....#",
          "#....#",
          "#....#",
          ".####."],
    "T": ["#######",
          "...#...",
          "...#...",
          "...#...",
          "...#...",
          "...#...",
          "...#..."],
    "1": [".#.",
          "##.",
          ".#.",
          ".#.",
          ".#.",
          ".#.",
          "###"],
    "2": [".####.",
          "#....#",
          ".....#",
          "....#.",
          "..##..",
          ".#....",
          "######"],
    "3": [".####.",
          "#....#",
          ".....#",
          "...##.",
          ".....#",
          "#....#",
          ".####."],
}


class Canvas:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.rows = [[0] * width for _ in range(height)]
        # What was drawn, shape by shape, in pixel coordinates (both ends
        # included): the vector form of the same picture.
        self.shapes = []

    def record(self, *shape):
        self.shapes.append(shape)

    def dot(self, x, y):
        # Out of range is a drawing mistake, not something to clip quietly.
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise ValueError(f"pixel ({x}, {y}) lies outside the picture")
        self.rows[y][x] = 1

    def _run(self, x0, x1, y):
        for x in range(min(x0, x1), max(x0, x1) + 1):
            self.dot(x, y)

    def hline(self, x0, x1, y):
        self.record("line", min(x0, x1), y, max(x0, x1), y)
        self._run(x0, x1, y)

    def vline(self, x, y0, y1):
        self.record("line", x, min(y0, y1), x, max(y0, y1))
        for y in range(min(y0, y1), max(y0, y1) + 1):
            self.dot(x, y)

    def fill(self, x0, y0, x1, y1):
        self.record("box", x0, y0, x1, y1)
        for y in range(y0, y1 + 1):
            self._run(x0, x1, y)

    def frame(self, x0, y0, x1, y1):
        self.hline(x0, x1, y0)
        self.hline(x0, x1, y1)
        self.vline(x0, y0, y1)
        self.vline(x1, y0, y1)

    def rounded_fill(self, x0, y0, x1, y1):
        # Small ovals and dots: a filled box with its four corner pixels cut;
        # drawn finer, an ellipse in the same box.
        self.record("oval", x0, y0, x1, y1)
        for y in range(y0 + 1, y1):
            self._run(x0, x1, y)
        self._run(x0 + 1, x1 - 1, y0)
        self._run(x0 + 1, x1 - 1, y1)

    def slant(self, x0, y0, x1, y1):
        # A side of the amplifier: steps two pixels long and one pixel high,
        # drawn finer as one straight line between the end pixels.
        self.record("slant", x0, y0, x1, y1)
        step = 1 if y1 > y0 else -1
        for x in range(x0, x1 + 1):
            self.dot(x, y0 + step * ((x - x0) // 2))

    def bitmap(self, x0, y0, art):
        # Glyphs: their rows as runs of pixels, the same at every size.
        for dy, row in enumerate(art):
            dx = 0
            while dx < len(row):
                if row[dx] != "#":
                    dx += 1
                    continue
                end = dx
                while end + 1 < len(row) and row[end + 1] == "#":
                    end += 1
                self.record("glyph", x0 + dx, y0 + dy, x0 + end, y0 + dy)
                self._run(x0 + dx, x0 + end, y0 + dy)
                dx = end + 1

    def text(self, x0, y0, x1, y1, label):
        # Left-aligned in its box, the gaps between glyphs spread so the last
        # glyph ends on the box's right edge; a box of the wrong size is an error.
        glyphs = [SCHEMATIC_GLYPHS[c] for c in label]
        widths = [len(g[0]) for g in glyphs]
        if y1 - y0 + 1 != 7:
            raise ValueError(f"text {label!r} needs a box 7 pixels high")
        spare = (x1 - x0 + 1) - sum(widths)
        gaps = len(glyphs) - 1
        if spare < gaps or (gaps == 0 and spare != 0) or (gaps and spare % gaps):
            raise ValueError(f"text {label!r} does not fit x {x0} to {x1} evenly")
        gap = spare // gaps if gaps else 0
        x = x0
        for glyph, width in zip(glyphs, widths):
            self.bitmap(x, y0, glyph)
            x += width + gap


def schematic():
    c = Canvas(214, 138)

    # Terminals: filled ovals 7 x 5.
    c.rounded_fill(11, 78, 17, 82)  # IN, centre (14, 80)
    c.text(10, 67, 18, 73, "IN")
    c.rounded_fill(195, 86, 201, 90)  # OUT, centre (198, 88)
    c.text(188, 75, 208, 81, "OUT")

    # Resistors: open rectangles, left white inside so no wire runs through.
    c.frame(33, 77, 47, 83)  # R1, horizontal, on y 80
    c.text(34, 68, 44, 74, "R1")
    c.frame(59, 95, 65, 109)  # R2, vertical, on x 62
    c.text(68, 96, 80, 102, "R2")
    c.frame(133, 41, 147, 47)  # R3, horizontal, on y 44
    c.text(133, 32, 145, 38, "R3")

    # Capacitors: two plates 2 pixels thick with a 2-pixel gap at x 91 to 92.
    for top in (16, 71):  # upper C on y 25, lower C on y 80
        c.fill(89, top, 90, top + 18)
        c.fill(93, top, 94, top + 18)
        c.text(89, top - 10, 94, top - 4, "C")

    # Operational amplifier. The slanted sides are mirror images about y 88,
    # so the triangle stays symmetric whatever the rounding.
    c.vline(129, 73, 103)
    # Slope 15 / 30, ending in a one-pixel tip at (159, 88).
    c.slant(129, 73, 159, 88)
    c.slant(129, 103, 159, 88)
    c.hline(132, 136, 80)  # minus, at the inverting input
    c.hline(132, 136, 95)  # plus, centred at (134, 95)
    c.vline(134, 93, 97)

    # Grounds.
    c.fill(51, 126, 73, 127)  # under R2, centred on x 62
    c.fill(99, 126, 121, 127)  # under the non-inverting input, centred on x 110

    # Junction dots 5 x 5, corners cut like the ovals.
    for x, y in ((62, 80), (110, 80), (178, 44), (178, 88)):
        c.rounded_fill(x - 2, y - 2, x + 2, y + 2)

    # Wires stop at the outline of what they meet (a dot, a resistor frame, a
    # capacitor plate, the amplifier), so the parts stay readable.
    c.hline(18, 32, 80)  # IN to R1
    c.hline(48, 59, 80)  # R1 to junction A
    c.hline(65, 88, 80)  # junction A to the lower C
    c.hline(95, 107, 80)  # lower C to junction B
    c.hline(113, 128, 80)  # junction B to the inverting input
    c.vline(62, 25, 77)  # junction A up to the feedback line
    c.hline(63, 88, 25)  # ... on to the upper C
    c.hline(95, 178, 25)  # upper C to the right rail
    c.vline(178, 26, 41)  # right rail, above its upper junction
    c.vline(178, 47, 85)  # right rail, between its junctions
    c.vline(62, 83, 94)  # junction A down to R2
    c.vline(62, 110, 125)  # R2 to the left ground
    c.vline(110, 44, 77)  # junction B up to the R3 line
    c.hline(111, 132, 44)  # ... on to R3
    c.hline(148, 175, 44)  # R3 to the right rail
    c.hline(110, 128, 96)  # non-inverting input, left to x 110
    c.vline(110, 97, 125)  # ... and down to the right ground
    c.hline(160, 175, 88)  # amplifier output to the rail junction
    c.hline(181, 194, 88)  # ... and on to OUT
    return c


# The maker's initials, Quillane Audio Works, in strokes two pixels wide.
ICON_LETTERS = {
    "Q": ["..######..",
          ".########.",
          "##......##",
          "##......##",
          "##......##",
          "##..##..##",
          "##...####.",
          ".########.",
          "..######.#",
          "........##"],
    "A": ["...####...",
          "..######..",
          "..##..##..",
          ".##....##.",
          ".##....##.",
          "##########",
          "##########",
          "##......##",
          "##......##"],
}


def icon():
    c = Canvas(32, 32)
    # A frame with rounded corners over rows 3 to 16, so the logo fits the
    # 25-pixel-high logo box on the main window with room to spare.
    left, top, right, bottom = 1, 3, 30, 16
    c.hline(left + 2, right - 2, top)
    c.hline(left + 2, right - 2, bottom)
    c.vline(left, top + 2, bottom - 2)
    c.vline(right, top + 2, bottom - 2)
    for x, y in ((left + 1, top + 1), (right - 1, top + 1),
                 (left + 1, bottom - 1), (right - 1, bottom - 1)):
        c.dot(x, y)
    letter_top = 5  # the tail of the Q hangs one row below the A
    c.bitmap(5, letter_top, ICON_LETTERS["Q"])
    c.bitmap(17, letter_top, ICON_LETTERS["A"])
    return c


def write_pbm(path, canvas, comment):
    # Plain PBM, one picture row per line and a space between pixels, so the
    # file itself shows the drawing in a text editor.
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write(f"P1\n# {comment}\n{canvas.width} {canvas.height}\n")
        for row in canvas.rows:
            f.write(" ".join(str(bit) for bit in row) + "\n")


def write_shapes(path, canvas, comment):
    # One shape a line: its kind and its end pixels x0 y0 x1 y1, both included.
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write(f"# {comment}\n")
        f.write("# kind x0 y0 x1 y1; line, box, oval, slant or glyph\n")
        f.write(f"size {canvas.width} {canvas.height}\n")
        for kind, *points in canvas.shapes:
            f.write(kind + " " + " ".join(str(p) for p in points) + "\n")


def write_xpm(path, canvas, name):
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write("/* XPM */\n")
        f.write(f"static const char *const {name}[] = {{\n")
        f.write(f'"{canvas.width} {canvas.height} 2 1",\n')
        f.write('". c None",\n')
        f.write('"# c #000000",\n')
        lines = ['"' + "".join("#" if bit else "." for bit in row) + '"'
                 for row in canvas.rows]
        f.write(",\n".join(lines) + "\n};\n")


def main():
    # Beside this script, or in the folder given (the tests compare the two).
    here = (sys.argv[1] if len(sys.argv) > 1
            else os.path.dirname(os.path.abspath(__file__)))
    drawing = schematic()
    write_pbm(os.path.join(here, "schematic.pbm"), drawing,
              "Multiple-feedback bandpass filter; written by make_images.py")
    write_shapes(os.path.join(here, "schematic.shapes"), drawing,
                 "The shapes of schematic.pbm; written by make_images.py")
    write_xpm(os.path.join(here, "icon.xpm"), icon(), "quillane_icon")


if __name__ == "__main__":
    main()
