#!/bin/sh
# Builds the fold's record against an earlier commit: baseline.sh REV DIR makes a worktree of REV in DIR (or uses the
# one there), copies in the record's source and the shared figures from this checkout, and builds fold_record in
# DIR/build. Nothing is committed there.
set -eu
rev=$1
dir=$2
here=$(cd "$(dirname "$0")/../.." && pwd)

[ -d "$dir" ] || git -C "$here" worktree add --detach "$dir" "$rev"
mkdir -p "$dir/tools/fold-record"
cp "$here"/tools/fold-record/*.h "$here"/tools/fold-record/*.cpp "$here"/tools/fold-record/CMakeLists.txt \
    "$dir/tools/fold-record/"
cp "$here"/tests/dsp/FoldFigures.h "$here"/tests/dsp/FoldFigures.cpp "$dir/tests/dsp/"
cp "$here"/tests/support/BitHash.h "$dir/tests/support/"
grep -q fold-record "$dir/tools/CMakeLists.txt" ||
    printf '\nif(MVL_TESTS)\n    add_subdirectory(fold-record)\nendif()\n' >> "$dir/tools/CMakeLists.txt"
# Link with gold as the main line does: mold, which older commits ask for, misplaces segments and is not always there.
sed -i 's/-fuse-ld=mold -Wl,-z,norelro/-fuse-ld=gold/' "$dir/cmake/Toolchain.cmake"
cd "$dir"
[ -d build ] || cmake --preset release >/dev/null
cmake --build build -j4 --target fold_record
