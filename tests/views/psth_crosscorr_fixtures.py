#!/usr/bin/python3
"""Writes the PSTH and Cross-correlation fixtures: seeded spike trains of two units, a stimulus
train and a reference train over three records, the event stream in which the analysis
document replays them (block start at a record's first spike, stimuli before a spike at their
position, reference events after it, block end at a record's last spike), and NumPy's counts
and X statistics per unit pane and page:

- PSTH, each page's start as the sweep origin ("Blocks", paging mode 1), and each stimulus s
  followed by a spike of the unit before the next stimulus ("Stimulus events", mode 3): the
  unit's spikes of the record up to the next stimulus, in bin floor((e - s) / w) -
  floor(origin / w) when that is not negative;
- Cross-correlation, paging modes 0, 1 and 2: every (target, reference) pair between two
  flushes with the lag (of page-relative times) in [start, end), in bin
  floor((lag - start) / w).

The pages follow the analysis view's paging. With --check PATH it compares PATH with what it
would write and fails on any difference."""
import sys

import numpy as np

DT = 5e-5  # s per tick: 20 kHz
RECORD_TICKS = 12 * 20000  # 12 s records
RECORDS = 3
PSTH_WIDTH, PRE_STIMULUS = 0.1, 1.0  # the PSTH view's defaults
CC_WIDTH, LAG_START, LAG_END = 0.01, -1.0, 1.0  # the Cross-correlation view's defaults
SPIKE, STIMULUS, BLOCK_START, BLOCK_END, REFERENCE = 0, 1, 3, 4, 5
UNITS = (0, 1)


def trains():
    """Per record: spike ticks by unit, stimulus ticks and reference ticks, all distinct."""
    rng = np.random.default_rng(20261220)
    records = []
    for _ in range(RECORDS):
        stimuli = np.cumsum(rng.uniform(1.2, 2.6, 8) * 20000).astype(np.int64) + 4000
        stimuli = stimuli[stimuli < RECORD_TICKS - 30000]
        unit0 = np.sort(rng.integers(0, RECORD_TICKS, rng.poisson(8 * 12)))
        # Unit 1 answers the stimuli after about 60 ms and fires slowly between them.
        answers = stimuli + rng.normal(1200, 300, stimuli.size).astype(np.int64)
        unit1 = np.sort(np.concatenate([answers, rng.integers(0, RECORD_TICKS, 30)]))
        # References lead unit 0's spikes by about 25 ms, with some of their own.
        led = unit0[rng.random(unit0.size) < 0.6]
        lead = led - rng.normal(500, 80, led.size).astype(np.int64)
        references = np.sort(np.concatenate([lead, rng.integers(0, RECORD_TICKS, 20)]))
        used = set()
        out = {}
        for name, ticks in (("stim", stimuli), ("u0", unit0), ("u1", unit1), ("ref", references)):
            keep = []
            for t in ticks.tolist():
                if 0 <= t < RECORD_TICKS and t not in used:
                    used.add(t)
                    keep.append(t)
            out[name] = keep
        # A record's block ends at its last spike: stimuli and references after it would be
        # replayed in the next record's block.
        last = max(out["u0"] + out["u1"])
        out["stim"] = [t for t in out["stim"] if t < last]
        out["ref"] = [t for t in out["ref"] if t < last]
        records.append(out)
    return records


def event_stream(records):
    """The seeded trains as the document stores them, replayed."""
    spikes, stimuli, references = [], [], []
    for b, rec in enumerate(records):
        spikes += sorted([(b, t, 0) for t in rec["u0"]] + [(b, t, 1) for t in rec["u1"]])
        stimuli += [(b, t) for t in rec["stim"]]
        references += [(b, t) for t in rec["ref"]]
    return feed_view(spikes, {b: DT for b in range(RECORDS)}, stimuli, references, DT)


def feed_view(spikes, dts, stimuli, references, event_dt):
    """(kind, block, time, unit) as the document replays its store: spikes (record, tick,
    unit) in position order, each record's block starting at its first spike and ending at its
    last (times by the record's seconds per tick), the stimuli at or before a spike's position
    before it and the reference events at or before it after it (times by event_dt)."""
    events = []
    i = j = 0
    current = None
    for g, (record, tick, unit) in enumerate(spikes):
        dt = dts[record]
        if record != current:
            if g > 0:
                last_record, last_tick, _ = spikes[g - 1]
                events.append((BLOCK_END, last_record, last_tick * dts[last_record], -1))
            current = record
            events.append((BLOCK_START, record, tick * dt, -1))
        while i < len(stimuli) and stimuli[i] <= (record, tick):
            events.append((STIMULUS, stimuli[i][0], stimuli[i][1] * event_dt, -1))
            i += 1
        events.append((SPIKE, record, tick * dt, unit))
        while j < len(references) and references[j] <= (record, tick):
            events.append((REFERENCE, references[j][0], references[j][1] * event_dt, -1))
            j += 1
    if spikes:
        last_record, last_tick, _ = spikes[-1]
        events.append((BLOCK_END, last_record, last_tick * dts[last_record], -1))
    return events


