#!/usr/bin/env bash
# Checks that the program configures without GoogleTest and Google Benchmark;
# builds the Debian package in its own build directory (no tests, no benchmarks),
# installs it with apt-get, checks the installed program, its man page and
# completion (and, where the program has a batch mode, a write on the
# simulator), then removes the package and checks that nothing of it is left.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=build-package
scripts/deps build package
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
apt() { $sudo env DEBIAN_FRONTEND=noninteractive apt-get -y -qq "$@" >"$out/apt.log" 2>&1 || { cat "$out/apt.log" >&2; return 1; }; }
installed() { dpkg-query -W -f='${Status}' lptpic 2>/dev/null | grep -q 'install ok installed'; }

start=$SECONDS
rm -rf "$out"
# A packager's machine may lack the test tools: configuring must not need them.
notes="$(cmake -S . -B "$out/without-test-tools" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=TRUE \
           -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=TRUE)"
grep -E 'GoogleTest not found|Google Benchmark not found' <<<"$notes"
rm -rf "$out/without-test-tools"
cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLPTPIC_TESTS=OFF -DLPTPIC_BENCH=OFF >/dev/null
cmake --build "$out" -j"$(nproc)" --target lptpic >/dev/null
(cd "$out" && cpack -G DEB >cpack.log 2>&1) || { cat "$out/cpack.log" >&2; exit 1; }
debs=("$out"/lptpic_*.deb)
deb="${debs[0]}"
[ -f "$deb" ] || { echo "cpack made no lptpic_*.deb in $out" >&2; exit 1; }
echo "package: $deb, built in $((SECONDS - start)) s"
dpkg-deb --field "$deb" Package Version Architecture Section Maintainer Depends
version="$(dpkg-deb --field "$deb" Version)"

if installed; then
  echo "lptpic is installed already; not replacing it with the package under test" >&2
  exit 1
fi
trap 'apt purge lptpic || true' EXIT
apt install --no-install-recommends "./$deb"
mapfile -t files < <(dpkg-query -L lptpic | while read -r f; do [ -f "$f" ] && echo "$f"; done)

bin=/usr/bin/lptpic
[ "$(command -v lptpic)" = "$bin" ] || { echo "lptpic on PATH is not $bin" >&2; exit 1; }
said="$("$bin" --version)"
echo "$bin --version: $said"
[ "$said" = "lptpic $version" ] || { echo "the program's version is not the package's ($version)" >&2; exit 1; }
echo "man page: $(man -w lptpic)"
[ -f /usr/share/bash-completion/completions/lptpic ] || { echo "no bash completion installed" >&2; exit 1; }
grep -qx 'License: MIT' /usr/share/doc/lptpic/copyright || { echo "copyright names no MIT licence" >&2; exit 1; }

help="$("$bin" --help)"
if grep -q -- --write= <<<"$help"; then
  status=0
  "$bin" --port=sim:F84,fast --device=F84 --write=tests/data/e2e/f84.hex </dev/null || status=$?
  [ "$status" -eq 0 ] || { echo "batch write on the simulator: exit $status, expected 0" >&2; exit 1; }
  echo "batch write on the simulator from the installed binary: exit 0"
else
  echo "the installed binary has no batch mode: skipped the batch write on the simulator"
fi

trap - EXIT
apt purge lptpic
left=()
for f in "${files[@]}"; do
  [ ! -e "$f" ] || left+=("$f")
done
if installed || [ ${#left[@]} -gt 0 ]; then
  echo "the package did not remove cleanly: ${left[*]}" >&2
  exit 1
fi
echo "package: ${#files[@]} files installed, checked and removed; $((SECONDS - start)) s in all"
