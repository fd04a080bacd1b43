#!/usr/bin/python3
"""Draws the Edit Patch panel's artwork into resources/artwork: for every control group its page-button
set (normal, mouse-over, pressed; pressed is also the "on" image), for every toggle its set, and the
twelve section headings, and the page's logo. The lettering is DejaVu Sans Bold turned into outlines, so the drawings look the
same whatever fonts a machine has. Run it after changing a label; the SVG files are committed.

Needs Debian's fonts-dejavu-core and python3-fonttools.
"""

import os
import sys

from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "artwork")

HIGHLIGHT = "#fff12d"  # what is on or selected
PANEL = "#a0a0a0"      # the panel's fill behind the headings

# Button faces by state: fill, edge, letters.
STATES = {
    "Normal": ("#cfcfcf", "#404040", "#1a1a1a"),
    "Over": ("#e8e8e8", "#404040", "#1a1a1a"),
    "On": (HIGHLIGHT, "#000000", "#000000"),
}

# Shapes: width, height, corner radius, largest cap height of one line, of each of two lines.
SHAPES = {
    "square": (64, 64, 7, 30, 19),
    "strip": (220, 50, 10, 24, 0),
    "preset": (48, 64, 9, 30, 0),
    "toggleSquare": (40, 40, 6, 20, 0),
    "toggleStrip": (180, 60, 12, 24, 0),
}

# Every control group by id: the shape of its page button and what it is lettered with. The main
# parameters say what their section heading does not; "\n" breaks a label into two lines.
GROUPS = {
    1: ("square", "MASTER\nPITCH"), 2: ("square", "LEVEL"), 3: ("square", "PITCH"), 4: ("square", "TRI"),
    5: ("square", "SAW"), 6: ("square", "PWM"), 7: ("square", "PULSE"), 8: ("square", "PM"),
    9: ("square", "LEVEL"), 10: ("square", "PITCH"), 11: ("square", "TRI"), 12: ("square", "SAW"),
    13: ("square", "SQR"), 14: ("square", "SUB"), 15: ("square", "PM"), 16: ("square", "LEVEL"),
    17: ("square", "PITCH"), 18: ("square", "TRI"), 19: ("square", "SAW"), 20: ("square", "PWM"),
    21: ("square", "PULSE"), 22: ("square", "NOISE"), 23: ("square", "LEVEL"), 24: ("square", "FREQ"),
    25: ("square", "RESO"), 26: ("square", "LEVEL"), 27: ("square", "FREQ"), 28: ("square", "LEVEL"),
    29: ("square", "FB/EXT"), 30: ("square", "FREQ"), 31: ("square", "RESO"), 32: ("square", "LEVEL"),
    33: ("square", "LEVEL"),
    34: ("preset", "1"), 35: ("preset", "2"), 36: ("preset", "3"), 37: ("preset", "4"), 38: ("preset", "5"),
    39: ("strip", "NOTE"), 40: ("strip", "VELOCITY"), 41: ("strip", "M1"), 42: ("strip", "M2"),
    43: ("strip", "M3"), 44: ("strip", "M4"),
    45: ("strip", "WAVE"), 46: ("strip", "FREQ"), 47: ("strip", "AMOUNT"),
    48: ("strip", "WAVE"), 49: ("strip", "FREQ"), 50: ("strip", "AMOUNT"),
    51: ("strip", "DELAY"), 52: ("strip", "ATTACK"), 53: ("strip", "DECAY"), 54: ("strip", "SUSTAIN"),
    55: ("strip", "RELEASE"), 56: ("strip", "DEPTH"),
}

# The toggles by the id of their group: what they switch.
TOGGLES = {
    39: ("toggleSquare", "UNI"), 40: ("toggleSquare", "UNI"), 41: ("toggleSquare", "UNI"),
    42: ("toggleSquare", "UNI"), 43: ("toggleSquare", "UNI"), 44: ("toggleSquare", "UNI"),
    45: ("toggleStrip", "SINGLE SHOT"), 48: ("toggleStrip", "SINGLE SHOT"), 53: ("toggleStrip", "REPEAT"),
    54: ("toggleStrip", "RESTART"), 55: ("toggleStrip", "UNIPOLAR"),
}

# The section headings in the panel's order, all one size so that all get the same backing box, and the
# span (left, right) their lettering may take. Over the main parameters a heading stands on the separator
# under the page buttons of the row above: most sit between two columns of buttons and letter their
# middle, but "LPF 1" and "LPF 2" are centred on a column whose button would hide centred letters, so
# theirs stand to the right of it.
HEADINGS = [("OSC 1", (17.5, 87.5)), ("OSC 2", (17.5, 87.5)), ("OSC 3", (17.5, 87.5)), ("MIXER", (17.5, 87.5)),
            ("LPF 1", (74, 104)), ("HPF", (17.5, 87.5)), ("LPF 2", (74, 104)), ("OUTPUT", (17.5, 87.5)),
            ("MODULATION", (2, 103)), ("LFOx", (2, 103)), ("LFO", (2, 103)), ("ENVELOPE", (2, 103))]
HEADING_SIZE = (105, 13)


