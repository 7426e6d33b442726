#!/usr/bin/env python3
"""The engine's benchmarks beside their floors, as one table.

Runs bench_design, bench_bank, bench_cascade and bench_calc from a Release build (the bench
preset) pinned to one core, each benchmark repeated, and prints the medians
and the ratios to the floors as a Markdown table. Ratios compare figures of
the same run only: other work on the machine moves both sides alike.

    cmake --preset bench && cmake --build --preset bench
    tools/bench-table.py [--build build/bench] [--core N] [--repetitions 5]
"""

import argparse
import json
import os
import shutil
import subprocess
import sys

# (row, benchmark, floor or None, what the row must meet)
ROWS = [
    ("Monte Carlo 10k, ideal op-amp", "BM_MonteCarlo10k/0", "BM_MonteCarloFloor/0", "1.5x"),
    ("Monte Carlo 10k, TL072", "BM_MonteCarlo10k/1", "BM_MonteCarloFloor/1", "1.3x"),
    ("Monte Carlo 10k, TL072, beside its block analyses alone", "BM_MonteCarlo10k/1",
     "BM_MonteCarloBlockFloor", "-"),
    ("response, 500 points", "BM_Response500", "BM_ResponseFloor", "2x"),
    ("search E24 ideal", "BM_Search/0", "BM_SearchFloor/0", "2x"),
    ("search E24 ideal, beside its vector closed forms alone", "BM_Search/0",
     "BM_SearchBlockFloor", "-"),
    ("search E24 with TL072", "BM_Search/3", "BM_SearchFloor/3", "2x"),
    ("whole design with tolerances", "BM_WholeDesign", None, "1 ms"),
    ("30-band third-octave E96 bank with tolerances, one thread",
     "BM_BankThirdOctaveE96WithTolerances/1/real_time", "BM_ThirtySingleDesignsFloor", "20 ms"),
    ("order-4 E96 cascade with tolerances", "BM_CascadeOrder4E96WithTolerances",
     "BM_FourSingleDesignsFloor", "1.5x"),
    ("order-4 cascade's noise, single-pole op-amp", "BM_CascadeOrder4Noise/1",
     "BM_FourSingleDesignsNoise/1", "-"),
    ("order-4 E96 cascade chosen by noise, single-pole op-amp", "BM_CascadeOrder4E96ByNoise/1",
     "BM_CascadeOrder4E96ChainSearch/1", "3 ms"),
    ("Calculate R", "BM_CalculateR", "BM_CalculationFloor", "1.5x"),
    ("Calculate F", "BM_CalculateF", "BM_CalculationFloor", "1.5x"),
]

UNITS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def run(program, core, repetitions, names):
    command = [program, "--benchmark_format=json",
               f"--benchmark_repetitions={repetitions}",
               "--benchmark_filter=^(" + "|".join(names) + ")$"]
    if core is not None and shutil.which("taskset"):
        command = ["taskset", "-c", str(core)] + command
    out = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    medians = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            seconds = b["real_time"] * UNITS[b["time_unit"]]
            medians[b["run_name"]] = seconds
    return medians


def shown(seconds):
    for unit, scale in (("ms", 1e-3), ("us", 1e-6), ("ns", 1e-9)):
        if seconds >= scale:
            return f"{seconds / scale:.3g} {unit}"
    return f"{seconds / 1e-9:.3g} ns"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/bench")
    parser.add_argument("--core", type=int, default=max(os.sched_getaffinity(0)))
    parser.add_argument("--repetitions", type=int, default=5)
    args = parser.parse_args()

    names = {}
    for _, bench, floor, _ in ROWS:
        for name in (bench, floor):
            if name:
                names.setdefault(program_of(name), set()).add(name)
    medians = {}
    for program, wanted in names.items():
        path = os.path.join(args.build, "bench", program)
        if not os.access(path, os.X_OK):
            sys.exit(f"{path}: not built (cmake --preset bench && cmake --build --preset bench)")
        medians.update(run(path, args.core, args.repetitions, sorted(wanted)))

    print("| benchmark | time | its floor | ratio | to meet |")
    print("|---|---|---|---|---|")
    for row, bench, floor, target in ROWS:
        t = medians[bench]
        if floor:
            f = medians[floor]
            print(f"| {row} | {shown(t)} | {shown(f)} | {t / f:.2f}x | {target} |")
        else:
            print(f"| {row} | {shown(t)} | - | - | {target} |")


def program_of(name):
    if name.startswith("BM_Calculat"):
        return "bench_calc"
    if name.startswith(("BM_Bank", "BM_Thirty")):
        return "bench_bank"
    if name.startswith(("BM_Cascade", "BM_FourSingle")):
        return "bench_cascade"
    return "bench_design"


if __name__ == "__main__":
    main()
