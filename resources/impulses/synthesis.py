"""Responses drawn as decibel curves, their minimum-phase impulses, and WAV output.

The responses are built into the plug-in, so every build machine must write the same bits. numpy and the C library
each pick their exponential, logarithm, power, sine and cosine by the processor (builds for AVX-512, AVX2 and fused
multiply-adds among them), and these round some results apart: a build on a processor with AVX-512 wrote other bits
than one without. Importing this module therefore starts the script again, before numpy is loaded, with both held to
the builds for the baseline x86-64 that every processor runs. Sums and products of arrays round the same in any build.
"""

import os
import struct
import subprocess
import sys

_HELD = "MVL_SYNTHESIS_BASELINE_MATHS"

# Which of numpy's optimisations this processor would take, asked of a numpy with none of them turned off.
_PROBE = """
try:
    from numpy._core._multiarray_umath import __cpu_dispatch__, __cpu_features__
except ImportError:
    from numpy.core._multiarray_umath import __cpu_dispatch__, __cpu_features__
print(" ".join(name for name in __cpu_dispatch__ if __cpu_features__.get(name)))
"""

# The C library's own choice; names that it does not know, it ignores.
_C_LIBRARY_BASELINE = "glibc.cpu.hwcaps=-AVX,-AVX2,-FMA,-FMA4,-AVX512F"


def _command_line():
    """The command that started this interpreter. Python keeps it from 3.10 on; before, a script's arguments and the
    interpreter's options are all there is."""
    if hasattr(sys, "orig_argv"):
        return sys.orig_argv
    return [sys.executable, *subprocess._args_from_interpreter_flags(), *sys.argv]


def _restart_with_baseline_maths():
    if os.environ.get(_HELD) == "1":
        return
    environment = {name: value for name, value in os.environ.items() if name != "NPY_DISABLE_CPU_FEATURES"}
    # A numpy that does not name them stops the build, with its own reason shown.
    found = subprocess.run([sys.executable, "-c", _PROBE], env=environment, stdout=subprocess.PIPE, text=True,
                           check=True)
    # The C library takes the last value given for a tunable, so the caller's own come first.
    tunables = [part for part in environment.get("GLIBC_TUNABLES", "").split(":") if part]
    environment.update({"NPY_DISABLE_CPU_FEATURES": found.stdout.strip(),
                        "GLIBC_TUNABLES": ":".join(tunables + [_C_LIBRARY_BASELINE]), _HELD: "1"})
    sys.stdout.flush()
    os.execve(sys.executable, _command_line(), environment)


_restart_with_baseline_maths()

import numpy as np

FFT_SIZE = 32768


def frequencies(rate):
    """The frequency of each bin, with the first lifted off zero so that it has a logarithm."""
    return np.maximum(np.fft.rfftfreq(FFT_SIZE, 1 / rate), 1e-3)


# Each shape is a function from frequencies in hertz to decibels: the magnitude of an analog filter.

def _second_order(f, centre, q):
    x = f / centre
    return 10 * np.log10((1 - x * x) ** 2 + (x / q) ** 2)


def bell(centre, db, q):
    a = 10 ** (db / 40)
    return lambda f: _second_order(f, centre, q / a) - _second_order(f, centre, q * a)


def low_shelf(corner, db):
    return lambda f: db / (1 + (f / corner) ** 2)


def high_shelf(corner, db):
    return lambda f: db / (1 + (corner / f) ** 2)


def low_pass(corner, q):
    return lambda f: -_second_order(f, corner, q)


def high_pass(corner, q):
    return lambda f: 40 * np.log10(f / corner) - _second_order(f, corner, q)


def curve(shapes, rate):
    f = frequencies(rate)
    return sum((shape(f) for shape in shapes), np.zeros_like(f))


def level_between(db, rate, low, high):
    """The curve's mean over a band, every octave counting the same."""
    return np.interp(np.geomspace(low, high, 200), frequencies(rate), db).mean()


def fade_out(samples, share=0.25):
    count = int(len(samples) * share)
    faded = samples.copy()
    faded[-count:] *= 0.5 + 0.5 * np.cos(np.pi * np.arange(1, count + 1) / count)
    return faded


def minimum_phase(db, length):
    """The minimum-phase impulse with this magnitude, by folding the real cepstrum."""
    cepstrum = np.fft.irfft(np.maximum(db, -100) * np.log(10) / 20)
    cepstrum[1:FFT_SIZE // 2] *= 2
    cepstrum[FFT_SIZE // 2 + 1:] = 0
    return fade_out(np.fft.irfft(np.exp(np.fft.rfft(cepstrum)))[:length])


def convolve(samples, kernel):
    """The full linear convolution, a tap at a time in order. numpy's own hands its sums to whichever BLAS the machine
    has installed, which orders them its own way."""
    result = np.zeros(len(samples) + len(kernel) - 1)
    for k, tap in enumerate(kernel):
        result[k:k + len(samples)] += tap * samples
    return result


def filtered(samples, shapes, rate):
    return convolve(samples, minimum_phase(curve(shapes, rate), 1024))[:len(samples)]


def impulse(length, position=0):
    samples = np.zeros(length)
    samples[position] = 1
    return samples


def write_wav(path, channels, rate, integer=False):
    """Writes 32-bit float samples, or 24-bit integers. Floats come with the size of the format's extension (none) and
    the frame count, as readers expect of any format but integers."""
    frames = np.column_stack(channels).ravel()
    if integer:
        words = np.clip(np.round(frames * 2 ** 23), -2 ** 23, 2 ** 23 - 1).astype("<i4")
        data, tag, width = words.view(np.uint8).reshape(-1, 4)[:, :3].tobytes(), 1, 3
    else:
        data, tag, width = frames.astype("<f4").tobytes(), 3, 4

    frame_size = len(channels) * width
    form = struct.pack("<HHIIHH", tag, len(channels), rate, rate * frame_size, frame_size, 8 * width)
    fact = b""
    if not integer:
        form += struct.pack("<H", 0)
        fact = b"fact" + struct.pack("<II", 4, len(channels[0]))
    body = (b"WAVEfmt " + struct.pack("<I", len(form)) + form + fact + b"data" + struct.pack("<I", len(data)) + data
            + b"\0" * (len(data) % 2))
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(b"RIFF" + struct.pack("<I", len(body)) + body)
