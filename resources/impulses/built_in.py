"""built_in.py FOLDER: writes the impulse responses that are built into the plug-in.
built_in.py --list: prints their paths.

All but the room are convolved onto the user's cabinet after it has been normalised. So they are corrections near 0 dB,
not cabinets, and they start at once: a delay would comb against the other slots.
"""

import functools
import pathlib
import sys

# Before numpy: it holds the maths that numpy loads with.
from synthesis import (bell, convolve, curve, fade_out, filtered, high_pass, high_shelf, impulse, level_between,
                       low_pass, low_shelf, minimum_phase, write_wav)

import numpy as np

RATE = 44100
GRID_STEPS = 11
NO_MUTATION = "----"

# In knob order. The knob rests in the middle, so the mild ones stand beside it.
MUTATIONS = [
    ("Heavy", [bell(95, 6, 0.9), bell(650, -4, 0.8), bell(2400, 2, 1.2), high_shelf(5000, -4)]),
    ("Thick4", [low_shelf(320, 6), bell(480, 2.5, 1.0), high_shelf(3500, -5)]),
    ("Thick3", [low_shelf(260, 5), bell(350, 2, 1.2), high_shelf(4500, -3.5)]),
    ("Thick1", [low_shelf(200, 3), bell(280, 2, 1.0), high_shelf(6000, -1.5)]),
    ("Thick2", [bell(180, 4, 0.7), bell(1200, -1.5, 1.0), high_shelf(5000, -2)]),
    ("Thick2", [bell(420, 4, 0.7), bell(2600, -2, 1.0), low_shelf(120, 1.5)]),
    ("Hard2", [bell(125, 3.5, 1.6), bell(380, -3, 1.2), bell(1700, 4.5, 1.1)]),
    ("Hard1", [bell(140, 2, 1.6), bell(420, -2, 1.2), bell(2000, 3, 1.1)]),
    ("Scoop1", [bell(600, -5, 0.7), low_shelf(130, 1.5)]),
    ("Scoop2", [bell(900, -6.5, 0.6), bell(4000, 2, 1.0)]),
    ("Huge", [low_shelf(140, 4.5), bell(500, -2, 0.8), high_shelf(4500, 2.5)]),
    ("Full1", [bell(160, 2.5, 0.7), bell(3000, -1, 0.9)]),
    ("Full3", [bell(240, 2.5, 0.6), high_shelf(6000, 1.5)]),
    ("Full2", [low_shelf(220, 1.8), bell(800, 0.8, 0.8)]),
    ("Forward1", [bell(900, 2, 0.7)]),
    (NO_MUTATION, []),
    ("Forward2", [bell(1600, 2, 0.7), low_shelf(150, -0.8)]),
    ("Shred1", [low_shelf(140, -2), bell(1300, 2.5, 0.9), bell(3200, 1, 1.5)]),
    ("Shred2", [low_shelf(170, -3), bell(1900, 3, 0.9), high_shelf(7000, -1.5)]),
    ("Modern1", [bell(110, 2, 1.4), bell(350, -2.5, 1.1), bell(3000, 2, 0.9)]),
    ("Modern2", [low_shelf(80, -3), bell(450, -3, 1.0), bell(1500, 2, 1.4), high_shelf(5000, 2.5)]),
    ("Modern3", [low_shelf(100, -4), bell(150, 3, 1.8), bell(300, -4, 1.4), bell(3800, 3.5, 1.0)]),
    ("Sledge1", [bell(105, 5, 1.5), bell(280, -2.5, 1.3), bell(2200, 3, 1.0)]),
    ("Sledge2", [bell(130, 6, 1.5), bell(520, -4, 1.0), bell(2800, 3.5, 1.2)]),
    ("Bite", [bell(2600, 5, 1.3), low_shelf(200, -2)]),
    ("Hair", [high_shelf(4500, 6), bell(6500, 2, 1.5), bell(400, -1.5, 0.9)]),
    ("Classic1", [low_shelf(110, -3.5), bell(750, 3, 0.8), high_shelf(5000, -3)]),
    ("Classic2", [low_shelf(140, -4.5), bell(1100, 3.5, 0.8), bell(2500, 2, 2.0), high_shelf(5500, -4)]),
    ("Classic3", [low_shelf(180, -5), bell(550, 4, 0.9), bell(1800, 3, 1.8), high_shelf(4200, -5.5)]),
    ("Fire", [bell(1400, 4, 1.2), bell(3600, 5.5, 1.2), bell(300, -3, 0.8)]),
    ("Sharp", [low_shelf(300, -4), bell(4300, 5, 1.2), high_shelf(3000, 4)]),
]


