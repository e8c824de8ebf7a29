#!/usr/bin/env bash
# A C host that loads FlashetLib.so and calls MCS_OpenMCLibrary and MCS_FindDeviceByName, against
# the same host doing nothing, in fresh processes, interleaved so both see the same machine load.
# Each round runs the bare host, the library host and the same host loading only the C++ runtime
# one after the other, so a round's figures share the machine's load. Reports the median CPU of
# load + open + find, the median over the rounds of its ratio to the runtime host's CPU in the
# same round, the median peak-RSS growth over the bare host, and whether any Qt library got
# mapped. Goals: ratio <= 1.5, <= 4 MiB growth, no Qt.
#   bench/lib/lib_load_vs_bare.sh [build folder, default build] [repetitions, default 31]
set -euo pipefail

build=${1:-build}
repetitions=${2:-31}
probe=$(find "$build" -type f -name lib_load_probe -perm -u+x | head -n 1)
[[ -n "$probe" ]] || { echo "lib_load_probe not found below $build (build the target lib_load_probe)" >&2; exit 1; }
library="$build/stage/lib/flashet/FlashetLib.so"
[[ -f "$library" ]] || { echo "$library not found (build FlashetLib)" >&2; exit 1; }
export FLASHET_LIBPATH="$(cd "$(dirname "$library")" && pwd)/"
needed() { readelf -d "$1" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p' | tr '\n' ' '; }
echo "FlashetLib.so needs: $(needed "$library")"
echo "FlashetLibCore.so needs: $(needed "$(dirname "$library")/FlashetLibCore.so")"

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
field() { sed -n "s/.*$1=\([0-9-]*\).*/\1/p"; }

cpu=() ; floor=() ; ratio=() ; growth=() ; bare_rss=() ; qt=0
for ((i = 0; i < repetitions; ++i)); do
  bare=$("$probe" bare)
  with=$("$probe" "$library")
  floor+=("$(field cpu_us <<<"$("$probe" runtime)")")
  cpu+=("$(field cpu_us <<<"$with")")
  ratio+=("$(awk -v a="${cpu[-1]}" -v b="${floor[-1]}" 'BEGIN { printf "%.3f", b ? a / b : 99 }')")
  bare_kb=$(field maxrss_kb <<<"$bare")
  with_kb=$(field maxrss_kb <<<"$with")
  bare_rss+=("$bare_kb")
  growth+=("$((with_kb - bare_kb))")
  [[ "$(field qt_mapped <<<"$with")" == 0 ]] || qt=1
done
cpu_median=$(printf '%s\n' "${cpu[@]}" | median)
floor_median=$(printf '%s\n' "${floor[@]}" | median)
ratio_median=$(printf '%s\n' "${ratio[@]}" | median)
growth_median=$(printf '%s\n' "${growth[@]}" | median)
bare_median=$(printf '%s\n' "${bare_rss[@]}" | median)
echo "load + MCS_OpenMCLibrary + MCS_FindDeviceByName, $repetitions fresh processes each:"
echo "  CPU median:              ${cpu_median} us"
echo "  C++ runtime alone:       ${floor_median} us"
echo "  paired ratio median:     ${ratio_median} (goal <= 1.5)"
echo "  peak RSS, bare host:     ${bare_median} KiB"
echo "  peak RSS growth median:  ${growth_median} KiB (goal <= 4096 KiB)"
echo "  Qt mapped in any run:    $([[ $qt == 0 ]] && echo no || echo YES)"
[[ $qt == 0 && $growth_median -le 4096 ]] && awk -v r="$ratio_median" 'BEGIN { exit !(r <= 1.5) }'
