#!/usr/bin/env bash
# Checks the README and the manual page against the program: every option that
# `lptpic --help` ($1) lists is described in both, every entry of the menu bar's
# pull-downs (src/ui/menu.cpp) is named in both as the menu names it, both give
# the same terminal sizes, and every HEX file that a ./scripts/run example of the
# README names is in the repository ($2).
set -u
binary=$1
repo=$2
readme="$repo/README.md"
# The page with its escapes undone: \- is a hyphen, \(mu the multiplication sign.
man=$(sed -e 's/\\-/-/g' -e 's/\\(mu/×/g' "$repo/doc/lptpic.1")

failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=$((failed + 1))
}
# holds TEXT WORD: WORD stands in TEXT, not as part of a longer option or name.
holds() {
    perl -e 'local $/; my $t = <STDIN>; exit($t =~ /(?<![A-Za-z0-9-])\Q$ARGV[0]\E(?![A-Za-z0-9-])/ ? 0 : 1)' -- "$2" <<<"$1"
}

help=$("$binary" --help) || { echo "FAIL: $binary --help" >&2; exit 1; }
mapfile -t options < <(grep -oE -- '(^|[^a-z-])(--[a-z][a-z-]*|-q)\b' <<<"$help" | sed -E 's/^[^-]//' | sort -u)
[ ${#options[@]} -ge 20 ] || fail "--help lists only ${#options[@]} options: ${options[*]}"
for o in "${options[@]}"; do
    holds "$(cat "$readme")" "$o" || fail "README.md does not describe $o"
    holds "$man" "$o" || fail "the manual page does not describe $o"
done

# The pull-downs' entries, as the tables of the menu bar hold them.
mapfile -t entries < <(awk '/^constexpr MenuList string[0-9]/ { on = 1 } on { print } /};/ { on = 0 }' \
                           "$repo/src/ui/menu.cpp" |
    grep -oE '"[^"]+"' | tr -d '"' | sed -E 's/^ +//; s/ +$//' | sort -u)
[ ${#entries[@]} -ge 20 ] || fail "src/ui/menu.cpp gave only ${#entries[@]} menu entries: ${entries[*]}"
for e in "${entries[@]}"; do
    holds "$(cat "$readme")" "$e" || fail "README.md does not name the menu entry '$e'"
    holds "$man" "$e" || fail "the manual page does not name the menu entry '$e'"
done

mapfile -t sizes < <(grep -oE '80×2[0-9]' "$readme" | sort -u)
[ ${#sizes[@]} -ge 1 ] || fail "README.md names no terminal size"
for s in "${sizes[@]}"; do
    grep -q "$s" <<<"$man" || fail "the manual page does not say that $s works, as README.md does"
done

mapfile -t examples < <(grep -oE '\./scripts/run [^`]*' "$readme" | grep -oE '[^ =]+\.hex\b' | sort -u)
[ ${#examples[@]} -ge 1 ] || fail "no ./scripts/run example of README.md names a HEX file"
for f in "${examples[@]}"; do
    [ -f "$repo/$f" ] || fail "README.md runs ./scripts/run with $f, which is not in the repository"
done

echo "${#options[@]} options, ${#entries[@]} menu entries, ${#sizes[@]} terminal sizes, ${#examples[@]} example files"
[ "$failed" -eq 0 ]
