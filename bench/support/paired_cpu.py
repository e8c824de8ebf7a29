#!/usr/bin/env python3
"""Paired, interleaved timing of two commands, as ratios of medians.

    paired_cpu.py RUNSTAT RUNS OURS_NAME PEER_NAME -- OURS... -- PEER...

Each round runs both commands once, in alternating order, so both meet the same machine load.
Per run it takes, through the small launcher RUNSTAT (bench/support/runstat.cpp), the child's
CPU time (user + system from wait4: the scheduler's exact run time, not 10 ms ticks), its
elapsed time and its peak resident memory. It prints the medians of
each and the CPU ratio ours/peer: of the medians, and the median of the per-round ratios.
Both commands run with standard output and error on /dev/null; a non-zero exit stops the run.
"""
import statistics
import subprocess
import sys


def run_once(runstat, argv):
    cpu, wall, rss, code = subprocess.run([runstat] + argv, check=True, capture_output=True,
                                          text=True).stdout.split()
    if code != "0":
        sys.exit(f"{argv[0]} ended with {code}: {' '.join(argv)}")
    return float(cpu), float(wall), int(rss)


def main():
    args = sys.argv[1:]
    runstat, runs, names = args[0], int(args[1]), args[2:4]
    first = args.index("--")
    second = args.index("--", first + 1)
    commands = [args[first + 1:second], args[second + 1:]]
    figures = [[], []]
    for round_number in range(runs):
        order = (0, 1) if round_number % 2 == 0 else (1, 0)
        for which in order:
            figures[which].append(run_once(runstat, commands[which]))
    median = [[statistics.median(run[k] for run in figures[w]) for k in range(3)] for w in (0, 1)]
    print(f"runs: {runs} each, interleaved")
    for w in (0, 1):
        cpu, wall, rss = median[w]
        print(f"{names[w]:<12} median cpu {cpu * 1e3:9.2f} ms  elapsed {wall * 1e3:9.2f} ms  "
              f"peak RSS {rss / 1024:6.2f} MiB (max {max(r[2] for r in figures[w]) / 1024:.2f})")
    pair_ratios = [ours[0] / peer[0] for ours, peer in zip(*figures) if peer[0] > 0]
    print(f"{names[0]} / {names[1]} cpu: ratio of medians {median[0][0] / median[1][0]:.3f}, "
          f"median of paired ratios {statistics.median(pair_ratios):.3f}")


if __name__ == "__main__":
    main()
