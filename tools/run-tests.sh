#!/usr/bin/env bash
# Builds the library and runs the whole test suite.
# Usage: tools/run-tests.sh [build-folder] [extra cmake arguments...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
shift || true
"$root/tools/install-deps.sh" "$build/locales"
cmake -S "$root" -B "$build" -G Ninja -DXELT_WERROR=ON -DXELT_LOCPATH="$build/locales" "$@" >/dev/null
cmake --build "$build"
# XELT_CTEST_EXCLUDE: a ctest regular expression of tests to leave out of this run.
ctest --test-dir "$build" -j"$(nproc)" --output-on-failure ${XELT_CTEST_EXCLUDE:+-E "$XELT_CTEST_EXCLUDE"}
