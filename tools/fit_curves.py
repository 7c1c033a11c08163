#!/usr/bin/python3
"""Fits the curve-based band shapes to their response tables and writes src/eq/circuits/FittedCurves.h.

    tools/fit_curves.py [--jobs N] [--only SHAPE...]   (after tools/install-packages build test fit)

Most shapes take a few minutes; the "250 Bell", held to a bell's shape at every Q, takes a quarter of an hour on six jobs.

With --only, the named shapes are fitted again and every other model keeps the constants it has in the header, since
another machine's rounding may lead a refit to a slightly different curve.

The results are curve fits, not component values. The tables fix ten frequencies at a few settings; between and beyond
those, light penalties on wiggles and on bends choose a plain curve. The random starts are seeded.

A model is H = N(u) / D(u) with u = s / native frequency. Both polynomials are quadratic Bezier blends of control
polynomials, over the gain knob's position p and, if there is one, the second knob's position c. A model may have a
fourth control over c, which holds a single coefficient and is weighted by c³.
"""

import argparse
import csv
import subprocess
from concurrent.futures import ProcessPoolExecutor
from dataclasses import dataclass, field
from pathlib import Path
from typing import Callable, Optional

import numpy as np
from scipy.interpolate import PchipInterpolator
from scipy.optimize import least_squares

ROOT = Path(__file__).resolve().parent.parent
TABLES = ROOT / "tests/eq/fixtures/circuit_responses.csv"
OUTPUT = ROOT / "src/eq/circuits/FittedCurves.h"

TABLE_HZ = np.array([20, 50, 100, 200, 500, 1e3, 2e3, 5e3, 1e4, 2e4])
FAR_ABOVE_HZ = 1e8
PEAK_SEARCH = np.geomspace(0.7, 1.4, 29)  # times the native frequency
# 10 Hz to 30 kHz for a band at 1 kHz, and finely near the band
AUDIO_RANGE = np.union1d(np.geomspace(0.01, 30, 121), PEAK_SEARCH)
WIDE_RANGE = np.geomspace(1e-4, 1e4, 49)  # a band can be moved this far, so the curve matters well outside the table
TOLERANCE_DB = 0.03
EVERY_Q = np.geomspace(0.025, 40, 9)
EVERY_Q_FINELY = np.geomspace(0.025, 40, 17)  # an overshoot at the end stop can lie between the coarser steps
TOWARDS_STOP_DB = np.arange(6, 15.01, 0.25)  # settings on the way to an end stop, which every knob here reaches by 15 dB
# A bell's shape is held at these settings, from 20 Hz to 20 kHz with the band at its table's frequency, and finely
# near the band, where a narrow bell's lobes lie.
SHAPE_GAINS_DB = (-15, -6, 6, 15)
SHAPE_Q = np.geomspace(0.1, 40, 13)
SHAPE_BAND = (20, 20e3)
LOBE_DB = 0.5  # the deepest lobe of the other sign beside a boost or cut
ENDS_DB = 0.1  # how far from 0 dB each end of the band may lie
STARTS = 16


# The knob laws, as in src/eq/circuits/FittedModels.cpp.

def rational_law(numerator, denominator):
    return lambda g: np.polyval(numerator, g) / np.polyval(denominator, g)


def symmetric_law(span):
    return lambda g: 0.5 - (g - 1) / (span * (g + 1))


def q_control(q):
    return (np.clip(np.log2(q) / np.log2(40), -1, 1) + 1) / 2


def q_position(q):
    return 2 ** (1 - q_control(q)) - 1


