#!/usr/bin/python3
"""Writes the document settings streams of every settings version (0 to 12) and a headerless
one, each field from the tables below, as a writer of those versions would have. The analysis
tests load them and compare with what the tables say; CTest runs `--check` so that the
committed files stay what this script writes.

    settings_stream_fixtures.py --out DIR     write the fixtures into DIR
    settings_stream_fixtures.py --check DIR   compare DIR with what would be written
"""
import os
import struct
import sys
import tempfile

# The stream header: AA AA 15 55, stream format 21 (strings in the marked UTF-16 form).
HEADER = b"\xAA\xAA\x15\x55"

SETTINGS = {"showSpikeMarkers": False, "analyzeWhileSampling": True, "currentChannel": 2}

RECORDS = [
    {"channel": 2, "dataSourceIsSelection": True, "threshold": 0.35, "pretriggerTime": 0.0015,
     "totalTime": 0.005, "analysed": True, "rangeStart": (1, 200), "rangeEnd": (3, 9000),
     "measurementMode": 0, "polarity": 1, "spareFlag": True, "spareValue": 42.5,
     "fitTolerance": 0.07, "referenceSource": "Stim ref", "stimulusSource": "Trigger \u00b5"},
    {"channel": 5, "dataSourceIsSelection": False, "threshold": -0.1, "pretriggerTime": 0.0005,
     "totalTime": 0.0025, "analysed": False, "rangeStart": (0, 0), "rangeEnd": (0, 0),
     "measurementMode": 1, "polarity": 0, "spareFlag": False, "spareValue": 100.0,
     "fitTolerance": 0.2, "referenceSource": "", "stimulusSource": "Marker"},
]

# scatter width min/max, scatter height min/max, waveform time min/max, amplitude min/max
RANGES = [0.5, 12.0, -0.25, 2.0, -1.5, 3.0, -0.75, 0.8]

# Unit records (record version 2): type 2 contour, 1 template; reference (record, tick).
UNITS = [
    {"type": 2, "id": 0, "name": "Wide", "channel": 2, "colour": 0x112233,
     "reference": (0x7FFFFFFF, 0x7FFFFFFF), "tolerance": 0.0,
     "x": [0.1, 0.5, 0.9], "y": [0.2, 0.8, 0.2]},
    {"type": 1, "id": 1, "name": "Sharp", "channel": 5, "colour": 0x445566,
     "reference": (1, 1234), "tolerance": 0.05, "x": [], "y": []},
]

# Manual assignments: record version 3 has the spike index, version 2 does not.
ASSIGNMENTS = [
    {"version": 3, "unit": 1, "record": 1, "tick": 1300, "channel": 5, "tolerance": 0,
     "spikeIndex": 7},
    {"version": 2, "unit": -1, "record": 0, "tick": 50, "channel": 2, "tolerance": 3},
]

SELECTED_UNIT = 1

# The body of versions 0 to 2: a count, an int32 read and dropped, then the entries.
LEGACY_DROPPED = 99
LEGACY_ENTRIES = [(3, [1.0, 2.0, 3.0, 4.0], "Old"), (4, [-1.0, 0.5, 8.0, 16.0], "Older")]

# What sits in place of the names before they were stored.
PLACEHOLDER = 0x5A5A5A5A


def i32(value):
    return struct.pack("<i", value)


def f64(value):
    return struct.pack("<d", value)


def boolean(value):
    return i32(1 if value else 0)


def string(text, marked):
    if marked:
        # Marked form: a negative marker for UTF-16, the unit count with the terminator, its
        # negation, then the units and the terminator.
        units = text.encode("utf-16-le") + b"\0\0"
        n = len(units) // 2
        return i32(-0x7FFFFFFF) + i32(n) + i32(-n) + units
    # Old form: a byte count, then the text in Windows-1252 with its terminator.
    data = text.encode("cp1252") + b"\0"
    return struct.pack("<I", len(data)) + data


