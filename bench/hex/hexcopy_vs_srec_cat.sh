#!/usr/bin/env bash
# Times a whole load + save of a full 512 KiB random image's HEX file (about 1.4 MB of text):
# our hexcopy against `srec_cat in.hex -intel -o out.hex -intel`, on the same file in the same
# run, interleaved so both see the same machine load. Also shows each one's peak memory.
#   bench/hex/hexcopy_vs_srec_cat.sh [build folder, default build] [repetitions, default 20]
set -euo pipefail

build=${1:-build}
repetitions=${2:-20}
hexcopy=$(find "$build" -type f -name hexcopy -perm -u+x | head -n 1)
[[ -n "$hexcopy" ]] || { echo "hexcopy not found below $build (build the target hexcopy)" >&2; exit 1; }
command -v srec_cat >/dev/null || { echo "srec_cat is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c 524288 /dev/urandom >"$work/image.bin"
srec_cat "$work/image.bin" -binary -o "$work/in.hex" -intel -Output_Block_Size=16
echo "input: $(wc -c <"$work/in.hex") bytes of HEX text"

ours=(env "$hexcopy" "$work/in.hex" "$work/ours.hex")
theirs=(srec_cat "$work/in.hex" -intel -o "$work/theirs.hex" -intel)

# Both must produce files that read as the same image.
"${ours[@]}"
"${theirs[@]}"
srec_cat "$work/ours.hex" -intel -o "$work/ours.bin" -binary
srec_cat "$work/theirs.hex" -intel -o "$work/theirs.bin" -binary
cmp -s "$work/ours.bin" "$work/theirs.bin" || { echo "the two copies differ" >&2; exit 1; }

if command -v hyperfine >/dev/null; then
  hyperfine --warmup 2 --runs "$repetitions" "${ours[*]}" "${theirs[*]}"
fi

# Each run's elapsed and CPU (user + system) seconds and peak memory, through /usr/bin/time.
# On a busy machine the CPU time is the steadier figure; the elapsed time of hexcopy also
# includes flushing its output to disk before the rename, which srec_cat does not do.
measure() {  # measure LOG COMMAND...: appends "elapsed user system maxrss_kib"
  local log=$1; shift
  /usr/bin/time -a -o "$log" -f "%e %U %S %M" "$@"
}
for ((i = 0; i < repetitions; i++)); do
  measure "$work/ours.log" "${ours[@]}"
  measure "$work/theirs.log" "${theirs[@]}"
done
summary() {  # summary LOG: "mean_elapsed mean_cpu max_rss"
  awk '{ e += $1; c += $2 + $3; if ($4 > m) m = $4 } END { printf "%.4f %.4f %d\n", e / NR, c / NR, m }' "$1"
}
read -r wall_ours cpu_ours rss_ours < <(summary "$work/ours.log")
read -r wall_theirs cpu_theirs rss_theirs < <(summary "$work/theirs.log")
echo "runs: $repetitions each, interleaved"
printf '%-9s elapsed %8.4f s  cpu %8.4f s  peak RSS %6d KiB\n' hexcopy "$wall_ours" "$cpu_ours" "$rss_ours"
printf '%-9s elapsed %8.4f s  cpu %8.4f s  peak RSS %6d KiB\n' srec_cat "$wall_theirs" "$cpu_theirs" "$rss_theirs"
awk -v wo="$wall_ours" -v wt="$wall_theirs" -v co="$cpu_ours" -v ct="$cpu_theirs" 'BEGIN {
  printf "hexcopy / srec_cat: elapsed %.3f, cpu %.3f (goal: at most 0.200)\n", wo / wt, co / ct }'
