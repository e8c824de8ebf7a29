#!/usr/bin/env bash
# A production run's CPU and memory against avrdude 7.2 doing the same job: identify, erase,
# write and verify a random 32 KiB image on an ATmega328P. FlashetCmd programs a virtual chip
# (timing model off, so its pauses are sleeps and cost no CPU; the virtual programmer's own
# work counts); avrdude uses its in-memory "dryrun" programmer. The runs are paired and
# interleaved, and the figures are medians of each run's exact CPU time (user + system).
# With valgrind installed, one run of each is also counted in instructions (callgrind), the same
# on any machine load: FlashetCmd's split by object, with the virtual programmer's own share
# (what runs inside its hidport.so) apart, so that the product's cost is visible on its own.
#   bench/cmd/flashetcmd_vs_avrdude.sh [build folder, default build] [runs, default 21] [avrdude]
# avrdude comes from the third argument or $AVRDUDE (its avrdude.conf beside it); build it with
# ../shared/peers/build-avrdude. Without it only FlashetCmd is measured.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
runs=${2:-21}
avrdude=${3:-${AVRDUDE:-}}
stage="$build/stage"
[[ -x "$stage/bin/FlashetCmd" && -x "$stage/bin/flashet-sim" ]] ||
  { echo "FlashetCmd and flashet-sim are not staged below $stage" >&2; exit 1; }
runstat="$build/bench/support/runstat"
[[ -x "$runstat" ]] || { echo "$runstat not found (build the target runstat)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export FLASHET_LIBPATH="$stage/lib/flashet-sim/"
export FLASHET_SIM_CHIP="$work/chip"
export FLASHET_REGISTRY_DIR="$work/registry"
python3 - "$work/image.hex" <<'PY'
import os, sys
data = os.urandom(32768)
with open(sys.argv[1], "w") as out:
    for at in range(0, len(data), 16):
        record = bytes([16, at >> 8, at & 0xFF, 0]) + data[at:at + 16]
        out.write(":" + record.hex().upper() + f"{-sum(record) & 0xFF:02X}\n")
    out.write(":00000001FF\n")
PY
"$stage/bin/flashet-sim" create "$work/chip" --device ATmega328P >/dev/null
"$stage/bin/flashet-sim" fault "$work/chip" --timing off >/dev/null
ours=("$stage/bin/FlashetCmd" -f "$work/image.hex")
# Every library the loader maps and relocates at start-up costs each run; name them.
echo "FlashetCmd needs: $(readelf -d "$stage/bin/FlashetCmd" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p' | tr '\n' ' ')"

if [[ -n "$avrdude" && -x "$avrdude" ]]; then
  conf="$(dirname "$avrdude")/avrdude.conf"
  theirs=("$avrdude" -C "$conf" -c dryrun -p m328p -e -U "flash:w:$work/image.hex:i")
  version=$("$avrdude" -C "$conf" -v 2>&1 || true)
  echo "peer: avrdude $(grep -m1 -o 'Version [0-9.]*' <<<"$version" || true)"
  python3 "$here/../support/paired_cpu.py" "$runstat" "$runs" FlashetCmd avrdude -- "${ours[@]}" -- "${theirs[@]}"
  echo "goal: cpu ratio at most 0.15; FlashetCmd peak RSS at most 6.5 MiB"
else
  echo "avrdude not given (third argument or \$AVRDUDE): skipping the peer, FlashetCmd alone" >&2
  theirs=()
  python3 "$here/../support/paired_cpu.py" "$runstat" "$runs" FlashetCmd FlashetCmd -- "${ours[@]}" -- "${ours[@]}"
fi

# Instructions of one run each: deterministic, so the split is exact.
if command -v valgrind >/dev/null; then
  count() {
    valgrind --tool=callgrind --callgrind-out-file="$work/$1.callgrind" "${@:2}" >/dev/null 2>&1 ||
      { echo "$1 failed under callgrind" >&2; exit 1; }
  }
  count flashetcmd "${ours[@]}"
  echo "FlashetCmd under callgrind:"
  python3 "$here/instructions_by_object.py" "$work/flashetcmd.callgrind" \
    "virtual programmer=lib/flashet-sim/hidport/hidport.so" | tee "$work/ours.split"
  if [[ ${#theirs[@]} -gt 0 ]]; then
    count avrdude "${theirs[@]}"
    python3 - "$work/flashetcmd.callgrind" "$work/avrdude.callgrind" "$work/ours.split" <<'PY'
import re, sys
def total(path):
    with open(path) as out:
        for line in out:
            if line.startswith("totals:") or line.startswith("summary:"):
                return int(line.split()[1])
    raise SystemExit(f"{path}: no totals")
ours, peer = total(sys.argv[1]), total(sys.argv[2])
split = open(sys.argv[3]).read()
rest = int(re.search(r"the rest: ([\d,]+)", split).group(1).replace(",", ""))
print(f"avrdude: {peer:,} instructions")
print(f"FlashetCmd / avrdude instructions: {ours / peer:.3f} with the virtual programmer, "
      f"{rest / peer:.3f} without it")
PY
  fi
else
  echo "valgrind not installed: no instruction counts" >&2
fi