@dataclass
class Model:
    shape: str
    identifier: str
    reference_hz: float
    law: Callable
    corners: list  # where the search starts each pair of roots, times the native frequency
    single: Optional[float] = None  # and the root left over by an odd degree
    second_knob: Optional[Callable] = None
    mirrored: bool = True  # D(p) = N(1 - p)
    returns_to_unity: bool = False  # levelled at DC, yet back at 0 dB far above the band
    peaks: list = field(default_factory=list)  # (gain dB, Q, peak dB)
    points: list = field(default_factory=list)  # (gain dB, Q, Hz, dB)
    cubic_power: Optional[int] = None  # the power of u whose coefficient also has a term in c³ (mid bands only)
    true_peaks: Optional[tuple] = None  # (gains dB, dB): at every Q, each peak lies this close to its setting
    narrows: bool = False  # every step up in Q takes the bell's upper skirt down
    stops_at_top: bool = False  # no setting short of the end stop boosts or cuts more than the stop does
    keeps_bell_shape: bool = False  # at every Q, no lobe of the other sign and back to 0 dB at both ends of the band

    def positions(self, gain_db, q):
        return np.clip(self.law(10 ** (gain_db / 20)), 0.001, 0.999), self.second_knob(q) if self.second_knob else 0.0


def mid_band(shape, identifier, reference_hz, peaks=(), **more):
    return Model(shape, identifier, reference_hz, symmetric_law(1.44), [1], 0.02, q_position,
                 peaks=[(15, q, db) for q, db in zip((0.3, 4), peaks)], **more)


MODELS = [
    Model("E LS", "eLs", 30000, rational_law([-0.09124, 0.6397, 0.0482, 1.091], [1, 0.6879, 0.6879, 1]), [1]),
    Model("E Low Bell", "eLowBell", 30000, rational_law([-0.07639, 0.58, 0.2034, 1.076], [1, 0.7833, 0.7833, 1]),
          [1, 0.1]),
    # The E mid bands keep a 6 dB setting within 0.2 dB at every Q; the fit aims inside that.
    mid_band("E LMF", "eLmf", 5, true_peaks=((6,), 0.15)),
    # Without its c³ term a quadratic over c, pinned by three tabulated Q values, overshoots towards Q 40.
    mid_band("E HMF", "eHmf", 0, (14.15, 14.39), cubic_power=2, true_peaks=((6,), 0.15), narrows=True),
    Model("E High Bell", "eHighBell", 0, rational_law([-0.1086, 0.6184, -0.4869, 1.109], [1, 0.1317, 0.1315, 1]),
          [1, 1], returns_to_unity=True),
    Model("E HS", "eHs", 0, rational_law([0.02562, -0.3901, 1.639, -2.239, 2.189], [1, 0.5765, -1.106, 1.976]),
          [3, 30], 0.01, returns_to_unity=True),
    Model("G LS", "gLs", 22050, rational_law([0.00867, -0.2048, 1.023, -1.07, 1.79], [1, 0.6239, -0.1681, 1.637]),
          [1, 1]),
    mid_band("G LMF", "gLmf", 5, (15.18, 15.27)),
    mid_band("G HMF", "gHmf", 0, (14.19, 14.57)),
    Model("G HS", "gHs", 0, rational_law([9.913e-6, -0.06183, 0.793, 1.553, 1.141], [1, 2.364, 2.41, 1.074]),
          [0.2, 1], 0.05),
    Model("250 LS", "ls250", 0, rational_law([-0.2067, 0.8235, -0.07577, 1.927], [1, 1.284, 0.8177, 1.755]),
          [1, 1], 0.1, lambda q: 0.001 ** q_position(1 / q), mirrored=False,
          peaks=[(15, 1, 12.37), (-15, 1, -14.46), (6, 1, 5.75)]),
    Model("250 Bell", "bell250", 20, lambda g: 1 - symmetric_law(1.1)(g), [1, 1], 1, q_position, mirrored=False,
          peaks=[(15, 1, 9.32), (-15, 1, -10.73), (6, 1, 5.99)], true_peaks=((3, 6, 9), 0.5), narrows=True,
          stops_at_top=True, keeps_bell_shape=True),
    Model("250 HS", "hs250", 20, rational_law([-0.2245, 0.8484, -0.4268, 1.705], [1, 0.8875, 0.3934, 1.522]),
          [1, 0.5], 1, lambda q: 1 - (1.1 ** (1 - q_control(q)) - 1) / (1.1 - 1), mirrored=False,
          points=[(6, 1, 20000, 4.98)]),
]


