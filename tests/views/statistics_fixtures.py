#!/usr/bin/python3
"""Writes the statistics fixtures: seeded value sets with NumPy's mean, population SD, SEM,
minimum, maximum and the index of each (first of equals). With --check PATH it compares PATH
with what it would write and fails on any difference."""
import sys

import numpy as np


def value_sets():
    rng = np.random.default_rng(20261219)
    yield "normal 50", rng.normal(1.5, 0.25, 50)
    yield "uniform 200", rng.uniform(-3.0, 7.0, 200)
    yield "counts 30", rng.integers(0, 12, 30).astype(np.float64)
    yield "offset 40", 100.0 + rng.normal(0.0, 1.0, 40)
    yield "one value", np.array([4.25])
    yield "three of 0.1", np.array([0.1, 0.1, 0.1])
    yield "seven of 1e-7", np.full(7, 1e-7)
    yield "two equal maxima", np.array([1.0, 5.0, 2.0, 5.0, 0.0, 0.0])


def render():
    out = ["// Written by statistics_fixtures.py; do not edit.",
           "// {name, values, mean, sd, sem, minimum, minimumBin, maximum, maximumBin}"]
    for name, v in value_sets():
        vals = ", ".join("%.17g" % x for x in v)
        sd = np.std(v, ddof=0)
        sem = sd / np.sqrt(len(v))
        out.append('{"%s", {%s}, %.17g, %.17g, %.17g, %.17g, %d, %.17g, %d},' % (
            name, vals, np.mean(v), sd, sem, np.min(v), int(np.argmin(v)), np.max(v),
            int(np.argmax(v))))
    return "\n".join(out) + "\n"


def main():
    text = render()
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        with open(sys.argv[2], encoding="utf-8") as f:
            if f.read() != text:
                print("fixtures differ from what the script writes", file=sys.stderr)
                return 1
        return 0
    sys.stdout.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