class Lettering:
    def __init__(self, path):
        self.font = TTFont(path)
        self.glyphs = self.font.getGlyphSet()
        self.cmap = self.font.getBestCmap()
        self.units = self.font["head"].unitsPerEm
        self.cap = 1493  # DejaVu Sans Bold's capital height in font units

    def width(self, text):
        return sum(self.glyphs[self.cmap[ord(c)]].width for c in text)

    def path(self, text, left, baseline, scale):
        """The outlines of one line of text as SVG path data, its left end and baseline given."""
        pen = SVGPathPen(self.glyphs, ntos=lambda v: ("%.2f" % v).rstrip("0").rstrip("."))
        x = 0
        for c in text:
            glyph = self.glyphs[self.cmap[ord(c)]]
            glyph.draw(TransformPen(pen, (scale, 0, 0, -scale, left + x * scale, baseline)))
            x += glyph.width
        return pen.getCommands()

    def block(self, label, box, cap_one, cap_two, colour):
        """Centres the label in the box (x, y, w, h), its capital height at most cap_one for one line or
        cap_two for each of two, smaller where the width needs it."""
        x, y, w, h = box
        lines = label.split("\n")
        cap = cap_one if len(lines) == 1 else cap_two
        widest = max(self.width(line) for line in lines)
        scale = min(cap / self.cap, w / widest)
        cap_px = self.cap * scale
        gap = cap_px * 0.55
        total = cap_px * len(lines) + gap * (len(lines) - 1)
        top = y + (h - total) / 2
        paths = []
        for i, line in enumerate(lines):
            baseline = top + cap_px * (i + 1) + gap * i
            left = x + (w - self.width(line) * scale) / 2
            paths.append(self.path(line, left, baseline, scale))
        return '<path fill="%s" d="%s"/>' % (colour, " ".join(paths))


def svg(width, height, body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n%s\n</svg>\n'
            % (width, height, width, height, "\n".join(body)))


def letter_box(shape, toggle):
    """Where a button's letters go: (x, y, w, h), and the lamp's centre x and radius of a toggle strip."""
    w, h = SHAPES[shape][:2]
    pad = h * (0.05 if w == h else 0.14)  # the small square buttons want every pixel for their letters
    if toggle and shape == "toggleStrip":
        r = h * 0.17
        cx = pad + r
        return (cx + r + pad * 0.6, pad, w - (cx + r + pad * 0.6) - pad, h - 2 * pad), (cx, r)
    return (pad, pad, w - 2 * pad, h - 2 * pad), None


def uniform_caps(letters, labels_by_shape, toggle):
    """One capital height per shape for its one-line labels: the largest at which the widest of them fits,
    so that buttons side by side are lettered alike rather than short words looking loud."""
    caps = {}
    for shape, labels in labels_by_shape.items():
        box = letter_box(shape, toggle)[0]
        one_line = [label for label in labels if "\n" not in label]
        fitted = [letters.cap * box[2] / letters.width(label) for label in one_line]
        caps[shape] = min([SHAPES[shape][3]] + fitted)
    return caps


def button(letters, shape, label, state, toggle, cap_one):
    w, h, radius, _, cap_two = SHAPES[shape]
    fill, edge, ink = STATES[state]
    body = ['<rect x="1.5" y="1.5" width="%g" height="%g" rx="%g" fill="%s" stroke="%s" stroke-width="3"/>'
            % (w - 3, h - 3, radius, fill, edge)]
    box, lamp = letter_box(shape, toggle)
    if lamp is not None:
        # A lamp at the left: hollow while off, lit while on.
        cx, r = lamp
        body.append('<circle cx="%g" cy="%g" r="%g" fill="%s" stroke="%s" stroke-width="2.5"/>'
                    % (cx, h / 2, r, "#000000" if state == "On" else fill, edge))
    body.append(letters.block(label, box, cap_one, cap_two, ink))
    return svg(w, h, body)


def heading(letters, label, span):
    w, h = HEADING_SIZE
    left, right = span
    body = ['<rect x="0" y="0" width="%d" height="%d" fill="%s"/>' % (w, h, PANEL),
            letters.block(label, (left, 1.5, right - left, h - 3), 10, 0, "#141414")]
    return svg(w, h, body)


LOGO_SIZE = (300, 110)


def logo(letters):
    """The wordmark at the page's top left: the synthesizer's name over the program's, on a dark plate."""
    w, h = LOGO_SIZE
    body = ['<rect x="2" y="2" width="%d" height="%d" rx="14" fill="#1e1e1e" stroke="#000000" stroke-width="3"/>'
            % (w - 4, h - 4),
            letters.block("DUVRA-6", (18, 10, w - 36, 58), 46, 0, HIGHLIGHT),
            '<rect x="18" y="72" width="%d" height="3" fill="%s"/>' % (w - 36, HIGHLIGHT),
            letters.block("DuvraEdit", (18, 80, w - 36, 22), 17, 0, "#e8e8e8")]
    return svg(w, h, body)


def write(name, text):
    with open(os.path.join(OUT, name), "w", encoding="ascii") as f:
        f.write(text)


def main():
    letters = Lettering(FONT)
    for table, prefix, toggle in ((GROUPS, "button", False), (TOGGLES, "toggle", True)):
        labels_by_shape = {}
        for shape, label in table.values():
            labels_by_shape.setdefault(shape, []).append(label)
        caps = uniform_caps(letters, labels_by_shape, toggle)
        for group, (shape, label) in table.items():
            for state in STATES:
                write("%s%02d%s.svg" % (prefix, group, state),
                      button(letters, shape, label, state, toggle, caps[shape]))
    for index, (label, span) in enumerate(HEADINGS, 1):
        write("heading%02d.svg" % index, heading(letters, label, span))
    write("duvraLogo.svg", logo(letters))
    return 0


if __name__ == "__main__":
    sys.exit(main())