def read_rows(shape):
    """The native frequency, and (gain dB, Q, levels) for each row."""
    with open(TABLES) as file:
        rows = [[float(x) for x in row[1:]] for row in csv.reader(file) if row[0] == shape]
    return rows[0][0], [(row[1], row[2], np.array(row[4:])) for row in rows]


def bezier_weights(x, count):
    """Over c, a fourth control is weighted by c³."""
    if count == 1:
        return np.ones(1)
    return np.array([(1 - x) ** 2, 2 * x * (1 - x), x * x] + [x ** 3] * (count == 4))


def blend(controls, p, c):
    """From control polynomials [..., p, c, power] to the polynomial at one setting."""
    return np.einsum("...ijk,i,j->...k", controls, bezier_weights(p, 3), bezier_weights(c, controls.shape[-2]))


def times_factor(polynomial, factor):
    product = np.zeros(polynomial.shape[:-1] + (polynomial.shape[-1] + len(factor) - 1,))
    for power, coefficient in enumerate(factor):
        product[..., power:power + polynomial.shape[-1]] += polynomial * np.asarray(coefficient)[..., None]
    return product


def is_hurwitz(ascending):
    return np.all(ascending > 0) and np.all(np.roots(ascending[::-1]).real < 0)


class Fit:
    """One model's least-squares problem. Every method takes a batch of parameter vectors, one to a row.

    A control polynomial is a level times factors 1 + a·u + b·u² (and one 1 + a·u), all parameters logarithmic, so that
    it is stable whatever they are. The level does not depend on the second knob.
    """

    def __init__(self, model):
        self.model = model
        self.native_hz, self.rows = read_rows(model.shape)
        self.degree = 2 * len(model.corners) + (model.single is not None)
        self.columns = 3 if model.second_knob else 1
        # Mid bands are tabulated at one gain only, which says nothing about a bend over p.
        self.straight = model.mirrored and model.second_knob is not None
        self.free = 2 if self.straight else 3 if model.mirrored else 5
        # The c³ term at either end of the gain knob, as a fraction of the coefficient's c = 1 control.
        self.cubic = 2 if model.cubic_power is not None else 0
        assert self.straight or not self.cubic

    def start(self, random):
        shared = [x for corner in self.model.corners for x in (np.log(corner), np.log(2.0))]
        shared += [np.log(self.model.single)] if self.model.single else []
        factors = shared + random.normal(0, 0.7, self.degree) + random.normal(0, 0.1, (self.free, 1, self.degree))
        return np.concatenate([np.zeros(self.free), np.repeat(factors, self.columns, axis=1).ravel(),
                               np.zeros(self.cubic)])

    def controls(self, x):
        """The control polynomials of N and D, in ascending powers."""
        values = np.exp(np.clip(x[:, :x.shape[1] - self.cubic], -30, 30))
        factors = values[:, self.free:].reshape(-1, self.free, self.columns, self.degree)
        free = np.broadcast_to(values[:, :self.free, None, None], factors.shape[:-1] + (1,))
        for k in range(0, self.degree - 1, 2):
            corner, damping = factors[..., k], factors[..., k + 1]
            free = times_factor(free, [1, damping / corner, corner ** -2])
        if self.model.single:
            free = times_factor(free, [1, 1 / factors[..., -1]])

        n0, n1 = free[:, 0], free[:, 1]
        if self.cubic:
            power = self.model.cubic_power
            n0, n1 = (np.concatenate([n, np.zeros_like(n[:, :1])], axis=1) for n in (n0, n1))
            for n, fraction in zip((n0, n1), x[:, -2:].T):
                n[:, 3, power] = fraction * n[:, 2, power]
        middle = (n0 + n1) / 2 if self.straight else free[:, 2]
        numerator = np.stack([n0, middle, n1], axis=1)
        if self.model.mirrored:
            return numerator, numerator[:, ::-1]

        # D has ends of its own; its middle follows from being equal to N at 0 dB.
        d0, d1 = free[:, 3], free[:, 4]
        w = bezier_weights(self.model.positions(0, 1)[0], 3)
        return numerator, np.stack([d0, middle + (w[0] * (n0 - d0) + w[2] * (n1 - d1)) / w[1], d1], axis=1)

    def levels(self, controls, gain_db, q, hertz):
        u = 1j * np.append(hertz, self.model.reference_hz) / self.native_hz
        powers = u ** np.arange(self.degree + 1)[:, None]
        n, d = (blend(side, *self.model.positions(gain_db, q)) @ powers for side in controls)
        db = 20 * np.log10(np.abs(n / d))
        return db[:, :-1] - db[:, -1:]

    def peak(self, controls, gain_db, q):
        return np.sign(gain_db) * self.strengths(controls, [gain_db], q)

    def strengths(self, controls, gains_db, q):
        """The largest boost or cut at each of several settings of one sign, as [batch, setting]."""
        sign = np.sign(gains_db[0])
        p, c = self.model.positions(np.asarray(gains_db), q)
        u = 1j * np.append(AUDIO_RANGE, self.model.reference_hz / self.native_hz)
        powers = u ** np.arange(self.degree + 1)[:, None]
        weights = np.einsum("ki,j->kij", bezier_weights(p, 3).T, bezier_weights(c, controls[0].shape[-2]))
        n, d = (np.einsum("bijn,kij->bkn", side, weights) @ powers for side in controls)
        db = 20 * np.log10(np.abs(n / d))
        return np.max(sign * (db[..., :-1] - db[..., -1:]), axis=2)

    def peaks_off_setting(self, controls):
        """How much further than allowed each peak lies from its setting, at every Q."""
        gains, within = self.model.true_peaks
        return np.hstack([np.maximum(np.abs(self.strengths(controls, sign * np.array(gains), q) - gains) - within, 0)
                          for sign in (1, -1) for q in EVERY_Q])

    def widens(self, controls):
        """How far each step up in Q falls short of taking a bell's upper skirt down by a little."""
        levels = np.stack([self.levels(controls, 9, q, np.array([1, 3]) * self.native_hz) for q in EVERY_Q], 2)
        return np.hstack([np.maximum(np.abs(levels[:, 0] - 9) - 0.5, 0), np.maximum(np.diff(levels[:, 1]) + 0.02, 0)])

    def falls_back(self, controls):
        """How far each step towards an end stop falls short of boosting or cutting a little more, at every Q, and how
        much more than 2 dB beyond its strength at Q 1 the stop reaches at any Q."""
        parts = []
        for sign in (1, -1):
            gains = sign * TOWARDS_STOP_DB
            moves = np.diff(self.model.positions(gains, 1)[0]) != 0  # beyond the stop, steps change nothing
            # Weighted so that an accepted fit still rises at every step.
            parts += [10 * np.maximum(0.02 - np.diff(self.strengths(controls, gains, q)), 0)[:, moves]
                      for q in EVERY_Q_FINELY]
            stops = np.hstack([self.strengths(controls, gains[-1:], q) for q in EVERY_Q])
            parts.append(np.maximum(stops - self.strengths(controls, gains[-1:], 1) - 2, 0))
        return np.hstack(parts)

    def past_the_stops(self, controls):
        """How far the end stops reach past their stated boost and cut, weighted so that an accepted fit goes no more
        than a few thousandths of a decibel past them."""
        stop = TOWARDS_STOP_DB[-1]
        return np.hstack([20 * np.maximum(np.sign(gain) * (self.peak(controls, gain, q) - wanted), 0)
                          for gain, q, wanted in self.model.peaks if abs(gain) == stop])

    def strays_from_a_bell(self, controls):
        """How much deeper than allowed a lobe of the other sign lies, and how much further than allowed each end of the
        band lies from 0 dB, at every setting of SHAPE_GAINS_DB and SHAPE_Q. Each aims a fifth inside its limit, and
        is weighted so that an accepted fit keeps within it."""
        hertz = np.union1d(np.geomspace(*SHAPE_BAND, 61), self.native_hz * np.geomspace(0.8, 1.25, 41))
        parts = []
        for gain in SHAPE_GAINS_DB:
            for q in SHAPE_Q:
                curve = np.sign(gain) * self.levels(controls, gain, q, hertz)
                parts += [10 * np.maximum(-curve - 0.8 * LOBE_DB, 0),
                          10 * np.maximum(np.abs(curve[:, [0, -1]]) - 0.8 * ENDS_DB, 0)]
        return np.hstack(parts)

    def errors(self, controls):
        """In dB, against all that is known of the model."""
        model = self.model
        parts = [self.levels(controls, gain, q, TABLE_HZ) - wanted for gain, q, wanted in self.rows]
        parts += [self.levels(controls, gain, q, hertz) - wanted for gain, q, hertz, wanted in model.points]
        parts += [2 * (self.peak(controls, gain, q) - wanted) for gain, q, wanted in model.peaks]
        parts += [self.levels(controls, gain, 1, FAR_ABOVE_HZ) for gain in (6, 15) if model.returns_to_unity]
        parts += [self.peaks_off_setting(controls)] if model.true_peaks else []
        parts += [self.falls_back(controls), self.past_the_stops(controls)] if model.stops_at_top else []
        parts += [self.strays_from_a_bell(controls)] if model.keeps_bell_shape else []
        parts += [self.widens(controls)] if model.narrows else []
        return np.hstack(parts)

    def expectations(self, controls):
        """What any such band does: its curve grows in step with the gain knob, and Q changes little but the width."""
        def landmarks(gain, q):
            curve = np.sign(gain) * self.levels(controls, gain, q, WIDE_RANGE * self.native_hz)
            return np.stack([curve.max(1), curve.min(1), curve[:, 0], curve[:, -1]], axis=1)

        parts = []
        for sign in (1,) if self.model.mirrored else (1, -1):
            full = landmarks(15 * sign, 1)
            parts += [0.04 * (landmarks(sign * gain, 1) - full * gain / full[:, :1]) for gain in (3, 6, 9)]
            if self.model.second_knob:
                for gain in (6 * sign, 15 * sign):
                    middle = landmarks(gain, 1)
                    parts += [0.04 * (landmarks(gain, q) - middle) for q in (0.025, 40)]
        if self.straight:
            # A mid band is back near 0 dB at DC, whatever its reference frequency.
            parts.append(0.03 * full[:, 2:3])
            # Its spare root must not join the bell's lower one in a complex pair, which would discretise badly.
            for c in np.linspace(0, 1, 9):
                a0, a1, a2, _ = blend(controls[0], 0, c).T
                parts.append(np.maximum(1.05 - a1 ** 2 / (4 * a0 * a2), 0)[:, None])
        return np.hstack(parts)

    def penalties(self, controls):
        """What keeps the curve plain where nothing is known."""
        parts = []
        for gain in (3, 9, 15) if self.model.mirrored else (-15, -6, 6, 15):
            for q in (0.025, 1, 40) if self.model.second_knob else (1,):
                curve = self.levels(controls, gain, q, WIDE_RANGE * self.native_hz)
                parts += [0.05 * np.diff(curve, 3), 0.04 * np.diff(curve)]

        for side in controls:
            side = side[:, :, :3]  # without a c³ control
            for axis, weight in ((1, 0.1), (2, 1.0)):
                if side.shape[axis] >= 3:
                    first, middle, last = np.moveaxis(side, axis, 0)[:3]
                    parts.append(weight * np.log(np.abs(2 * middle / (first + last))).reshape(len(side), -1))
        return np.hstack(parts)

    def solve(self, x, anchor, penalty_weight):
        """Damped least squares, with a light ridge towards `anchor`."""
        def residuals(batch):
            controls = self.controls(batch)
            restraints = np.hstack([self.penalties(controls), 0.01 * (batch - anchor)])
            return np.hstack([self.errors(controls), self.expectations(controls), penalty_weight * restraints])

        def jacobian(at, step=1e-6):
            values = residuals(np.vstack([at, at + step * np.eye(len(at))]))
            return (values[1:] - values[0]).T / step

        return least_squares(lambda at: residuals(at[None])[0], x, jacobian, ftol=1e-5, max_nfev=150).x

    def is_minimum_phase(self, controls):
        grid = np.linspace(0, 1, 21)
        return all(is_hurwitz(blend(side[0], p, c)) for side in controls for p in grid for c in grid[:1 + 20 * (self.columns > 1)])

    def attempt(self, seed):
        """Relaxes the penalties until the tables are met. Gives (cost, worst error, controls), or None."""
        x = anchor = self.start(np.random.default_rng(seed))
        for penalty_weight in (0.3, 0.1, 0.03):
            x = self.solve(x, anchor, penalty_weight)
            controls = self.controls(x[None])
            worst = np.abs(self.errors(controls)).max()
            if worst < TOLERANCE_DB and self.is_minimum_phase(controls):
                cost = np.sum(self.expectations(controls) ** 2) + np.sum((0.1 * self.penalties(controls)) ** 2)
                return cost, worst, [side[0] for side in controls]
        return None


