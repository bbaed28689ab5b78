#!/usr/bin/env bash
# Fuzzes the HEX reader for a bounded time (LPTPIC_FUZZ_SECONDS, default 60)
# from the hand-written seed files; fails when the fuzzer finds a crash.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=build-fuzz-hex
rm -rf "$out"
mkdir -p "$out/corpus"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -Isrc tests/fuzz/hex_fuzz.cpp src/hexfile/*.cpp src/image/*.cpp src/platform/*.cpp \
  -lncursesw -o "$out/hex_fuzz"
cp tests/data/hex/*.hex "$out/corpus/"
"$out/hex_fuzz" -max_total_time="${LPTPIC_FUZZ_SECONDS:-60}" -max_len=8192 -timeout=10 \
  -artifact_prefix="$out/" -print_final_stats=1 "$out/corpus"
