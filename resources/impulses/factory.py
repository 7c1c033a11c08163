"""factory.py FOLDER: writes the factory cabinets, and the tag files that the plug-in imports on its first run."""

import json
import pathlib
import sys
import typing

# Before numpy: it holds the maths that numpy loads with.
from synthesis import (bell, convolve, curve, fade_out, filtered, high_pass, high_shelf, impulse, low_pass,
                       minimum_phase, write_wav)

import numpy as np

RATE = 48000
LENGTH = 4096
SPEED_OF_SOUND = 343

TAGS = {"Clean": "ff4fb8e8", "Crunch": "fff0a640", "High Gain": "ffe8574f", "Bass": "ff9a7cf0"}


class Cabinet(typing.NamedTuple):
    name: str
    tags: list
    resonance: tuple  # the speaker in its box: hertz and Q
    roll_off: float  # hertz
    voice: list
    depth: float  # metres from the baffle to the back panel, or to the wall behind an open back
    open_back: bool


CABINETS = [
    Cabinet("1x10 Practice Combo", ["Clean"], (135, 1.1), 5600,
            [bell(900, 3, 0.9), bell(1900, -4, 2.5), bell(3400, 7, 1.8)], 0.45, True),
    Cabinet("1x12 Open Back", ["Clean", "Crunch"], (95, 1.0), 5000,
            [bell(420, -3, 0.9), bell(1300, -5, 3.0), bell(2600, 7, 1.3)], 0.6, True),
    Cabinet("2x12 Chime", ["Clean", "Crunch"], (88, 0.9), 6300,
            [bell(600, -4, 0.7), bell(2100, 5, 1.6), bell(4200, 7, 1.6)], 0.7, True),
    Cabinet("2x12 Closed Punch", ["Crunch", "High Gain"], (122, 1.7), 4900,
            [bell(330, -4, 1.2), bell(1050, 4, 1.2), bell(1600, -5, 3.5), bell(3000, 5, 1.6)], 0.28, False),
    Cabinet("4x12 Vintage", ["Crunch"], (112, 1.4), 4500,
            [bell(700, 3, 0.8), bell(1450, -7, 3.0), bell(2300, 6, 1.7)], 0.34, False),
    Cabinet("4x12 Modern", ["High Gain"], (104, 2.0), 5400,
            [bell(480, -7, 0.8), bell(1550, -4, 3.0), bell(2400, 5, 2.0), bell(3900, 6, 2.0)], 0.36, False),
    Cabinet("4x12 Oversize Dark", ["High Gain"], (84, 2.0), 4000,
            [bell(210, 3, 1.0), bell(800, -5, 0.9), bell(1950, 4, 1.5), high_shelf(3000, -2)], 0.42, False),
    Cabinet("1x15 Bass", ["Bass"], (56, 1.2), 3100,
            [bell(140, 2, 0.8), bell(520, -3, 1.0), bell(1500, 4, 1.5)], 0.45, False),
]


def cone_break_up(cabinet, random):
    """Above about 1 kHz a paper cone stops moving as one piece, and its modes ripple the response."""
    centres = np.geomspace(cabinet.roll_off / 5, cabinet.roll_off * 2.2, 26) * random.uniform(0.95, 1.05, 26)
    depths = np.linspace(1.5, 6, 26) * random.uniform(0.4, 1, 26) * (-1) ** np.arange(26)
    return [bell(centre, db, random.uniform(7, 16)) for centre, db in zip(centres, depths)]


def early_reflections(cabinet, random):
    """The rear wave, inverted when it comes round an open back, then the floor and the walls."""
    echoes = np.zeros(LENGTH)
    echoes[round(2 * cabinet.depth / SPEED_OF_SOUND * RATE)] = -0.17 if cabinet.open_back else 0.12
    for delay in random.randint(200, 1500, 14):
        echoes[delay] += random.uniform(-0.07, 0.07) * np.exp(-delay / 900)
    return impulse(LENGTH) + filtered(echoes, [low_pass(2500, 0.6)], RATE)


def response(cabinet, seed):
    random = np.random.RandomState(seed)
    roll_off = [low_pass(cabinet.roll_off, 1.2), low_pass(cabinet.roll_off * 1.15, 0.6),
                low_pass(cabinet.roll_off * 2.3, 0.7)]
    shapes = [high_pass(*cabinet.resonance), *cabinet.voice, *cone_break_up(cabinet, random), *roll_off]
    speaker = minimum_phase(curve(shapes, RATE), LENGTH)
    samples = fade_out(convolve(speaker, early_reflections(cabinet, random))[:LENGTH])
    return 0.9 * samples / np.abs(samples).max()


def write_json(path, value):
    path.write_text(json.dumps(value, indent=4), newline="\r\n")


if __name__ == "__main__":
    folder = pathlib.Path(sys.argv[1])
    for seed, cabinet in enumerate(CABINETS):
        write_wav(folder / f"{cabinet.name}.wav", [response(cabinet, seed)], RATE, integer=True)

    ids = {name: number for number, name in enumerate(TAGS, 1)}
    write_json(folder / "TagsConfig.json",
               {"tags": [{"id": ids[name], "name": name, "color": colour} for name, colour in TAGS.items()]})
    write_json(folder / "ResTreeConfig.json",
               {"pathTags": [{"path": f"{c.name}.wav", "tags": [str(ids[tag]) for tag in c.tags]} for c in CABINETS]})