def braces(values):
    return "{ " + ", ".join(repr(float(value)) for value in values) + " }"


def attempt(job):
    index, seed = job
    return Fit(MODELS[index]).attempt(seed)


def fitted_network(index, attempts):
    model = MODELS[index]
    fit = Fit(model)
    results = [result for result in attempts if result]
    if not results:
        raise SystemExit(f"no stable fit for {model.shape}")

    _, worst, sides = min(results, key=lambda result: result[0])
    print(f"{model.shape}: {len(results)} of {STARTS} starts fit; worst error {worst:.3f} dB", flush=True)

    lines = [f'// "{model.shape}": within {worst:.3f} dB of its table.',
             f"inline constexpr double {model.identifier}NativeHz = {fit.native_hz!r};"]
    for name, side in zip(["Numerator"] if model.mirrored else ["Numerator", "Denominator"], sides):
        lines.append(f"inline constexpr double {model.identifier}{name}[][{fit.degree + 1}] = {{")
        lines += [braces(float(f"{c:.10g}") for c in polynomial[::-1]) + "," for polynomial in side.reshape(-1, fit.degree + 1)]
        lines.append("};")
    return "\n".join(lines)


# The "Blue" tables: a gain grid, and (b2, b1, b0, a2, a1, a0) in hertz for three of its entries.

