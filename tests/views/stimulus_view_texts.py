#!/usr/bin/python3
"""Writes the texts the PSTH and Cross-correlation views copy (every pane's export: the unit's
name, the x units and pages, a row per bin) for trains as an analysis document stores them,
with NumPy's counts (psth_crosscorr_fixtures.py): the PSTH paged by stimulus events with a
number of sweeps per page, the Cross-correlation in paging mode 0 or 2 (a fixed duration),
each at its view's default bin width and window.

The trains file holds lines of tab-separated fields:
  dt RECORD SECONDS       a record's seconds per tick (spike times)
  eventdt SECONDS         the seconds per tick of stimulus and reference events
  unit ID NAME            the channel's units, in the store's order
  spike RECORD TICK UNIT  in position order
  stimulus RECORD TICK
  reference RECORD TICK

  stimulus_view_texts.py [--check] TRAINS SWEEPS MODE DURATION PSTH_TEXT CROSSCORR_TEXT
writes both texts (SWEEPS: the PSTH's sweeps per page; MODE and DURATION: the
Cross-correlation's paging); with --check it fails on any difference instead."""
import math
import os
import sys

import psth_crosscorr_fixtures as fx


def read_trains(path):
    trains = {"dt": {}, "units": [], "spikes": [], "stimuli": [], "references": []}
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            kind = fields[0]
            if kind == "dt":
                trains["dt"][int(fields[1])] = float(fields[2])
            elif kind == "eventdt":
                trains["eventdt"] = float(fields[1])
            elif kind == "unit":
                trains["units"].append((int(fields[1]), fields[2]))
            elif kind == "spike":
                trains["spikes"].append((int(fields[1]), int(fields[2]), int(fields[3])))
            elif kind == "stimulus":
                trains["stimuli"].append((int(fields[1]), int(fields[2])))
            elif kind == "reference":
                trains["references"].append((int(fields[1]), int(fields[2])))
    return trains


def export_text(units, result, grid_start, width):
    """The panes' exports one after the other, as the view's copy puts them."""
    out = []
    for unit, name in units:
        out.append(name + "\n")
        pages = result[unit]
        if not pages:
            continue
        out.append("s" + "".join("\tPage %d" % (k + 1) for k in range(len(pages))) + "\n")
        rows = max(len(counts) for counts, _, _, _ in pages)
        for i in range(rows):
            line = "%g" % (grid_start + float(i) * width)
            for counts, _, _, _ in pages:
                line += "\t" + ("%d" % counts[i] if i < len(counts) else "")
            out.append(line + "\n")
        out.append("\n")
    return "".join(out)


def render(trains, sweeps, mode, duration):
    events = fx.feed_view(trains["spikes"], trains["dt"], trains["stimuli"],
                          trains["references"], trains["eventdt"])
    ids = [unit for unit, _ in trains["units"]]
    psth = fx.psth_stimuli(events, sweeps, units=ids)
    cross = fx.crosscorr(events, mode, duration=duration, units=ids)
    psth_start = math.floor(-fx.PRE_STIMULUS / fx.PSTH_WIDTH) * fx.PSTH_WIDTH
    return (export_text(trains["units"], psth, psth_start, fx.PSTH_WIDTH),
            export_text(trains["units"], cross, fx.LAG_START, fx.CC_WIDTH))


def main():
    args = sys.argv[1:]
    check = bool(args) and args[0] == "--check"
    if check:
        args = args[1:]
    if len(args) != 6 or int(args[2]) not in (0, 2):
        print(__doc__, file=sys.stderr)
        return 2
    texts = render(read_trains(args[0]), int(args[1]), int(args[2]), float(args[3]))
    for path, text in zip(args[4:], texts):
        if check:
            with open(path, encoding="utf-8") as f:
                if f.read() != text:
                    print("%s differs from what the script writes" % path, file=sys.stderr)
                    return 1
        else:
            # Put in place whole or not at all.
            with open(path + ".tmp", "w", encoding="utf-8") as f:
                f.write(text)
            os.replace(path + ".tmp", path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
