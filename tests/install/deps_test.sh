#!/usr/bin/env bash
# scripts/deps ($1) run by a user who is not root, on a machine without sudo:
# it names the packages it is missing and what to do, and stops before apt-get.
set -u
deps=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# A PATH of the shell and grep, a dpkg-query that knows no package, the id of
# a user, an apt-get that leaves a mark, and no sudo.
for tool in bash grep; do
    ln -s "$(command -v "$tool")" "$tmp/$tool"
done
printf '#!/bin/sh\nexit 1\n' >"$tmp/dpkg-query"
printf '#!/bin/sh\necho 1000\n' >"$tmp/id"
printf '#!/bin/sh\ntouch "%s/apt-get ran"\n' "$tmp" >"$tmp/apt-get"
chmod +x "$tmp/dpkg-query" "$tmp/id" "$tmp/apt-get"

out=$(PATH=$tmp "$tmp/bash" "$deps" build 2>&1)
status=$?
failed=0
[ "$status" -eq 1 ] || { echo "FAIL: exit status $status, expected 1: $out" >&2; failed=1; }
for says in "not root and no sudo" "install them as root" "g++ cmake make"; do
    grep -qF -- "$says" <<<"$out" || { echo "FAIL: it does not say '$says': $out" >&2; failed=1; }
done
[ ! -e "$tmp/apt-get ran" ] || { echo "FAIL: apt-get ran" >&2; failed=1; }
exit "$failed"