BLUE_LOW_GRID = [
    0.427333604213416, 0.428207304428568, 0.429084591614756, 0.482016027755463, 0.566202400939098, 0.69101860179239,
    0.893297830888633, 1.26713825200623, 1.95923511592581, 3.00373523304948, 3.52960496141305, 3.96060646087291,
    4.41026271245583, 5.0039118222418, 5.65620370179734, 6.68322096882331, 7.31612211546248, 8.34069765577371,
    9.49486667688968, 11.1088722563649, 11.1373829544908]
BLUE_LOW_KNOWN = {
    0: [0.9999942457436073, 488.6736344493837, 48494.86007848968, 1, 465.2133893966395, 48496.27257343316],
    10: [0.9999302121325525, 698.4455857386241, 48481.61970189908, 1, 465.21338659888244, 48496.27259607132],
    20: [0.9993323590086195, 1676.955538127567, 48405.34266265347, 1, 465.21339450225327, 48496.27259374386]}

BLUE_HIGH_GRID = [
    0.514390537202837, 0.513432722549083, 0.515353427541761, 0.564391538009108, 0.66097730986052, 0.792275797099903,
    0.999401639058794, 1.36344868167605, 2.23123417776767, 3.36982440283533, 4.04140323694868, 4.60541820886831,
    5.19242542133411, 5.97761462001958, 7.15307671874776, 9.00033523712811, 10.0321803643752, 11.534377939739,
    13.338848008448, 16.1067661869322, 16.1826405770856]
