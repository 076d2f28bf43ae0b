#!/usr/bin/python3
"""Recomputes the data-pad statistics that `kymora analyze --datapad` writes, from the spike
table the same run writes (spikes.csv: record from 1, tick, time, height, width, unit), and
compares every value of the pad (the TSV) with them: counts exactly, the rest to 1e-9
relative.

What the views hold when the pad is read, as `kymora analyze --datapad` opens them:
- the Rate Meter first, which analyses the channel again: every record a block from tick 0 to
  its end, the spikes in it, then its reference events;
- then every other view, each rebuilt from the stored analysis: a block per record from its
  first spike to its last, each spike followed by the reference events at or before it. With
  --reference naming the spike detector, the reference events are the spikes themselves.
Every view keeps its default settings: no paging but for the PSTH, whose page is a record's
sweep from its start; a rebuilt view shows its first page, the Rate Meter its only one.

Per view, the values its panes count for a unit (each also an x statistic) on their grid:
- Amplitude: the spike's height as a 32-bit float, bin floor(h / 0.01);
- Interspike interval: the time since the unit's previous spike while times do not run
  backwards (a spike earlier than the one before starts a new chain), bin floor(d / 0.01);
- Rate Meter: the page time t + time offset - page start, bin floor(x / 1);
- PSTH: the time since the page's start (its sweep origin), bin floor(d / 0.1) + 10 (the grid
  starts 1 s before the origin), bins below 0 not counted;
- Autocorrelation: every ordered pair of the unit's page times of one block, lag d in
  [-1, 1), bin floor((d + 1) / 0.01);
- Cross-correlation: every (target, reference) pair of one block, lag x - r in [-1, 1), bin
  floor((lag + 1) / 0.01).
The Y statistics run over the shown page's bins from the first non-empty one to the last; the
extremes go to the first bin that holds them, reported as its left edge.

  datapad_statistics.py SPIKES PAD --seconds-per-tick DT --record-ticks T --unit U
                        --channel NAME --unit-name NAME"""
import argparse
import csv
import math
import sys

import numpy as np

SPIKE, BLOCK_START, BLOCK_END, REFERENCE = 0, 3, 4, 5
GROUPS = ("AH", "ISIH", "PSTH", "RM", "ACH", "CCH")
WIDTHS = {"AH": 0.01, "ISIH": 0.01, "PSTH": 0.1, "RM": 1.0, "ACH": 0.01, "CCH": 0.01}
PRE_STIMULUS = 1.0
LAG_START, LAG_END = -1.0, 1.0


def read_spikes(path):
    """(record from 0, tick, height, unit) in position order."""
    with open(path, newline="", encoding="utf-8") as f:
        rows = [(int(r["record"]) - 1, int(r["tick"]), float(r["height"]),
                 int(r["unit"]) if r["unit"] else -1) for r in csv.DictReader(f)]
    return sorted(rows, key=lambda r: (r[0], r[1]))


def rebuilt(spikes, dt):
    """The stream of a view rebuilt from the store: (kind, time, unit, height)."""
    events = []
    for g, (record, tick, height, unit) in enumerate(spikes):
        if g == 0 or spikes[g - 1][0] != record:
            if g > 0:
                events.append((BLOCK_END, spikes[g - 1][1] * dt, -1, 0.0))
            events.append((BLOCK_START, tick * dt, -1, 0.0))
        events.append((SPIKE, tick * dt, unit, height))
        events.append((REFERENCE, tick * dt, -1, 0.0))
    if spikes:
        events.append((BLOCK_END, spikes[-1][1] * dt, -1, 0.0))
    return events


def analysed(spikes, dt, record_ticks):
    """The stream of a fresh analysis of the whole channel."""
    events = []
    for record in range(max(r for r, _, _, _ in spikes) + 1):
        events.append((BLOCK_START, 0 * dt, -1, 0.0))
        mine = [s for s in spikes if s[0] == record]
        events += [(SPIKE, tick * dt, unit, height) for _, tick, height, unit in mine]
        events += [(REFERENCE, tick * dt, -1, 0.0) for _, tick, _, _ in mine]
        events.append((BLOCK_END, record_ticks * dt, -1, 0.0))
    return events


def blocks(events):
    """The events split at block ends, with the page time offset each block is counted at:
    the page starts at the first block start; every block end adds its time to the offset."""
    start = next(t for kind, t, _, _ in events if kind == BLOCK_START)
    offset = 0.0
    block = []
    for kind, t, unit, height in events:
        if kind == BLOCK_END:
            yield block, offset, start
            offset += t
            block = []
        elif kind != BLOCK_START:
            block.append((kind, t, unit, height))


def amplitude(events, unit):
    w = WIDTHS["AH"]
    values = [float(np.float32(h)) for kind, _, u, h in events if kind == SPIKE and u == unit]
    return [(v, math.floor(v / w)) for v in values if math.floor(v / w) >= 0]


def intervals(events, unit):
    w = WIDTHS["ISIH"]
    out, previous = [], -1.0
    for kind, t, u, _ in events:
        if kind != SPIKE or u != unit:
            continue
        if previous > t or previous < 0.0:
            previous = t
            continue
        d = t - previous
        previous = t
        out.append((d, math.floor(d / w)))
    return out


def rate(events, unit):
    w = WIDTHS["RM"]
    out = []
    for block, offset, start in blocks(events):
        for kind, t, u, _ in block:
            if kind == SPIKE and u == unit:
                x = t + offset - start
                out.append((x, math.floor(x / w)))
    return out


