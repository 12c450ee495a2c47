#!/usr/bin/env python3
"""Times two whole processes against each other, started in turn.

    python3 bench/paired_time.py RUNS 'COMMAND A' 'COMMAND B'

Each command (split as a shell splits words, run without a shell, its
output thrown away) is started RUNS times, A and B in turn after one warm-up
of each, and its CPU time (user + system, as the kernel accounts the finished
child) is taken. Prints both medians and the ratio A/B taken pair by pair:
its median, least and largest. Pairing keeps the ratio meaningful when the
machine's speed drifts. Pin it to one core with taskset.
"""
import os
import shlex
import statistics
import subprocess
import sys


def cpu_seconds(argv):
    with open(os.devnull, "wb") as null:
        child = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=null, stderr=null)
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.exit(f"{shlex.join(argv)} exited with {child.returncode}")
    return usage.ru_utime + usage.ru_stime


def main():
    if len(sys.argv) != 4 or not sys.argv[1].isdigit():
        sys.exit(__doc__)
    runs, a, b = int(sys.argv[1]), shlex.split(sys.argv[2]), shlex.split(sys.argv[3])
    cpu_seconds(a), cpu_seconds(b)
    pairs = [(cpu_seconds(a), cpu_seconds(b)) for _ in range(runs)]
    ratios = [x / y for x, y in pairs if y > 0]
    print(f"A median {statistics.median(x for x, _ in pairs) * 1000:.1f} ms, "
          f"B median {statistics.median(y for _, y in pairs) * 1000:.1f} ms")
    print(f"A/B median {statistics.median(ratios):.3f} ({min(ratios):.3f} to {max(ratios):.3f}, "
          f"{len(ratios)} pairs)")


if __name__ == "__main__":
    main()
