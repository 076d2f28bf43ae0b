#!/usr/bin/python3
"""Writes what the interval, rate meter and autocorrelation views copy as text (each pane's
export, one after the other) for a spike table such as spikes.csv (record from 1, tick, time,
height, width, unit), with the views' default settings (no paging; bin widths 0.01 s, 1.0 s
and 0.01 s; lags -1 .. 1 s) and a pane per unit named on the command line, in that order. The
interval and autocorrelation views are rebuilt from the stored analysis, a block per record
from its first spike to its last; the Rate Meter is fed by an analysis of the whole channel,
each record a block from tick 0 to its length. The counting is spike_train_fixtures.py's.

  spike_table_views.py TABLE --seconds-per-tick DT --records N --record-ticks T --units 0,1
                       (--out DIR | --check DIR)

--out writes interval.txt, rate.txt and autocorrelation.txt into DIR; --check compares DIR's
files with what it would write and fails on any difference."""
import argparse
import csv
import os
import sys


sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import spike_train_fixtures as trains  # noqa: E402

WIDTHS = (0.01, 1.0, 0.01)
WINDOW = (-1.0, 1.0)
FILES = {trains.ISI: "interval.txt", trains.RATE: "rate.txt", trains.AUTO: "autocorrelation.txt"}


def read(table):
    """(record from 0, tick, unit) of every spike, in order."""
    with open(table, newline="", encoding="utf-8") as f:
        rows = [(int(r["record"]) - 1, int(r["tick"]), int(r["unit"]) if r["unit"] else -1)
                for r in csv.DictReader(f)]
    return sorted(rows, key=lambda r: (r[0], r[1]))


def analysis(rows, seconds_per_tick, records, record_ticks):
    """The events of an analysis of the whole channel: every record a block from tick 0 to its
    length, spikes or not."""
    events = []
    for record in range(records):
        events.append((trains.BLOCK_START, record, 0 * seconds_per_tick, -1))
        events += [(trains.SPIKE, record, tick * seconds_per_tick, unit)
                   for r, tick, unit in rows if r == record]
        events.append((trains.BLOCK_END, record, record_ticks * seconds_per_tick, -1))
    return events


def replay(rows, seconds_per_tick):
    """The document's replay of the stored spikes: block start at a record's first spike, the
    spikes, block end at its last."""
    events = []
    for i, (record, tick, unit) in enumerate(rows):
        t = tick * seconds_per_tick
        if i == 0 or rows[i - 1][0] != record:
            if i > 0:
                last = rows[i - 1]
                events.append((trains.BLOCK_END, last[0], last[1] * seconds_per_tick, -1))
            events.append((trains.BLOCK_START, record, t, -1))
        events.append((trains.SPIKE, record, t, unit))
    if rows:
        last = rows[-1]
        events.append((trains.BLOCK_END, last[0], last[1] * seconds_per_tick, -1))
    return events


def export(view, units, pages, expectations):
    """HistogramPane::ExportText of every pane: its name, the units and page titles, a row per
    bin with x = start + i * w in the default number format and each page's whole count."""
    start = WINDOW[0] if view == trains.AUTO else 0.0
    w = WIDTHS[view]
    out = []
    for unit in units:
        out.append("Unit %d\n" % (unit + 1))
        if pages == 0:
            continue
        out.append("s" + "".join("\tPage %d" % k for k in range(1, pages + 1)) + "\n")
        counts = [c for v, u, _, c, _, _, _ in expectations if v == view and u == unit]
        rows = max((len(c) for c in counts), default=0)
        for i in range(rows):
            out.append("%g" % (start + float(i) * w))
            for c in counts:
                out.append("\t" + (str(int(c[i])) if i < len(c) else ""))
            out.append("\n")
        out.append("\n")
    return "".join(out)


def render(table, seconds_per_tick, records, record_ticks, units):
    rows = read(table)
    texts = {}
    for view, name in FILES.items():
        events = (analysis(rows, seconds_per_tick, records, record_ticks) if view == trains.RATE
                  else replay(rows, seconds_per_tick))
        scenario = {"mode": 0, "w": WIDTHS, "window": WINDOW, "events": events}
        pages, expectations = trains.simulate(scenario, units)
        texts[name] = export(view, units, pages, expectations)
    return texts


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("table")
    parser.add_argument("--seconds-per-tick", type=float, required=True)
    parser.add_argument("--records", type=int, required=True)
    parser.add_argument("--record-ticks", type=int, required=True)
    parser.add_argument("--units", default="")
    group = parser.add_mutually_exclusive_group(required=True)
    group.add_argument("--out")
    group.add_argument("--check")
    args = parser.parse_args()
    units = tuple(int(u) for u in args.units.split(",") if u)
    texts = render(args.table, args.seconds_per_tick, args.records, args.record_ticks, units)
    for name, text in texts.items():
        if args.out:
            os.makedirs(args.out, exist_ok=True)
            with open(os.path.join(args.out, name), "w", encoding="utf-8", newline="") as f:
                f.write(text)
            continue
        with open(os.path.join(args.check, name), encoding="utf-8", newline="") as f:
            if f.read() != text:
                print("%s differs from what the script writes" % name, file=sys.stderr)
                return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
