#!/usr/bin/python3
"""Writes the spike-train fixtures of the interspike interval, rate meter and autocorrelation
views: seeded multi-unit trains over several blocks as the analysis document replays them
(block start at a block's first spike, stimuli and reference events between its spikes, block
end at its last spike), and NumPy's counts, count, mean and population SD of every pane's pages
for paging modes 0, 1 and 2 and a single-block mode 3.

The pages are worked out here from the paging rules; the histograms from their definitions:
- interval: the difference of a unit's consecutive spike times while they do not run backwards
  (an earlier time, or the first spike, starts a new chain), bin floor(d / w), counted on the
  page of the later spike; spikes before the first page do not take part;
- rate: x = t + time offset - page start, bin floor(x / w) for x in bins >= 0;
- autocorrelation: every ordered pair i != j of a unit's page times between two flushes (a
  block end in modes 0 and 1, a page start), lag d = q[j] - q[i] with lagMin <= d < lagMax,
  bin floor((d - lagMin) / w); a reference that no spike more than lagMax after it followed
  before a page start is counted into the new page, before a block end into its own, and at
  the end of the replay (modes 2 and 3: no block end flushes) not at all.

With --check PATH it compares PATH with what it would write and fails on any difference."""
import sys

import numpy as np

DT = 1.0 / 20000.0  # seconds per tick
SPIKE, STIMULUS, BLOCK_START, BLOCK_END, REFERENCE = 0, 1, 3, 4, 5
PANE_UNITS = (0, 1, 2)  # units with a pane; -1 (unassigned) and 5 have none
ISI, RATE, AUTO = 0, 1, 2


def train(rng, rate, duration, refractory=0.002):
    """Ticks of a Poisson train with a dead time, within (0, duration)."""
    gaps = refractory + rng.exponential(1.0 / rate, int(rate * duration * 2 + 20))
    times = np.cumsum(gaps)
    times = times[times < duration]
    return np.unique(np.round(times / DT).astype(np.int64))


def block_events(rng, block, duration, rates, stimulus_every, stimulus_start=None):
    """One block's events in replay order: kind, block, time, unit."""
    ticks, units = [], []
    for unit, rate in rates:
        t = train(rng, rate, duration)
        ticks.append(t)
        units.append(np.full(t.size, unit))
    ticks = np.concatenate(ticks)
    units = np.concatenate(units)
    # One spike per tick on a channel: the first of equal ticks stays.
    ticks, first = np.unique(ticks, return_index=True)
    units = units[first]
    lo, hi = int(ticks[0]), int(ticks[-1])
    start = stimulus_start if stimulus_start is not None else stimulus_every / 2
    stimuli = np.round((np.arange(start, duration, stimulus_every)
                        + rng.uniform(-0.05, 0.05)) / DT).astype(np.int64)
    stimuli = stimuli[(stimuli > lo) & (stimuli < hi)]
    references = train(rng, 8.0, duration)
    references = references[(references > lo) & (references < hi)]
    # At one tick a stimulus comes before the spike and a reference after it.
    rows = [(int(t), 1, SPIKE, int(u)) for t, u in zip(ticks, units)]
    rows += [(int(t), 0, STIMULUS, -1) for t in stimuli]
    rows += [(int(t), 2, REFERENCE, -1) for t in references]
    rows.sort()
    events = [(BLOCK_START, block, lo * DT, -1)]
    events += [(kind, block, t * DT, unit) for t, _, kind, unit in rows]
    events.append((BLOCK_END, block, hi * DT, -1))
    return events