BLUE_HIGH_KNOWN = {
    0: [1.0001350418270798, 1131586.6595041235, 2096723857.141676, 1, 1052199.0373260777, 2096723857.1416757],
    10: [1.0012499760897153, 1792557.9846838075, 2096752383.7255409, 1, 1052213.3602450944, 2096752383.7255409],
    20: [1.0069899262797994, 5169748.300055838, 2096731544.5234277, 1, 1052202.9144364926, 2096731544.5234277]}

# The plateau in dB for a grid value: the three known entries, and the +6 dB row of the response table.
BLUE_HIGH_PLATEAU = PchipInterpolator([0.5144, 4.0414, 6, 16.1826], [0.632, 4.627, 6.48, 13.827])


def blue_table(identifier, grid, known, boost_db):
    """b1 / a1 is the boost; all other coefficients are linear in it between the known entries."""
    entries = np.array(list(known.values()))
    known_boosts = entries[:, 1] / entries[:, 4]
    lines = [f"inline constexpr double {identifier}Gains[] = {braces(grid)};",
             f"inline constexpr double {identifier}Sections[] = {{", "// clang-format off"]
    for index, key in enumerate(grid):
        boost = 10 ** (boost_db(key) / 20)
        entry = [np.interp(boost, known_boosts, column) for column in entries.T]
        entry[1] = boost * entry[4]
        lines.append("    " + braces(known.get(index, [float(f"{c:.10g}") for c in entry]))[2:-2] + ",")
    return "\n".join(lines + ["// clang-format on", "};"])


