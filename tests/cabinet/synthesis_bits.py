"""synthesis_bits.py GENERATORS: the built-in responses and the factory cabinets come out the same bits whichever builds
of numpy's and the C library's maths the build machine would take.

Each generator writes its files as the build runs it, in the environments a caller may give it, and once with the
synthesis module's own choice of maths skipped and both libraries told here to take the builds for the baseline
x86-64. On a processor with AVX2, fused multiply-adds or AVX-512, files that depend on the processor differ between
the two unless the module's choice holds both libraries to the baseline. Importing the module must also leave none of
numpy's optimisations on, whatever the environment holds and on a Python that does not keep its own command line, and
stop, saying why, with a numpy that does not name them.
"""

import os
import pathlib
import subprocess
import sys
import tempfile

# The synthesis module's note that it already holds the maths to the baseline; set, the module leaves them as they are.
HELD = "MVL_SYNTHESIS_BASELINE_MATHS"

FEATURES = """
try:
    from numpy._core._multiarray_umath import __cpu_dispatch__, __cpu_features__
except ImportError:
    from numpy.core._multiarray_umath import __cpu_dispatch__, __cpu_features__
"""

# Imports the synthesis module from the folder given, as a script would, and prints numpy's optimisations left on.
IMPORTER = """
import sys
if "--without-command-line" in sys.argv:
    del sys.orig_argv
sys.path.insert(0, sys.argv[1])
import synthesis
""" + FEATURES + """
print(" ".join(name for name in __cpu_dispatch__ if __cpu_features__.get(name)))
"""


def dispatched_features():
    """numpy's optimisations that this processor takes."""
    found = {}
    exec(FEATURES, found)
    return [name for name in found["__cpu_dispatch__"] if found["__cpu_features__"].get(name)]


def environment_with(**changes):
    """The environment as it is, with each change set, or removed where it is None."""
    environment = dict(os.environ)
    for name, value in changes.items():
        environment.pop(name, None)
        if value is not None:
            environment[name] = value
    return environment


def baseline_environment():
    return environment_with(**{HELD: "1", "NPY_DISABLE_CPU_FEATURES": " ".join(dispatched_features()),
                               "GLIBC_TUNABLES": "glibc.cpu.hwcaps=-AVX,-AVX2,-FMA,-FMA4,-AVX512F"})


def written(script, folder, environment):
    subprocess.run([sys.executable, "-B", str(script), str(folder)], env=environment, check=True)
    return {path.relative_to(folder): path.read_bytes() for path in sorted(folder.rglob("*")) if path.is_file()}


def differing(first, second):
    return sorted(str(name) for name in first.keys() | second.keys() if first.get(name) != second.get(name))


# Environments that a build may run the generators in, beside its own choices of maths.
CALLERS = [
    ("as built", {}),
    ("tunables of its own", {"GLIBC_TUNABLES": "glibc.malloc.arena_max=8:glibc.cpu.hwcaps=-AVX512F"}),
]


def check_bits(generators, scratch):
    """The number of runs of the generators whose files differ from the baseline maths' or that write none."""
    failures = 0
    for script in ("built_in.py", "factory.py"):
        folder = scratch / script
        baseline = written(generators / script, folder / "baseline", baseline_environment())
        own = written(generators / script, folder / "own maths", environment_with(**{HELD: "1"}))
        print(f"{script}: {len(baseline)} files, {len(differing(own, baseline))} of them other with this processor's "
              f"own maths")
        for case, changes in CALLERS:
            built = written(generators / script, folder / case, environment_with(**{HELD: None}, **changes))
            apart = differing(built, baseline)
            print(f"  {case}: {len(built)} files, {len(apart)} differ from the baseline maths'")
            for name in apart:
                print(f"    {name}")
            failures += bool(apart) or not built
    return failures


# Ways of importing the synthesis module: what the environment holds beside, and how the importing script runs.
IMPORTS = [
    ("as built", {}, []),
    ("some optimisations already off", {"NPY_DISABLE_CPU_FEATURES": "AVX512F"}, []),
    ("a Python that does not keep its command line", {}, ["--without-command-line"]),
]


def check_imports(generators, importer):
    """The number of ways of importing the synthesis module that leave some of numpy's optimisations on."""
    failures = 0
    for case, changes, arguments in IMPORTS:
        found = subprocess.run([sys.executable, "-B", str(importer), str(generators), *arguments],
                               env=environment_with(**{HELD: None}, **changes), stdout=subprocess.PIPE, text=True,
                               check=True)
        left_on = found.stdout.split()
        print(f"importing with {case}: {len(left_on)} of numpy's optimisations left on {' '.join(left_on)}")
        failures += bool(left_on)
    return failures


def check_unknown_numpy(generators, importer, scratch):
    """1 where importing the synthesis module with a numpy that does not name its optimisations goes on, or stops
    without saying why."""
    package = scratch / "numpy without names" / "numpy"
    package.mkdir(parents=True)
    (package / "__init__.py").write_text("")
    found = subprocess.run([sys.executable, "-B", str(importer), str(generators)], capture_output=True, text=True,
                           env=environment_with(**{HELD: None, "PYTHONPATH": str(package.parent)}))
    says_why = "No module named 'numpy.core'" in found.stderr
    print(f"importing with a numpy that does not name its optimisations: exit status {found.returncode}, "
          f"{'says' if says_why else 'does not say'} why")
    return int(found.returncode == 0 or not says_why)


def main():
    generators = pathlib.Path(sys.argv[1])
    with tempfile.TemporaryDirectory() as folder:
        scratch = pathlib.Path(folder)
        importer = scratch / "importer.py"
        importer.write_text(IMPORTER)
        failures = (check_bits(generators, scratch) + check_imports(generators, importer)
                    + check_unknown_numpy(generators, importer, scratch))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