def correction(shapes, length, band):
    db = curve(shapes, RATE)
    return minimum_phase(db - level_between(db, RATE, *band), length)


def grid_cell(position, distance):
    """Both run from 0 to 1. Off the dust cap the treble beams past the microphone; further away it loses its
    proximity bass and hears more of the whole cone."""
    if position == 0 and distance == 0:
        return [impulse(1024)]

    off_axis = position * (1 - 0.3 * distance)
    shapes = [high_shelf(3000, -10 * off_axis), bell(4200 - 1200 * position, -3 * off_axis, 1.4),
              bell(420, 1.5 * position, 0.7), low_shelf(220, -8 * distance), bell(620, -2 * distance, 1.6),
              high_shelf(7000, -2.5 * distance)]
    return [correction(shapes, 1024, (990, 1010))]


def mutation(shapes):
    return [correction(shapes, 2048, (100, 5000)) if shapes else impulse(2048)]


def second_microphone():
    """A ribbon beside the first microphone. The plug-in mixes it against an impulse at sample 1, so it starts there."""
    ribbon = correction([low_shelf(240, 4), bell(1500, 1, 0.8), high_shelf(3800, -6.5)], 1023, (100, 5000))
    stand_and_floor = impulse(1023) + 0.05 * impulse(1023, 67) + 0.035 * impulse(1023, 181)
    return [np.concatenate([[0], fade_out(convolve(ribbon, stand_and_floor)[:1023])])]


def room():
    """Reflections only. The plug-in plays the first 8192 frames, so it has fallen 60 dB by then."""
    frames, frames_played = 30936, 8192
    n = np.arange(frames)
    random = np.random.RandomState(1959)

    def channel():
        first = random.randint(150, 220)
        envelope = 10 ** (-3.2 * (n - first) / frames_played)
        early = np.zeros(frames)
        arrivals = np.append(first, random.randint(first + 40, 1400, 17))
        early[arrivals] = random.choice([-1, 1], 18) * random.uniform(3, 8, 18)
        diffuse = random.standard_normal(frames) * np.clip((n - first) / 900, 0, 1)

        bright = (early + diffuse) * envelope
        darkening = np.clip((n - first) / 5000, 0, 1)
        tail = (1 - darkening) * bright + darkening * filtered(bright, [low_pass(3500, 0.6)], RATE)
        tail = fade_out(filtered(tail, [high_pass(70, 0.6), high_shelf(8000, -3)], RATE))
        return tail / np.sqrt(np.sum(tail[:frames_played] ** 2))

    return [channel(), channel()]


def files():
    """Each path with the function that makes its channels."""
    yield "MIRT.wav", second_microphone
    yield "ROOM.wav", room
    for index, (label, shapes) in enumerate(MUTATIONS):
        yield f"Mutations/{index:02}_{label}.wav", functools.partial(mutation, shapes)
    last = GRID_STEPS - 1
    for d in range(GRID_STEPS):
        for p in range(GRID_STEPS):
            yield f"Position And Distance/D{d:02}_P{p:02}.wav", functools.partial(grid_cell, p / last, d / last)


if __name__ == "__main__":
    for name, make in files():
        path = pathlib.Path("GuitarCabinets", name)
        if sys.argv[1] == "--list":
            print(path)
        else:
            write_wav(sys.argv[1] / path, make(), RATE, integer=NO_MUTATION in name)
