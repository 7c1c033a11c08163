"""pixel_font.py BITMAPS FONT: compiles glyphs drawn as text into a TrueType font that is exact at 16 pixels."""

import re
import sys
from pathlib import Path

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

PIXEL = 64  # font units
EM, ASCENT, DESCENT = 16, 11, 1  # pixels
SPACE, GAP = 2, 1  # pixels


def read_bitmaps(path):
    """Each paragraph after the first is a line of characters above their rows, glyph beside glyph."""
    for paragraph in Path(path).read_text().strip().split("\n\n")[1:]:
        heading, *rows = (line.split() for line in paragraph.splitlines())
        yield from zip(heading, zip(*rows))


def outline(rows):
    """One rectangle for each run of ink. The last row stands on the baseline."""
    pen = TTGlyphPen(None)
    for y, row in enumerate(reversed(rows)):
        for run in re.finditer("#+", row):
            left, right, bottom, top = (PIXEL * n for n in (run.start(), run.end(), y, y + 1))
            pen.moveTo((left, bottom))
            for corner in (left, top), (right, top), (right, bottom):
                pen.lineTo(corner)
            pen.closePath()
    return pen.glyph()


def metrics(rows):
    """The advance and the left side bearing."""
    if not rows:
        return SPACE * PIXEL, 0
    return (len(rows[0]) + GAP) * PIXEL, min(row.index("#") for row in rows if "#" in row) * PIXEL


def main():
    bitmaps = {" ": (), **dict(read_bitmaps(sys.argv[1]))}
    names = {character: f"uni{ord(character):04X}" for character in bitmaps}
    glyphs = {".notdef": (), **{names[character]: rows for character, rows in bitmaps.items()}}

    font = FontBuilder(EM * PIXEL, isTTF=True)
    font.setupGlyphOrder(list(glyphs))
    font.setupCharacterMap({ord(character): name for character, name in names.items()})
    font.setupGlyf({name: outline(rows) for name, rows in glyphs.items()})
    font.setupHorizontalMetrics({name: metrics(rows) for name, rows in glyphs.items()})
    font.setupHorizontalHeader(ascent=ASCENT * PIXEL, descent=-DESCENT * PIXEL)
    font.setupNameTable({"familyName": "Marnivault Axis", "styleName": "Regular"})
    font.setupOS2()
    font.setupPost()

    # Fixed dates, so that every build gives the same bytes.
    font.font.recalcTimestamp = False
    font.updateHead(created=2**32, modified=2**32)
    font.save(sys.argv[2])


main()
