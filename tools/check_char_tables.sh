#!/usr/bin/env bash
# Checks that src/text/char_tables.cpp is what tools/gen_char_tables.mjs generates today.
# Exits 0 with "skipped" when Node.js or the Unicode data package is not at hand.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
tarball="$root/../shared/data/unicode-5.1.0/unicode-unicode-5.1.0-2.0.7.tgz"

if ! command -v node >/dev/null 2>&1; then
  echo "check_char_tables: skipped (node not found)"
  exit 0
fi
if [ ! -f "$tarball" ]; then
  echo "check_char_tables: skipped ($tarball not found)"
  exit 0
fi

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
node "$root/tools/gen_char_tables.mjs" "$tmp/char_tables.cpp" >/dev/null
if ! cmp "$tmp/char_tables.cpp" "$root/src/text/char_tables.cpp"; then
  echo "check_char_tables: src/text/char_tables.cpp differs from the generator's output;" \
       "run node tools/gen_char_tables.mjs" >&2
  exit 1
fi
echo "check_char_tables: src/text/char_tables.cpp is up to date"
