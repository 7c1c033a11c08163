"""subset_fonts.py HB_SUBSET FOLDER: cuts the system's fonts down to the characters that the editor needs."""

import subprocess
import sys
from pathlib import Path

NOTO = "/usr/share/fonts/opentype/noto/NotoSansCJK-{}.ttc"
DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
SIMPLIFIED_CHINESE_FACE = 2
PARTS = 20


def characters(*ranges):
    return "".join(chr(code) for first, last in ranges for code in range(first, last + 1))


def gb2312():
    pairs = (bytes([row, cell]) for row in range(0xA1, 0xF8) for cell in range(0xA1, 0xFF))
    return "".join(pair.decode("gb2312", "ignore") for pair in pairs)


ASCII = characters((0x20, 0x7E))
# Accented Latin, Greek and Cyrillic; more Latin; punctuation, currencies and signs; musical accidentals.
EUROPEAN = characters((0xA0, 0x52F), (0x1E00, 0x1EFF), (0x2010, 0x22FF), (0x266D, 0x266F))


def subset(source, face, text, target):
    # Text is drawn unhinted and unshaped, so neither hints nor layout tables are kept.
    command = [sys.argv[1], source, f"--face-index={face}", "--text-file=-", f"--output-file={target}"]
    options = ["--no-hinting", "--drop-tables+=GSUB,GPOS,BASE", "--notdef-outline", "--name-IDs=*"]
    subprocess.run(command + options, input=text.encode(), check=True)


def split(font):
    data = font.read_bytes()
    size = -(-len(data) // PARTS)
    for part in range(PARTS):
        Path(f"{font}.{part:02}").write_bytes(data[part * size : (part + 1) * size])


def main():
    folder = Path(sys.argv[2])
    subset(DEJAVU, 0, ASCII, folder / "pqst.ttf")

    for weight, name, text in [
        ("Medium", "Medium", ASCII + EUROPEAN + gb2312()),
        ("Bold", "Bold-subset", ASCII),
        ("Regular", "Regular-subset", ASCII),
    ]:
        font = folder / f"SourceHanSansCN-{name}.otf"
        subset(NOTO.format(weight), SIMPLIFIED_CHINESE_FACE, text, font)
        split(font)


main()
