#!/usr/bin/python3
"""The Amplitude Histogram view's copied text, from a spike table: NumPy's counts of each
unit's heights in bins of the given width, on one page, as the panes export them. Usage:
amplitude_text.py TABLE WIDTH UNIT... where TABLE has one "unit,height" line per spike and
each UNIT is "id:name" in pane order. The text goes to standard output (UTF-8)."""
import sys

import numpy as np


def main():
    table, width, panes = sys.argv[1], float(sys.argv[2]), sys.argv[3:]
    rows = np.loadtxt(table, delimiter=",", ndmin=2)
    units, heights = rows[:, 0].astype(np.int64), rows[:, 1]
    out = []
    for pane in panes:
        unit, name = pane.split(":", 1)
        h = heights[units == int(unit)]
        bins = np.floor(h / width)
        counts = np.bincount(bins[bins >= 0].astype(np.int64))
        out.append(name + "\n")
        out.append("\tPage 1\n")
        for i, n in enumerate(counts):
            out.append("%g\t%d\n" % (0.0 + i * width, n))
        out.append("\n")
    sys.stdout.write("".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
