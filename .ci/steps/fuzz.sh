#!/usr/bin/env bash
# Builds the fuzzers (clang, libFuzzer with the sanitizers) and runs each of
# them for a bounded time (LPTPIC_FUZZ_SECONDS, default 30), side by side,
# from its seed corpus; fails when one of them finds a crash, a leak or a hang.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=build-fuzz
seconds="${LPTPIC_FUZZ_SECONDS:-30}"
cmake -S . -B "$out" -DCMAKE_CXX_COMPILER=clang++ -DLPTPIC_FUZZ=ON >/dev/null
cmake --build "$out" -j"$(nproc)" --target fuzzers

dir="$out/fuzzers"
names=()
pids=()
for prog in "$dir"/*; do
  [ -f "$prog" ] && [ -x "$prog" ] || continue
  name="$(basename "$prog")"
  # A fresh working corpus each time: what it finds is reported, not kept.
  rm -rf "$dir/$name.corpus" "$dir/$name.crashes"
  mkdir -p "$dir/$name.corpus" "$dir/$name.crashes"
  "$prog" -max_total_time="$seconds" -max_len=8192 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$dir/$name.crashes/" "$dir/$name.corpus" "$dir/$name.seeds" >"$dir/$name.log" 2>&1 &
  names+=("$name")
  pids+=($!)
done
if [ ${#names[@]} -eq 0 ]; then
  echo "no fuzzer was built in $dir" >&2
  exit 1
fi

failed=0
for i in "${!names[@]}"; do
  name="${names[$i]}"
  if wait "${pids[$i]}"; then
    echo "-- $name: no crash in ${seconds}s"
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb)' "$dir/$name.log" || true
  else
    echo "-- $name FAILED; the input is in $dir/$name.crashes/" >&2
    tail -n 60 "$dir/$name.log" >&2
    failed=1
  fi
done
exit "$failed"
