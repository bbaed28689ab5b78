#!/usr/bin/env bash
# Loads the bash completion given as $1 and checks what it offers for a table of
# command lines. Bash hands readline only the text after the last word-break
# character ('=', ':' or '@'), so that is what each case expects.
set -u
# shellcheck source=/dev/null
source "$1" || exit 1
if [[ $(complete -p lptpic) != "complete -F _lptpic lptpic" ]]; then
    echo "the completion is not registered for lptpic" >&2
    exit 1
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/sub"
touch "$tmp/a.hex" "$tmp/B.HEX" "$tmp/notes.txt"

failed=0
count=0
# check LINE EXPECTED...: the completions of LINE with the cursor at its end, in any order.
check() {
    local line=$1
    shift
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    _lptpic
    local got want
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
    want=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
    count=$((count + 1))
    if [[ $got != "$want" ]]; then
        echo "FAIL: '$line' gave [${got% }], expected [${want% }]" >&2
        failed=$((failed + 1))
    fi
}

check "lptpic --dev" --device=
check "lptpic --re" --read= --read-all= --realtime= --repeat --reset
check "lptpic -q" -q
check "lptpic --con" --config --config=
check "lptpic --se" --set= --serial= --serial-file= --serial-on-fail=
check "lptpic --serial-on-fail=u" use
check "lptpic --serial-file=$tmp/n" "$tmp/notes.txt"
check "lptpic --li" --line-test
check "lptpic --device=F" F83 F84
check "lptpic --device=ce62" CE623 CE624 CE625
check "lptpic --device=pic16f8" PIC16F83 PIC16F84 PIC16F84A PIC16F87 PIC16F88 PIC16F873A PIC16F874A PIC16F876A \
    PIC16F877A PIC16F882 PIC16F883 PIC16F884 PIC16F886 PIC16F887
check "lptpic --device=12" 12F1822 12F1840 12F508 12F509 12F510 12F629 12F675
check "lptpic --device=pic12" PIC12F1822 PIC12F1840 PIC12F508 PIC12F509 PIC12F510 PIC12F629 PIC12F675
check "lptpic --device=16f183" 16F18313 16F18323 16F18324 16F18325 16F18344 16F18345
check "lptpic --device=16f62" 16F627A 16F628A
check "lptpic --det" --detect
check "lptpic --device=a" auto
check "lptpic --no" --no-config --no-realtime
check "lptpic --device=X"
check "lptpic --memory=" all program id data
check "lptpic --lang=" en ru
check "lptpic --realtime=" yes no
check "lptpic --port=s" sim sim: sim,
check "lptpic --port=i" io:378 io:278 io:3bc
check "lptpic --port=sim:CE" CE623 CE624 CE625
check "lptpic --port=f" ftdi ftdi: ftdi,
check "lptpic --port=ftdi:0403:60" 6001 6014 6010 6011
check "lptpic --port=ftdi:0403:6010,i" 6010,index= 6010,interface=A 6010,interface=B 6010,interface=C 6010,interface=D
check "lptpic --port=sim:F84,f" F84,fast F84,fault=
check "lptpic --port=sim,fault=st" stuck0: stuck1:
check "lptpic --port=sim,fault=p" pulses: portfail@
check "lptpic --port=sim:F84,state=$tmp/a" "$tmp/a.hex"
check "lptpic --write=$tmp/" "$tmp/a.hex" "$tmp/B.HEX" "$tmp/sub"
check "lptpic --verify=$tmp/n"
check "lptpic --read-all=$tmp/" "$tmp/a.hex" "$tmp/B.HEX" "$tmp/sub"
check "lptpic --log=$tmp/n" "$tmp/notes.txt"
check "lptpic --trace-raw=$tmp/n" "$tmp/notes.txt"
check "lptpic --tr" --trace= --trace-raw=
check "lptpic --bo" --board=
cd "$tmp/sub" || exit 1  # no file here begins like the board's name
check "lptpic --board=a" AN589
cd - >/dev/null || exit 1
check "lptpic --board=$tmp/n" "$tmp/notes.txt"
check "lptpic --device=F84 $tmp/" "$tmp/a.hex" "$tmp/B.HEX" "$tmp/sub"
# Only the word at the cursor counts, not the end of the line.
COMP_LINE="lptpic --dev --port=sim"
COMP_POINT=12
COMPREPLY=()
_lptpic
count=$((count + 1))
if [[ ${COMPREPLY[*]} != --device= ]]; then
    echo "FAIL: completion in the middle of the line gave [${COMPREPLY[*]}]" >&2
    failed=$((failed + 1))
fi

echo "$((count - failed)) passed, $failed failed"
[[ $failed -eq 0 ]]
