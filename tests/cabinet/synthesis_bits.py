"""synthesis_bits.py GENERATORS: the built-in responses and the factory cabinets come out the same bits whichever builds
of numpy's and the C library's maths the build machine would take.

Each generator writes its files twice: in the environment as it is, where both libraries take the builds for this
processor, and with both told to take the builds for the baseline x86-64. On a processor with AVX2, fused
multiply-adds or AVX-512, files that depend on the processor differ between the two.
"""

import os
import pathlib
import subprocess
import sys
import tempfile


def dispatched_features():
    """numpy's optimisations that this processor takes."""
    try:
        from numpy._core._multiarray_umath import __cpu_dispatch__, __cpu_features__
    except ImportError:
        from numpy.core._multiarray_umath import __cpu_dispatch__, __cpu_features__
    return [name for name in __cpu_dispatch__ if __cpu_features__.get(name)]


def baseline_environment():
    environment = dict(os.environ)
    environment.update({"NPY_DISABLE_CPU_FEATURES": " ".join(dispatched_features()),
                        "GLIBC_TUNABLES": "glibc.cpu.hwcaps=-AVX,-AVX2,-FMA,-FMA4,-AVX512F"})
    return environment


def written(script, folder, environment):
    subprocess.run([sys.executable, "-B", str(script), str(folder)], env=environment, check=True)
    return {path.relative_to(folder): path.read_bytes() for path in sorted(folder.rglob("*")) if path.is_file()}


def main():
    generators = pathlib.Path(sys.argv[1])
    failures = 0
    with tempfile.TemporaryDirectory() as scratch:
        for script in ("built_in.py", "factory.py"):
            mine = written(generators / script, pathlib.Path(scratch, script, "as is"), dict(os.environ))
            baseline = written(generators / script, pathlib.Path(scratch, script, "baseline"), baseline_environment())
            differing = sorted(str(name) for name in mine.keys() | baseline.keys() if mine.get(name) != baseline.get(name))
            print(f"{script}: {len(mine)} files, {len(differing)} differ from the baseline maths' {len(baseline)}")
            for name in differing:
                print(f"  {name}")
            failures += bool(differing) or not mine
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