def psth(events, unit):
    """The first page: the first record's sweep from its first block start."""
    w = WIDTHS["PSTH"]
    shift = math.floor(-PRE_STIMULUS / w)
    block, _, start = next(blocks(events))
    out = []
    for kind, t, u, _ in block:
        if kind == SPIKE and u == unit:
            d = t - start
            b = math.floor(d / w) - shift
            if b >= 0:
                out.append((d, b))
    return out


def lags(times_from, times_to, exclude_same):
    w = WIDTHS["ACH"]
    out = []
    for i, r in enumerate(times_from):
        for j, x in enumerate(times_to):
            if exclude_same and i == j:
                continue
            d = x - r
            b = math.floor((d - LAG_START) / w)
            if b >= 0 and d < LAG_END:
                out.append((d, b))
    return out


def autocorrelation(events, unit):
    out = []
    for block, offset, start in blocks(events):
        q = [t + offset - start for kind, t, u, _ in block if kind == SPIKE and u == unit]
        out += lags(q, q, True)
    return out


def crosscorrelation(events, unit):
    out = []
    for block, offset, start in blocks(events):
        targets = [t + offset - start for kind, t, u, _ in block if kind == SPIKE and u == unit]
        references = [t + offset - start for kind, t, _, _ in block if kind == REFERENCE]
        out += lags(references, targets, False)
    return out


def statistics(counted, grid_start, w):
    """The thirteen values of a pane from its (x, bin) pairs: None where the pad writes none."""
    x = np.array([v for v, _ in counted], dtype=np.float64)
    bins = np.array([b for _, b in counted], dtype=np.int64)
    n = int(x.size)
    mean = float(np.mean(x)) if n else 0.0
    sd = float(np.std(x)) if n else 0.0
    counts = np.bincount(bins) if n else np.zeros(0, dtype=np.int64)
    values = [w, None, None, n, mean, sd, sd / math.sqrt(n) if n else 0.0]
    nonzero = np.flatnonzero(counts > 0)
    if counts.size == 0:
        return values + [0.0, 0.0, None, None, None, None]
    y = counts[nonzero[0]:] if nonzero.size else counts[counts.size:]
    if y.size == 0:
        return values + [0.0, 0.0, None, None, None, None]
    first = nonzero[0]
    top, low = int(np.argmax(y)), int(np.argmin(y))
    return values + [float(np.mean(y)), float(np.std(y)), int(y[top]),
                     grid_start + float(first + top) * w, int(y[low]),
                     grid_start + float(first + low) * w]


def expected(spikes, dt, record_ticks, unit):
    replay = rebuilt(spikes, dt)
    fresh = analysed(spikes, dt, record_ticks)
    lag_start = LAG_START
    panes = {
        "AH": (amplitude(replay, unit), 0.0),
        "ISIH": (intervals(replay, unit), 0.0),
        "PSTH": (psth(replay, unit), math.floor(-PRE_STIMULUS / WIDTHS["PSTH"]) * WIDTHS["PSTH"]),
        "RM": (rate(fresh, unit), 0.0),
        "ACH": (autocorrelation(replay, unit), lag_start),
        "CCH": (crosscorrelation(replay, unit), lag_start),
    }
    out = {}
    for g, group in enumerate(GROUPS):
        counted, grid_start = panes[group]
        for s, value in enumerate(statistics(counted, grid_start, WIDTHS[group])):
            out[2 + 13 * g + s] = value
    return out


def read_pad(path):
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    if lines[0] != "number\tgroup\tname\tshort name\tvalue\tunits":
        raise SystemExit("%s: not a data pad table" % path)
    rows = {}
    for line in lines[1:]:
        if not line:
            continue
        fields = line.split("\t")
        rows[int(fields[0])] = fields
    return rows


# The statistics that are counts: Total Counts, Maximum and Minimum.
COUNTS = (3, 9, 11)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("spikes")
    parser.add_argument("pad")
    parser.add_argument("--seconds-per-tick", type=float, required=True)
    parser.add_argument("--record-ticks", type=int, required=True)
    parser.add_argument("--unit", type=int, required=True)
    parser.add_argument("--channel", required=True)
    parser.add_argument("--unit-name", required=True)
    args = parser.parse_args()

    rows = read_pad(args.pad)
    want = expected(read_spikes(args.spikes), args.seconds_per_tick, args.record_ticks,
                    args.unit)
    failures = []
    if sorted(rows) != list(range(80)):
        failures.append("the pad has rows %s, not 0 to 79" % sorted(rows))
    for number, text in ((0, args.channel), (1, args.unit_name)):
        if number in rows and rows[number][4] != text:
            failures.append("%d: %r, not %r" % (number, rows[number][4], text))
    for number, value in sorted(want.items()):
        if number not in rows:
            continue
        got = rows[number][4]
        s = (number - 2) % 13
        if value is None:
            ok = got == ""
        elif s in COUNTS:
            ok = got == str(value)
        else:
            ok = got != "" and math.isclose(float(got), value, rel_tol=1e-9, abs_tol=1e-12)
        if not ok:
            failures.append("%d %s: %r, NumPy %r" % (number, rows[number][2], got, value))
    for line in failures:
        print(line, file=sys.stderr)
    print("%d of %d values as NumPy has them" % (len(want) + 2 - len(failures), len(want) + 2))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