class Pages:
    """The analysis view's paging of the stream: the page each event is counted on, the
    pane's page start and time offset at the event, the flushes and new pages."""

    def __init__(self, mode, n=1, duration=1.0, cc_block_flush=True):
        self.mode, self.n, self.duration = mode, n, duration
        self.cc_block_flush = cc_block_flush
        self.count = 0
        self.start_block = 0
        self.start_time = 0.0
        self.offset = 0.0
        self.sweeps = 0
        self.waiting = mode == 3
        self.log = []  # ("page", t) or ("flush",) in order, before the event that caused them

    def new_page(self, block, time):
        self.start_time, self.sweeps, self.start_block = time, 0, block
        self.offset = 0.0
        self.count += 1
        self.log.append(("page", time))

    def on_event(self, kind, block, t):
        """The state machine for one event; answers what happened, in order."""
        self.log = []
        if kind == BLOCK_START and self.mode != 3 and self.count == 0:
            self.new_page(block, t)
            return self.log
        if self.mode == 0:
            if kind == BLOCK_END:
                self.offset += t
                self.log.append(("flush",))
        elif self.mode == 1:
            if kind == BLOCK_END:
                self.offset += t
                self.log.append(("flush",))
            while block - self.start_block >= self.n:
                self.new_page(self.start_block + self.n, 0.0)
        elif self.mode == 2:
            if block != self.start_block:
                self.new_page(block, 0.0)
            else:
                while t - self.start_time >= self.duration:
                    self.new_page(block, self.start_time + self.duration)
            if kind == BLOCK_END and self.cc_block_flush:
                self.log.append(("flush",))
        elif self.mode == 3:
            if not self.waiting and block != self.start_block:
                self.waiting = True
            elif kind == STIMULUS:
                if self.waiting:
                    self.new_page(block, t)
                    self.waiting = False
                self.log.append(("stimulus", t))
                if self.sweeps >= self.n:
                    self.new_page(block, t)
                self.sweeps += 1
            if kind == BLOCK_END:
                self.log.append(("flush",))
        return self.log


def page_of_stimuli(events, sweeps):
    """Mode 3: the page (0-based) of every stimulus, by position in the stream."""
    pages = Pages(3, n=sweeps)
    out = {}
    for k, (kind, block, t, _) in enumerate(events):
        pages.on_event(kind, block, t)
        if kind == STIMULUS:
            out[k] = pages.count - 1
    return out, pages.count


def psth_blocks(events, blocks_per_page, units=UNITS):
    """Mode 1: every spike binned against its page's start."""
    pages = Pages(1, n=blocks_per_page)
    offset = int(np.floor(-PRE_STIMULUS / PSTH_WIDTH))
    counted = {u: [] for u in units}  # (page, d)
    for kind, block, t, unit in events:
        pages.on_event(kind, block, t)
        if kind == SPIKE and unit in counted:
            counted[unit].append((pages.count - 1, t - pages.start_time))
    return bin_psth(counted, pages.count, offset)


def psth_stimuli(events, sweeps, units=UNITS):
    """Mode 3: each stimulus followed by a spike of the unit before the next stimulus counts
    the unit's spikes of its record from its window start up to the next stimulus."""
    stim_page, page_count = page_of_stimuli(events, sweeps)
    offset = int(np.floor(-PRE_STIMULUS / PSTH_WIDTH))
    counted = {u: [] for u in units}
    for b in sorted({e[1] for e in events}):
        stim = [(k, t) for k, (kind, blk, t, _) in enumerate(events) if kind == STIMULUS and blk == b]
        for unit in units:
            spikes = np.array([(k, t) for k, (kind, blk, t, u) in enumerate(events)
                               if kind == SPIKE and blk == b and u == unit]).reshape(-1, 2)
            pos, times = spikes[:, 0], spikes[:, 1]
            for m, (k, s) in enumerate(stim):
                nxt = stim[m + 1][0] if m + 1 < len(stim) else len(events)
                if not np.any((pos > k) & (pos < nxt)):
                    continue  # the unit stayed silent: nothing binned against s
                d = times[pos < nxt] - s
                b_ = np.floor(d / PSTH_WIDTH) - offset
                for v in d[b_ >= 0]:
                    counted[unit].append((stim_page[k], float(v)))
    return bin_psth(counted, page_count, offset)


