#!/usr/bin/env bash
# Times a whole load + save of a full 512 KiB random image's HEX file (about 1.4 MB of text):
# our hexcopy against `srec_cat in.hex -intel -o out.hex -intel`, on the same file in the same
# run, paired and interleaved so both see the same machine load. Also shows each one's peak
# memory, and, with valgrind installed, the instructions of one run of each (callgrind), which are
# the same on any machine load.
#   bench/hex/hexcopy_vs_srec_cat.sh [build folder, default build] [repetitions, default 21]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
repetitions=${2:-21}
hexcopy=$(find "$build" -type f -name hexcopy -perm -u+x | head -n 1)
[[ -n "$hexcopy" ]] || { echo "hexcopy not found below $build (build the target hexcopy)" >&2; exit 1; }
runstat=$(find "$build" -type f -name runstat -perm -u+x | head -n 1)
[[ -n "$runstat" ]] || { echo "runstat not found below $build (build the target runstat)" >&2; exit 1; }
command -v srec_cat >/dev/null || { echo "srec_cat is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c 524288 /dev/urandom >"$work/image.bin"
srec_cat "$work/image.bin" -binary -o "$work/in.hex" -intel -Output_Block_Size=16
echo "input: $(wc -c <"$work/in.hex") bytes of HEX text"

ours=("$hexcopy" "$work/in.hex" "$work/ours.hex")
theirs=(srec_cat "$work/in.hex" -intel -o "$work/theirs.hex" -intel)

# Both must produce files that read as the same image.
"${ours[@]}"
"${theirs[@]}"
srec_cat "$work/ours.hex" -intel -o "$work/ours.bin" -binary
srec_cat "$work/theirs.hex" -intel -o "$work/theirs.bin" -binary
cmp -s "$work/ours.bin" "$work/theirs.bin" || { echo "the two copies differ" >&2; exit 1; }

# Paired, interleaved runs; medians of each run's exact CPU time (user + system) and peak memory.
# On a busy machine the CPU time is the steadier figure; the elapsed time of hexcopy also
# includes flushing its output to disk before the rename, which srec_cat does not do.
python3 "$here/../support/paired_cpu.py" "$runstat" "$repetitions" hexcopy srec_cat \
  -- "${ours[@]}" -- "${theirs[@]}"
echo "goal: cpu ratio at most 0.15"

if command -v valgrind >/dev/null; then
  for name in ours theirs; do
    declare -n command=$name
    valgrind --tool=callgrind --callgrind-out-file="$work/$name.callgrind" "${command[@]}" \
      >/dev/null 2>&1 || { echo "$name failed under callgrind" >&2; exit 1; }
  done
  python3 - "$work/ours.callgrind" "$work/theirs.callgrind" <<'PY'
import sys
def total(path):
    with open(path) as out:
        for line in out:
            if line.startswith("totals:") or line.startswith("summary:"):
                return int(line.split()[1])
    raise SystemExit(f"{path}: no totals")
ours, theirs = total(sys.argv[1]), total(sys.argv[2])
print(f"instructions: hexcopy {ours:,}, srec_cat {theirs:,}, ratio {ours / theirs:.3f}")
PY
else
  echo "valgrind not installed: no instruction counts" >&2
fi