class Paging:
    """The view's pages: for each event, which page exists (-1 none), its start time and the
    time offset; page starts and block-end flushes are reported to the callbacks."""

    def __init__(self, mode, blocks_per_page, duration, sweeps):
        self.mode, self.n, self.d, self.s = mode, blocks_per_page, duration, sweeps
        self.pages = 0
        self.start_block, self.start_time, self.sweeps = 0, 0.0, 0
        self.offset = 0.0
        self.waiting = mode == 3
        self.on_page = []  # callbacks(page index) after a page started
        self.on_flush = []  # callbacks() after a block end added its offset

    def new_page(self, block, time):
        self.start_time, self.sweeps, self.start_block = time, 0, block
        self.offset = 0.0
        self.pages += 1
        for f in self.on_page:
            f(self.pages - 1)

    def add_offset(self, t):
        self.offset += t
        for f in self.on_flush:
            f()

    def event(self, kind, block, t):
        if kind == BLOCK_START and self.mode != 3 and self.pages == 0:
            self.new_page(block, t)
            return
        if self.mode == 0:
            if kind == BLOCK_END:
                self.add_offset(t)
        elif self.mode == 1:
            if kind == BLOCK_END:
                self.add_offset(t)
            while block - self.start_block >= self.n:
                self.new_page(self.start_block + self.n, 0.0)
        elif self.mode == 2:
            if block != self.start_block:
                self.new_page(block, 0.0)
                return
            while t - self.start_time >= self.d:
                self.new_page(block, self.start_time + self.d)
        elif self.mode == 3:
            if not self.waiting and block != self.start_block:
                self.waiting = True
                return
            if kind != STIMULUS:
                return
            if self.waiting:
                self.new_page(block, t)
                self.waiting = False
            if self.sweeps >= self.s:
                self.new_page(block, t)
            self.sweeps += 1


class Histograms:
    """Values counted per (unit, page) for one view."""

    def __init__(self):
        self.values = {}

    def add(self, unit, page, values):
        self.values.setdefault((unit, page), []).append(np.asarray(values, dtype=np.float64))

    def bins_and_values(self, unit, page, to_bin):
        parts = self.values.get((unit, page), [])
        v = np.concatenate(parts) if parts else np.zeros(0)
        return to_bin(v), v


def simulate(scenario, units=PANE_UNITS):
    paging = Paging(scenario["mode"], scenario.get("blocks", 1), scenario.get("duration", 1.0),
                    scenario.get("sweeps", 1))
    lag_min, lag_max = scenario["window"]
    isi, rate, auto = Histograms(), Histograms(), Histograms()
    previous = {u: -1.0 for u in units}
    queues = {u: [] for u in units}  # page times since the last flush
    # The pairs of a queue that ends: references that a spike more than lagMax after them
    # closed count on the page that was being filled, the still open ones on target_page (none:
    # the stream ended with them open, and no flush counts them).
    def count_queue(unit, filling_page, target_page):
        q = np.array(queues[unit], dtype=np.float64)
        queues[unit] = []
        if q.size < 2:
            return
        lags = q[None, :] - q[:, None]  # lags[i, j]: from reference i to spike j
        bins = np.floor((lags - lag_min) / scenario["w"][AUTO])
        keep = (bins >= 0) & (lags < lag_max) & ~np.eye(q.size, dtype=bool)
        closed = (q[-1] - q) > lag_max
        for refs, page in ((closed, filling_page), (~closed, target_page)):
            if page is None:
                continue
            chosen = lags[refs[:, None] & keep]
            if chosen.size:
                auto.add(unit, page, chosen)

    def on_page(page):
        for u in units:
            count_queue(u, page - 1, page)

    def on_flush():
        for u in units:
            count_queue(u, paging.pages - 1, paging.pages - 1)

    paging.on_page.append(on_page)
    paging.on_flush.append(on_flush)

    for kind, block, t, unit in scenario["events"]:
        paging.event(kind, block, t)
        if kind != SPIKE or unit not in units or paging.pages == 0:
            continue
        page = paging.pages - 1
        p = previous[unit]
        if p > t or p < 0:
            previous[unit] = t
        else:
            previous[unit] = t
            isi.add(unit, page, [t - p])
        rate.add(unit, page, [t + paging.offset - paging.start_time])
        queues[unit].append(t + paging.offset - paging.start_time)
    for u in units:
        count_queue(u, paging.pages - 1, None)
    w = scenario["w"]
    to_bin = {
        ISI: lambda v: np.floor(v / w[ISI]),
        RATE: lambda v: np.floor(v / w[RATE]),
        AUTO: lambda v: np.floor((v - lag_min) / w[AUTO]),
    }
    expectations = []
    for view, hist in ((ISI, isi), (RATE, rate), (AUTO, auto)):
        for unit in units:
            for page in range(paging.pages):
                bins, values = hist.bins_and_values(unit, page, to_bin[view])
                counted = bins >= 0
                bins, values = bins[counted].astype(np.int64), values[counted]
                counts = np.bincount(bins) if bins.size else np.zeros(0, dtype=np.int64)
                mean = float(np.mean(values)) if values.size else 0.0
                sd = float(np.std(values, ddof=0)) if values.size else 0.0
                expectations.append((view, unit, page, counts, values.size, mean, sd))
    return paging.pages, expectations