def bin_psth(counted, page_count, offset):
    result = {}
    for unit, pairs in counted.items():
        pages = []
        for p in range(page_count):
            d = np.array([v for q, v in pairs if q == p], dtype=np.float64)
            bins = (np.floor(d / PSTH_WIDTH) - offset).astype(np.int64)
            d, bins = d[bins >= 0], bins[bins >= 0]
            pages.append(page_record(np.bincount(bins) if bins.size else np.zeros(0), d))
        result[unit] = pages
    return result


def crosscorr(events, mode, n=1, duration=1.0, units=UNITS):
    """Segments of the stream between flushes (block ends, and new pages, which count what is
    pending into themselves); every pair of a segment with its lag in the window."""
    pages = Pages(mode, n=n, duration=duration)
    segments = []  # [page, targets by unit, references, closed by a new page]
    current = None
    for kind, block, t, unit in events:
        log = pages.on_event(kind, block, t)
        for entry in log:
            if current is not None:
                current[3] = entry[0] == "page"
                segments.append(current)
                current = None
        if current is None:
            current = [pages.count - 1, {u: [] for u in units}, [], False]
        p = (t + pages.offset) - pages.start_time
        if kind == SPIKE and unit in current[1]:
            current[1][unit].append(p)
        elif kind == REFERENCE:
            current[2].append(p)
    if current is not None:
        segments.append(current)  # pending at the end: never flushed, never complete
    counted = {u: [[] for _ in range(pages.count)] for u in units}
    for page, targets, refs, closed_by_page in segments:
        r = np.array(refs, dtype=np.float64)
        for unit in units:
            x = np.array(targets[unit], dtype=np.float64)
            if r.size == 0 or x.size == 0:
                continue
            lag = x[None, :] - r[:, None]
            # A reference is counted once a later target passes its window; else at the flush
            # that closes the segment: on this page, or on the new page that flushed it.
            complete = np.any(x[None, :] - r[:, None] > LAG_END, axis=1)
            bins = np.floor((lag - LAG_START) / CC_WIDTH)
            keep = (bins >= 0) & (lag < LAG_END)
            for i in range(r.size):
                target_page = page if complete[i] or not closed_by_page else page + 1
                counted[unit][target_page].extend(lag[i][keep[i]].tolist())
    result = {}
    for unit in units:
        pages_out = []
        for p in range(pages.count):
            lag = np.array(counted[unit][p], dtype=np.float64)
            bins = np.floor((lag - LAG_START) / CC_WIDTH).astype(np.int64)
            pages_out.append(page_record(np.bincount(bins) if bins.size else np.zeros(0), lag))
        result[unit] = pages_out
    return result


def page_record(counts, values):
    return ([int(c) for c in counts], int(values.size), float(np.sum(values)),
            float(np.sum(values * values)))


def scenarios(events):
    yield "PSTH", "blocks, 2 per page", 1, 2, 0.0, psth_blocks(events, 2)
    yield "PSTH", "stimulus events, 3 sweeps per page", 3, 3, 0.0, psth_stimuli(events, 3)
    yield "CrossCorrelation", "no paging", 0, 1, 1.0, crosscorr(events, 0)
    yield "CrossCorrelation", "blocks, 2 per page", 1, 2, 1.0, crosscorr(events, 1, n=2)
    yield "CrossCorrelation", "fixed duration 5 s", 2, 1, 5.0, crosscorr(events, 2, duration=5.0)


def render():
    events = event_stream(trains())
    out = ["// Written by psth_crosscorr_fixtures.py; do not edit.",
           "// kEvents: {kind, block, time, unit}",
           "#ifdef FIXTURE_EVENTS"]
    for kind, block, t, unit in events:
        out.append("{%d, %d, %.17g, %d}," % (kind, block, t, unit))
    out.append("#endif")
    out.append("// kCases: {view, name, mode, count (blocks or sweeps per page), duration,")
    out.append("//          {{unit, page, {counts}, x count, x sum, x sum of squares}, ...}}")
    out.append("#ifdef FIXTURE_CASES")
    for view, name, mode, count, duration, result in scenarios(events):
        out.append('{"%s", "%s", %d, %d, %.17g, {' % (view, name, mode, count, duration))
        for unit in UNITS:
            for page, (counts, n, s, ss) in enumerate(result[unit]):
                out.append("  {%d, %d, {%s}, %d, %.17g, %.17g}," % (
                    unit, page, ", ".join(str(c) for c in counts), n, s, ss))
        out.append("}},")
    out.append("#endif")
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
