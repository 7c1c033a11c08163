#!/usr/bin/env bash
# lists_at_once.sh SOURCE_DIR CXX_COMPILER GENERATOR
# Builds a program that lists 2,000 tests, then starts two test runs at once on a list not yet written, a few times
# over: each run must find every test, once. It is built as the project is, with its compiler and generator.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

cmake -S "$here/lists" -B "$folder" -G "$3" -DMVL_SOURCE_DIR="$1" -DCMAKE_CXX_COMPILER="$2" >/dev/null
cmake --build "$folder" >/dev/null
listed=2000

for round in 1 2 3 4 5; do
    rm -f "$folder"/*_tests.cmake
    ctest --test-dir "$folder" -N >"$folder/first.txt" &
    ctest --test-dir "$folder" -N >"$folder/second.txt" &
    wait
    for run in first second; do
        found=$(sed -n 's/^Total Tests: //p' "$folder/$run.txt")
        if [[ $found != "$listed" ]]; then
            echo "round $round: the $run run found ${found:-no} tests of $listed"
            exit 1
        fi
    done
done