def scenarios():
    rng = np.random.default_rng(20260433)
    rates = [(0, 22.0), (1, 12.0), (2, 35.0), (-1, 6.0), (5, 4.0)]

    def blocks(durations, stimulus_every=0.5):
        events = []
        for b, d in enumerate(durations):
            events += block_events(rng, b, d, rates, stimulus_every)
        return events

    yield {"name": "mode 0, four blocks, one short", "mode": 0,
           "w": (0.005, 0.25, 0.05), "window": (-1.0, 1.0),
           "events": blocks([2.2, 0.6, 2.4, 1.5])}
    yield {"name": "mode 1, two blocks per page", "mode": 1, "blocks": 2,
           "w": (0.01, 0.2, 0.02), "window": (-0.31, 0.5),
           "events": blocks([1.6, 0.5, 1.8, 1.2, 0.9])}
    yield {"name": "mode 2, pages of 0.7 s", "mode": 2, "duration": 0.7,
           "w": (0.004, 0.05, 0.01), "window": (0.05, 0.45),
           "events": blocks([1.9, 0.5, 1.6])}
    yield {"name": "mode 3, one block, two sweeps per page", "mode": 3, "sweeps": 2,
           "w": (0.005, 0.1, 0.01), "window": (-0.25, 0.25),
           "events": block_events(rng, 0, 4.0, rates, 0.6, stimulus_start=0.45)}


def number(x):
    return "%.17g" % x


def render():
    out = ["// Written by spike_train_fixtures.py; do not edit.",
           "// {name, mode, blocks per page, duration, sweeps per page, {interval, rate, lag bin",
           "//  width}, lag min, lag max, {{kind, block, time, unit}...}, pages,",
           "//  {{view, unit, page, {counts...}, n, mean, sd}...}}; views 0 interval, 1 rate,",
           "//  2 autocorrelation"]
    for s in scenarios():
        pages, expectations = simulate(s)
        out.append('{"%s", %d, %d, %s, %d, {%s}, %s, %s,' % (
            s["name"], s["mode"], s.get("blocks", 1), number(s.get("duration", 1.0)),
            s.get("sweeps", 1), ", ".join(number(x) for x in s["w"]), number(s["window"][0]),
            number(s["window"][1])))
        out.append(" {" + ",\n  ".join("{%d, %d, %s, %d}" % (k, b, number(t), u)
                                       for k, b, t, u in s["events"]) + "},")
        out.append(" %d," % pages)
        rows = []
        for view, unit, page, counts, n, mean, sd in expectations:
            rows.append("{%d, %d, %d, {%s}, %d, %s, %s}" % (
                view, unit, page, ", ".join(str(int(c)) for c in counts), n, number(mean),
                number(sd)))
        out.append(" {" + ",\n  ".join(rows) + "}},")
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
