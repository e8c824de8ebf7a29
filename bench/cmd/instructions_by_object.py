#!/usr/bin/env python3
"""Instructions a program ran, split by the object they ran in, from a callgrind output file.

    instructions_by_object.py CALLGRIND_OUT [NAME=OBJECT_SUFFIX ...]

Sums each function's own instruction count (Ir, calls excluded) by its object (the program, a
shared library, the loader) and prints one line per object, largest first, then one line per
NAME: the instructions spent inside the objects whose path ends in OBJECT_SUFFIX, e.g.
"virtual programmer=hidport/hidport.so", counted inclusively from the calls other objects make
into them, so what they call in turn (the C library's file reading, say) counts as theirs.
Unlike CPU time the counts are the same on every run of the same job, on any machine load.
"""
import collections
import sys


def object_totals(path, suffixes):
    """Own instructions by object, and the instructions of calls into each suffix's objects."""
    names = {}
    totals = collections.Counter()
    entered = collections.Counter()
    current = None
    callee = None
    skip_next_cost = False
    with open(path, encoding="utf-8", errors="replace") as out:
        for line in out:
            line = line.rstrip("\n")
            if line.startswith("ob="):
                current = resolve(names, line[3:])
            elif line.startswith("cob="):
                callee = resolve(names, line[4:])
            elif line.startswith("calls="):
                # The next cost line is the call's inclusive cost, counted in the callee.
                skip_next_cost = True
            elif line[:1].isdigit() or line[:1] in "+-*":
                fields = line.split()
                if len(fields) < 2 or current is None:
                    continue
                if skip_next_cost:
                    # Without a cob= line the callee lies in the caller's object.
                    target = callee if callee is not None else current
                    for suffix in suffixes:
                        if target.endswith(suffix) and not current.endswith(suffix):
                            entered[suffix] += int(fields[1])
                    skip_next_cost = False
                    callee = None
                    continue
                totals[current] += int(fields[1])
    return totals, entered


def resolve(names, text):
    # "(3) /lib/libc.so.6" defines id 3, "(3)" refers to it; without ids the text is the name.
    text = text.strip()
    if text.startswith("("):
        ident, _, name = text[1:].partition(")")
        name = name.strip()
        if name:
            names[ident] = name
        return names.get(ident, "(" + ident + ")")
    return text


def main():
    labelled = [argument.partition("=")[::2] for argument in sys.argv[2:]]
    totals, entered = object_totals(sys.argv[1], [suffix for _, suffix in labelled])
    whole = sum(totals.values())
    print(f"instructions: {whole:,} in all")
    for name, count in totals.most_common():
        print(f"  {count / whole * 100:5.1f}%  {count:>13,}  {name}")
    for label, suffix in labelled:
        share = entered[suffix]
        print(f"{label}: {share:,} instructions, {share / whole * 100:.1f}% of the run; "
              f"the rest: {whole - share:,}")


if __name__ == "__main__":
    main()
