#!/usr/bin/env bash
# The bash completions offer the right words: options, device names from the staged device
# database, clock indexes, files by extension, flashet-sim's commands and their options.
#   completion_test.sh <stage folder>
set -uo pipefail
stage=$1
completions=$stage/share/bash-completion/completions
database=$stage/lib/flashet/AVR/devices.xml
failures=0

# shellcheck source=/dev/null
source "$completions/FlashetCmd" || exit 1
# shellcheck source=/dev/null
source "$completions/flashet-sim" || exit 1
unset FLASHET_LIBPATH

# Runs the completion function $1 for the words after it (the last is being completed) and
# prints the offered words sorted, one per line.
offered() {
  local function=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  "$function"
  ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
}

# expect <title> <expected words, blank-separated> -- <function> <words...>: exactly these.
expect() {
  local title=$1 expected
  expected=$(printf '%s\n' $2 | LC_ALL=C sort)
  shift 3
  local actual
  actual=$(offered "$@")
  if [[ $actual != "$expected" ]]; then
    printf 'FAIL %s\n  expected: %s\n  offered:  %s\n' "$title" "$(echo $expected)" "$(echo $actual)"
    failures=$((failures + 1))
  else
    printf 'ok   %s\n' "$title"
  fi
}

# expect_some <title> <words that must be offered> <words that must not> -- <function> <words...>
expect_some() {
  local title=$1 present=$2 absent=$3 word actual bad=""
  shift 4
  actual=$(offered "$@")
  for word in $present; do grep -qxF -- "$word" <<<"$actual" || bad+=" missing:$word"; done
  for word in $absent; do grep -qxF -- "$word" <<<"$actual" && bad+=" unexpected:$word"; done
  if [[ -n $bad ]]; then
    printf 'FAIL %s:%s\n' "$title" "$bad"
    failures=$((failures + 1))
  else
    printf 'ok   %s\n' "$title"
  fi
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/builds"
touch "$work/blink.hex" "$work/data.eep" "$work/blink.elf" "$work/notes.txt" "$work/UPPER.HEX" \
      "$work/board.avp"
cd "$work" || exit 1

cmd="$stage/bin/FlashetCmd"
sim="$stage/bin/flashet-sim"

expect "FlashetCmd -s offers the clock indexes" "0 1 2 3 4 5 6" -- _FlashetCmd "$cmd" -s ""
expect "FlashetCmd -f offers HEX, EEPROM HEX and ELF files and folders" \
  "blink.elf blink.hex builds data.eep UPPER.HEX" -- _FlashetCmd "$cmd" -f ""
expect "FlashetCmd -e offers the same as -f" \
  "blink.elf blink.hex builds data.eep UPPER.HEX" -- _FlashetCmd "$cmd" -e ""
expect "FlashetCmd -F offers only HEX files (it writes Intel HEX)" \
  "blink.hex builds data.eep UPPER.HEX" -- _FlashetCmd "$cmd" -F ""
expect "FlashetCmd -f completes a prefix" "blink.elf blink.hex" -- _FlashetCmd "$cmd" -f bl
expect "FlashetCmd --q offers --quiet" "--quiet" -- _FlashetCmd "$cmd" -r --q
expect "FlashetCmd takes no completion for a hexadecimal value" "" -- _FlashetCmd "$cmd" --fuses ""
expect "FlashetCmd --l offers the long options beginning so" \
  "--list-programmers --lock --log" -- _FlashetCmd "$cmd" -r --l
expect_some "FlashetCmd offers every option" \
  "-d -c -f -F -e -E -r -v -u -s -w -n -t -m -q --fuses --lock --read-config --each-chip --log --quiet --list-programmers --help --version" \
  "" -- _FlashetCmd "$cmd" ""
expect_some "FlashetCmd -c offers the database's device names" \
  "ATmega328P ATmega32 ATmega3250" "AT90CAN32 ATtiny85 CKDIV8" -- _FlashetCmd "$cmd" -c ATmega32

all_devices=$(offered _FlashetCmd "$cmd" -c "" | wc -l)
in_database=$(grep -c "<DEVICE>" "$database")
if ((all_devices == in_database && all_devices > 100)); then
  printf 'ok   FlashetCmd -c offers all %d devices\n' "$all_devices"
else
  printf 'FAIL FlashetCmd -c offers %d devices, the database has %d\n' "$all_devices" "$in_database"
  failures=$((failures + 1))
fi
FLASHET_LIBPATH=$stage/lib/flashet-sim/ expect_some \
  "FLASHET_LIBPATH names the database, whatever the program's folder" \
  "ATtiny85" "" -- _FlashetCmd /nonexistent/FlashetCmd -c ATtiny8
expect_some "FlashetCmd -c ignores letter case as the program does" \
  "ATmega328P ATmega32" "ATtiny85" -- _FlashetCmd "$cmd" -c atmega32
expect_some "flashet-sim create --device ignores letter case" "ATtiny85 ATtiny841" "ATmega328P" \
  -- _flashet_sim "$sim" create chip --device attiny8
expect "No database, no device names" "" -- _FlashetCmd /nonexistent/FlashetCmd -c AT

expect "flashet-sim offers its commands" \
  "create dump fault load set show trace --help --version" -- _flashet_sim "$sim" ""
expect "flashet-sim offers folders for the chip" "builds" -- _flashet_sim "$sim" show ""
expect "flashet-sim create offers its options" "--device --devices" -- _flashet_sim "$sim" create chip ""
expect_some "flashet-sim create --device offers device names" "ATtiny85 ATtiny841" "ATmega328P" \
  -- _flashet_sim "$sim" create chip --device ATtiny8
expect "flashet-sim dump offers the memories" "--eeprom --flash" -- _flashet_sim "$sim" dump chip ""
expect "flashet-sim load --flash offers HEX files" "blink.hex builds data.eep UPPER.HEX" \
  -- _flashet_sim "$sim" load chip --flash ""
expect "flashet-sim fault offers the faults" \
  "--clear --fail-read-block --lose-reply --no-chip --no-programmer --probe-busy --timing --unplug-after" \
  -- _flashet_sim "$sim" fault chip ""
expect "flashet-sim fault --timing offers the timing models" "isp off usb" \
  -- _flashet_sim "$sim" fault chip --timing ""
expect "flashet-sim set --clock offers the clock indexes" "0 1 2 3 4 5 6" \
  -- _flashet_sim "$sim" set chip --clock ""
expect "flashet-sim trace offers on and off" "off on" -- _flashet_sim "$sim" trace chip ""

if ((failures)); then
  echo "$failures completion check(s) failed"
  exit 1
fi
echo "all completion checks passed"