HEADER = """#pragma once

// Written by tools/fit_curves.py. These are curve fits to response tables, not component values.
// A row is a control polynomial in s / native frequency, highest power first; see FittedModels.cpp.
namespace dsp1d::CircuitModel::fitted
{"""


def kept_block(model):
    """The model's block as the header has it now."""
    text = OUTPUT.read_text()
    start = text.index(f'// "{model.shape}": within')
    return text[start:text.index("\n\n", start)]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--only", nargs="+", metavar="SHAPE", choices=[model.shape for model in MODELS])
    arguments = parser.parse_args()
    refitted = [index for index, model in enumerate(MODELS) if not arguments.only or model.shape in arguments.only]
    jobs = [(index, seed) for index in refitted for seed in range(STARTS)]
    with ProcessPoolExecutor(arguments.jobs) as pool:
        outcomes = list(pool.map(attempt, jobs))
    fits = {index: fitted_network(index, outcomes[k * STARTS:(k + 1) * STARTS]) for k, index in enumerate(refitted)}
    blocks = [fits[index] if index in fits else kept_block(model) for index, model in enumerate(MODELS)]

    blocks.append('// "Blue": for each gain in dB, the numerator and denominator of one section in hertz.\n'
                  + blue_table("blueLow", BLUE_LOW_GRID, BLUE_LOW_KNOWN, float))
    blocks.append(blue_table("blueHigh", BLUE_HIGH_GRID, BLUE_HIGH_KNOWN, BLUE_HIGH_PLATEAU))
    OUTPUT.write_text(HEADER + "\n" + "\n\n".join(blocks) + "\n} // namespace dsp1d::CircuitModel::fitted\n")
    subprocess.run(["clang-format", "-i", OUTPUT], check=True)


if __name__ == "__main__":
    main()
