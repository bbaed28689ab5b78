#!/usr/bin/env bash
# Runs clang-tidy with the repository's .clang-tidy over every source file
# under src/, in parallel; fails on any warning.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=build-tidy
# Only the compile commands are needed: no build, no tests or benchmarks.
cmake -S . -B "$out" -DLPTPIC_TESTS=OFF -DLPTPIC_BENCH=OFF >/dev/null
log="$out/clang-tidy.log"
count="$(find src -name '*.cpp' | wc -l)"
if ! find src -name '*.cpp' -print0 | sort -z |
    xargs -0 -n 1 -P "$(nproc)" clang-tidy -p "$out" --quiet --warnings-as-errors='*' >"$log" 2>&1; then
  grep -v -E '^[0-9]+ (warning|error)s? (generated|treated as errors?)\.$' "$log" >&2 || true
  echo "clang-tidy: warnings in src/ (above)" >&2
  exit 1
fi
echo "clang-tidy: $count files under src/, no warnings"
