#!/usr/bin/python3
"""Writes the Amplitude Histogram fixtures: a seeded stream of analysis events as the analysis
document replays it (block start at the block's first spike, the stimuli before each spike,
the spike, block end at its last spike), and, for paging modes 0 to 3, the page every spike of
units 0 and 1 lands on and NumPy's counts (floor(height / w)) and X statistics of each unit's
pages. With --check PATH it compares PATH with what it would write and fails on a difference."""
import math
import sys

import numpy as np

BIN_WIDTH = 0.05
SPIKE, STIMULUS, BLOCK_START, BLOCK_END = 0, 1, 3, 4
# (mode, blocks per page, fixed duration, sweeps per page)
CASES = [(0, 1, 1.0, 1), (1, 2, 1.0, 1), (2, 1, 0.4, 1), (3, 1, 1.0, 3)]


def events():
    rng = np.random.default_rng(20261220)
    stream = []
    for block in range(5):
        times = np.sort(rng.uniform(0.05, 1.95, 40))
        units = rng.integers(-1, 2, 40)
        heights = np.where(units == 0, rng.normal(0.9, 0.08, 40),
                           np.where(units == 1, rng.normal(0.4, 0.06, 40),
                                    rng.normal(0.2, 0.2, 40)))
        stimuli = list(np.sort(rng.uniform(0.0, 2.0, 6)))
        stream.append((BLOCK_START, block, float(times[0]), 0.0, -1))
        for t, u, h in zip(times, units, heights):
            while stimuli and stimuli[0] <= t:
                stream.append((STIMULUS, block, float(stimuli.pop(0)), 0.0, -1))
            stream.append((SPIKE, block, float(t), float(h), int(u)))
        stream.append((BLOCK_END, block, float(times[-1]), 0.0, -1))
    return stream


def pages_of(stream, mode, blocks, duration, sweeps):
    """The page (or None) of every spike, by the paging rules written out per mode."""
    result = []
    if mode == 0:
        return [0 for e in stream if e[0] == SPIKE]
    if mode == 1:
        return [e[1] // blocks for e in stream if e[0] == SPIKE]
    if mode == 2:
        # Each block's pages start at its origin (the first block's at its start event) and
        # follow every duration up to its last event.
        first = {}
        last = {}
        for kind, block, t, _, _ in stream:
            first.setdefault(block, t if block == 0 else 0.0)
            last[block] = max(last.get(block, 0.0), t)
        offset = {}
        total = 0
        for block in sorted(first):
            offset[block] = total
            total += 1 + math.floor((last[block] - first[block]) / duration)
        return [offset[e[1]] + math.floor((e[2] - first[e[1]]) / duration)
                for e in stream if e[0] == SPIKE]
    # mode 3: a block change waits for the next stimulus, which starts a page; then a page per
    # `sweeps` stimuli. Spikes while waiting count nowhere.
    page, waiting, counted, block_of_page = -1, True, 0, None
    for kind, block, t, _, _ in stream:
        if not waiting and block != block_of_page:
            waiting = True
            continue
        if kind == STIMULUS:
            if waiting or counted >= sweeps:
                page, counted, block_of_page = page + 1, 0, block
                waiting = False
            counted += 1
        elif kind == SPIKE:
            result.append(None if waiting else page)
    return result


def render():
    stream = events()
    out = ["// Written by amplitude_fixtures.py; do not edit.",
           "inline constexpr double kFixtureBinWidth = %.17g;" % BIN_WIDTH,
           "// {kind, block, time, height, unit}",
           "inline constexpr FixtureEvent kFixtureEvents[] = {"]
    for kind, block, t, h, u in stream:
        out.append("    {%d, %d, %.17g, %.17g, %d}," % (kind, block, t, h, u))
    out.append("};")
    out.append("// {mode, blocks per page, fixed duration, sweeps per page}")
    out.append("inline constexpr FixtureCase kFixtureCases[] = {")
    for case in CASES:
        out.append("    {%d, %d, %.17g, %d}," % case)
    out.append("};")
    spikes = [e for e in stream if e[0] == SPIKE]
    heights = np.array([e[3] for e in spikes])
    units = np.array([e[4] for e in spikes])
    out.append("// {case, unit, page, bins, count, sum, sum of squares, first bin counts...}")
    out.append("inline const FixturePage kFixturePages[] = {")
    for c, case in enumerate(CASES):
        pages = pages_of(stream, *case)
        page_count = 1 + max(p for p in pages if p is not None)
        page_of = np.array([-1 if p is None else p for p in pages])
        for unit in (0, 1):
            for page in range(page_count):
                h = heights[(units == unit) & (page_of == page)]
                bins = np.floor(h / BIN_WIDTH)
                counted = h[bins >= 0]
                counts = np.bincount(bins[bins >= 0].astype(np.int64))
                out.append("    {%d, %d, %d, %d, %d, %.17g, %.17g, {%s}}," % (
                    c, unit, page, len(counts), len(counted), np.sum(counted),
                    np.sum(counted * counted), ", ".join("%d" % n for n in counts)))
    out.append("};")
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
