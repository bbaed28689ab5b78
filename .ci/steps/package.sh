#!/usr/bin/env bash
# Checks that the program configures without GoogleTest and Google Benchmark;
# builds the Debian package in its own build directory (no tests, no benchmarks,
# the hardening flags on) and has lintian check it: no error and no hardening tag
# (warnings may stay; no tag is overridden). Then installs it with apt-get, checks
# the installed program, its man page, completion and real-time limits example, that the description names
# every device and the FTDI adapters (and, where the program has a batch mode, a
# write on the simulator), removes the package and checks that nothing is left.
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
cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLPTPIC_TESTS=OFF -DLPTPIC_BENCH=OFF \
      -DLPTPIC_HARDEN=ON >/dev/null
cmake --build "$out" -j"$(nproc)" --target lptpic >/dev/null
(cd "$out" && cpack -G DEB >cpack.log 2>&1) || { cat "$out/cpack.log" >&2; exit 1; }
debs=("$out"/lptpic_*.deb)
deb="${debs[0]}"
[ -f "$deb" ] || { echo "cpack made no lptpic_*.deb in $out" >&2; exit 1; }
echo "package: $deb, built in $((SECONDS - start)) s"
dpkg-deb --field "$deb" Package Version Architecture Section Maintainer Depends
version="$(dpkg-deb --field "$deb" Version)"

# CI runs as root, which lintian refuses without --allow-root.
lint="$(lintian --allow-root --fail-on=error --display-info "$deb" 2>&1)" || {
  echo "$lint" >&2
  echo "lintian reports errors in $deb" >&2
  exit 1
}
[ -z "$lint" ] || echo "$lint"
if grep -q ' hardening-' <<<"$lint"; then
  echo "the package's binary lacks a hardening flag" >&2
  exit 1
fi
echo "lintian: no error"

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
# The real-time limits come as an example only: nothing is granted until an administrator copies it.
[ -f /usr/share/doc/lptpic/examples/lptpic-rtprio.conf ] || { echo "no lptpic-rtprio.conf example installed" >&2; exit 1; }
if dpkg-query -L lptpic | grep -q '^/etc/security/'; then
  echo "the package puts limits in /etc/security: the real-time priority must stay off until asked for" >&2
  exit 1
fi

help="$("$bin" --help)"
# The description names each device as --help lists them (the short names
# stand for PIC16...), and the FTDI adapters when this build drives them.
description="$(dpkg-deb --field "$deb" Description)"
mapfile -t devices < <(sed -n '/--device=NAME/,/(default/p' <<<"$help" | grep -oE '\<(C|F|CE|1[26]F)[0-9]+A?\>' | sort -u)
[ ${#devices[@]} -gt 20 ] || { echo "--help lists only ${#devices[@]} devices: ${devices[*]}" >&2; exit 1; }
unnamed=()
for d in "${devices[@]}"; do
  [[ $d == 1* ]] && full="PIC$d" || full="PIC16$d"
  grep -qw -- "$full" <<<"$description" || unnamed+=("$full")
done
[ ${#unnamed[@]} -eq 0 ] || { echo "the package's description does not name ${unnamed[*]}" >&2; exit 1; }
if ! grep -q 'ftdi adapters: not in this build' <<<"$help"; then
  grep -q 'FTDI' <<<"$description" || { echo "the package's description does not name the FTDI adapters" >&2; exit 1; }
fi
echo "description: names the ${#devices[@]} devices of --help"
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