def record(r, version, marked):
    out = i32(r["channel"]) + boolean(r["dataSourceIsSelection"])
    out += f64(r["threshold"]) + f64(r["pretriggerTime"]) + f64(r["totalTime"])
    out += boolean(r["analysed"])
    out += i32(r["rangeStart"][0]) + i32(r["rangeStart"][1])
    out += i32(r["rangeEnd"][0]) + i32(r["rangeEnd"][1])
    out += i32(r["measurementMode"])
    if version >= 7:
        out += i32(r["polarity"])
    out += boolean(r["spareFlag"]) + f64(r["spareValue"]) + f64(r["fitTolerance"])
    if version >= 9:
        out += string(r["referenceSource"], marked)
    elif version >= 5:
        out += i32(PLACEHOLDER)
    if version >= 8:
        out += string(r["stimulusSource"], marked)
    elif version >= 6:
        out += i32(PLACEHOLDER)
    return out


def unit(u, marked):
    out = i32(2) + i32(u["type"]) + i32(u["id"]) + string(u["name"], marked)
    out += i32(u["channel"]) + i32(u["colour"])
    out += i32(u["reference"][0]) + i32(u["reference"][1]) + f64(u["tolerance"])
    out += i32(len(u["x"])) + b"".join(f64(x) for x in u["x"])
    out += i32(len(u["y"])) + b"".join(f64(y) for y in u["y"])
    return out


def assignment(a):
    out = i32(a["version"]) + i32(a["unit"]) + i32(a["record"]) + i32(a["tick"])
    out += i32(a["channel"]) + i32(a["tolerance"])
    if a["version"] > 2:
        out += i32(a["spikeIndex"])
    return out


def body(version, marked):
    if version < 3:
        out = i32(len(LEGACY_ENTRIES)) + i32(LEGACY_DROPPED)
        for colour, values, name in LEGACY_ENTRIES:
            out += i32(colour) + b"".join(f64(v) for v in values)
            if version == 2:
                out += string(name, marked)
        return out
    out = boolean(SETTINGS["showSpikeMarkers"])
    if version >= 4:
        out += boolean(SETTINGS["analyzeWhileSampling"])
    out += i32(SETTINGS["currentChannel"]) + i32(len(RECORDS))
    out += b"".join(record(r, version, marked) for r in RECORDS)
    if version >= 11:
        out += b"".join(f64(v) for v in RANGES)
    out += i32(len(UNITS)) + b"".join(unit(u, marked) for u in UNITS)
    out += i32(len(ASSIGNMENTS)) + b"".join(assignment(a) for a in ASSIGNMENTS)
    if version >= 10:
        out += i32(SELECTED_UNIT)
    return out


def fixtures():
    files = {}
    for version in range(0, 13):
        # A version 12 stream carries what version 11 does: a reader must not take it.
        files["v%02d.bin" % version] = HEADER + i32(version) + body(min(version, 11), True)
    # Before the header existed: read as stream format 1, strings in the old form.
    files["headerless_v11.bin"] = i32(11) + body(11, False)
    return files


def write(folder):
    os.makedirs(folder, exist_ok=True)
    for name, data in fixtures().items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def check(folder):
    expected = fixtures()
    present = sorted(n for n in os.listdir(folder) if n.endswith(".bin"))
    problems = []
    if present != sorted(expected):
        problems.append("files: %s, expected %s" % (present, sorted(expected)))
    with tempfile.TemporaryDirectory() as scratch:
        write(scratch)
        for name in sorted(expected):
            path = os.path.join(folder, name)
            if not os.path.exists(path):
                continue
            with open(path, "rb") as f, open(os.path.join(scratch, name), "rb") as g:
                if f.read() != g.read():
                    problems.append("%s differs from what the script writes" % name)
    for problem in problems:
        print("settings stream fixtures: " + problem, file=sys.stderr)
    return 1 if problems else 0


def main(argv):
    if len(argv) == 3 and argv[1] == "--out":
        write(argv[2])
        return 0
    if len(argv) == 3 and argv[1] == "--check":
        return check(argv[2])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
