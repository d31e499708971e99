#!/usr/bin/env bash
# Builds libxelt.so and the demonstration host, then runs the host.
# Usage: tools/run-demo.sh [build-folder]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
"$root/tools/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DXELT_TESTS=OFF -DXELT_BENCH=OFF >/dev/null
cmake --build "$build" --target xelt_demo
"$build/examples/xelt_demo"
