#!/usr/bin/env python3
"""Writes the seed inputs of the edf_import fuzz target into fuzz/corpus/edf_import/: small
EDF, EDF+ and BDF files written field by field (EDFlib writes neither plain EDF nor EDF+D), and
damaged copies of them. Each seed is the target's mode byte followed by the file.

    python3 fuzz/make_edf_import_seeds.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "edf_import")

# Mode byte: bits 0-1 the file's name (.edf, .bdf, .dat, .EDF), bits 2-3 the cache's capacity,
# bits 4-5 how many samples a read asks for.
def mode(name=0, cache=0, piece=0):
    return bytes([name | cache << 2 | piece << 4])


def field(text, width):
    text = str(text)
    assert len(text) <= width, (text, width)
    return text.ljust(width).encode("latin-1")


def signal(label, samples, units="uV", phys=("-100", "100"), dig=None, bdf=False):
    if dig is None:
        dig = ("-8388608", "8388607") if bdf else ("-32768", "32767")
    return {"label": label, "units": units, "phys": phys, "dig": dig, "samples": samples}


def annotations(samples, bdf=False):
    return signal("BDF Annotations" if bdf else "EDF Annotations", samples, units="",
                  phys=("-1", "1"), dig=("-8388608", "8388607") if bdf else ("-32768", "32767"))


def header(signals, records, duration, bdf=False, reserved="", plus=False, count=None):
    ns = len(signals)
    version = b"\xffBIOSEMI" if bdf else field("0", 8)
    patient = "X X X X" if plus else "fuzz seed"
    recording = "Startdate X X X X" if plus else "fuzz seed"
    out = version + field(patient, 80) + field(recording, 80)
    out += b"01.01.20" + b"00.00.00" + field(256 * (ns + 1), 8)
    out += field(reserved or ("24BIT" if bdf else ""), 44)
    out += field(records if count is None else count, 8) + field(duration, 8) + field(ns, 4)
    for name, width in (("label", 16), (None, 80), ("units", 8), ("phys0", 8), ("phys1", 8),
                        ("dig0", 8), ("dig1", 8), (None, 80), ("samples", 8), (None, 32)):
        for s in signals:
            if name is None:
                value = ""
            elif name.startswith("phys") or name.startswith("dig"):
                value = s[name[:-1]][int(name[-1])]
            else:
                value = s[name]
            out += field(value, width)
    return out


def digital(values, bdf):
    width = 3 if bdf else 2
    return b"".join(struct.pack("<i", v)[:width] for v in values)


def tal(onset, size):
    text = ("+%s" % onset).encode() + b"\x14\x14\x00"
    assert len(text) <= size
    return text + b"\x00" * (size - len(text))


def edf(signals, records, duration=1, bdf=False, reserved="", onsets=None, count=None):
    """A file whose data signals hold a ramp over their digital range; annotation signals open
    each data record with its onset (onsets[r], or r * duration)."""
    plus = bool(reserved) and reserved[3] == "+"
    out = header(signals, records, duration, bdf, reserved, plus, count)
    width = 3 if bdf else 2
    for r in range(records):
        for i, s in enumerate(signals):
            n = int(s["samples"])
            if s["label"].endswith("Annotations"):
                onset = onsets[r] if onsets else r * duration
                out += tal(onset, n * width)
            else:
                lo, hi = int(s["dig"][0]), int(s["dig"][1])
                step = max(1, (hi - lo) // max(1, n * records - 1))
                values = [min(hi, lo + step * (r * n + k) + i) for k in range(n)]
                values[0] = lo if r % 2 == 0 else hi
                out += digital(values, bdf)
    return out


def patch(data, offset, text):
    return data[:offset] + text + data[offset + len(text):]


def main():
    os.makedirs(OUT, exist_ok=True)
    two = [signal("Fp1", 4), signal("Fp2", 4, units="mV")]
    plain = edf(two, 3)
    plus_c = edf([signal("EEG", 8), annotations(8)], 4, reserved="EDF+C")
    plus_d = edf([signal("EEG", 4, units="uV"), annotations(8)], 4, reserved="EDF+D",
                 onsets=[0, 1, 5, 6])
    bdf = edf([signal("A1", 6, bdf=True), signal("A2", 3, units="mV", bdf=True)], 3, bdf=True)
    seeds = {
        # Files that load.
        "plain_edf": mode(0, 0, 0) + plain,
        "plain_edf_bdf_name": mode(1, 1, 2) + plain,
        "edf_plus_c": mode(0, 1, 1) + plus_c,
        "edf_plus_d_gap": mode(3, 0, 1) + plus_d,
        "edf_plus_d_backwards": mode(0, 2, 0) + edf(
            [signal("EEG", 2), annotations(6)], 3, reserved="EDF+D", onsets=[4, 2, "0.5"]),
        "bdf_24bit_held_signal": mode(2, 0, 1) + bdf,
        "bdf_plus_c": mode(1, 3, 3) + edf(
            [signal("B", 5, bdf=True), annotations(6, bdf=True)], 2, bdf=True, reserved="BDF+C"),
        "bdf_plus_d_gap": mode(1, 0, 0) + edf(
            [signal("B", 3, bdf=True), annotations(6, bdf=True)], 3, bdf=True, reserved="BDF+D",
            onsets=[0, "0.25", 3], duration="0.25"),
        "odd_record_bdf": mode(0, 0, 1) + edf([signal("odd", 5, bdf=True)], 5, bdf=True),
        "odd_duration_edf": mode(0, 1, 0) + edf(
            [signal("fast", 3), signal("slow", 1)], 5, duration="0.25"),
        # More than 4 KB of one signal in a data record: read by itself, not with its record.
        "wide_signal_bdf": mode(0, 1, 2) + edf([signal("wide", 1400, bdf=True)], 1, bdf=True),
        "trailing_bytes": mode(0, 0, 2) + plain + b"\x01\x02\x03",
        # Damaged files.
        "empty": mode(0),
        "only_version": mode(0) + b"0       ",
        "truncated_main_header": mode(0) + plain[:200],
        "truncated_signal_header": mode(0) + plain[:256 + 100],
        "truncated_data_records": mode(0) + plain[:-3],
        "truncated_plus_d": mode(0) + plus_d[:-5],
        "huge_record_count": mode(0) + patch(plain, 236, field("99999999", 8)),
        "huge_record_count_plus_d": mode(0) + patch(plus_d, 236, field("99999999", 8)),
        "unknown_record_count": mode(0) + patch(plain, 236, field("-1", 8)),
        "zero_records": mode(0) + edf(two, 0),
        "huge_samples_per_record": mode(0) + patch(plain, 256 + 2 * 216, field("7000000", 8)),
        "samples_not_a_number": mode(0) + patch(plain, 256 + 2 * 216, field("4x", 8)),
        "zero_samples": mode(0) + patch(plain, 256 + 2 * 216, field("0", 8)),
        "rates_do_not_divide": mode(0) + edf([signal("a", 4), signal("b", 3)], 2),
        "bad_duration": mode(0) + patch(plain, 244, field("1,5", 8)),
        "zero_duration": mode(0) + patch(plain, 244, field("0", 8)),
        "bad_duration_plus_d": mode(0) + patch(plus_d, 244, field("x", 8)),
        "zero_signals": mode(0) + patch(plain, 252, field("0", 4)),
        "huge_signal_count": mode(0) + patch(plain, 252, field("9999", 4)),
        "max_signals_truncated": mode(0) + patch(plain, 252, field("640", 4)),
        "equal_digital_range": mode(0) + patch(plain, 256 + 2 * 120, field("32767", 8)),
        "huge_physical_range": mode(0) + patch(
            patch(plus_d, 256 + 2 * 104, field("-1e38", 8)), 256 + 2 * 112, field("1e38", 8)),
        "calibration_beyond_float": mode(0) + patch(plain, 256 + 2 * 104, field("-1e39", 8)),
        "bad_physical_plus_d": mode(0) + patch(plus_d, 256 + 2 * 104, field("abc", 8)),
        "onset_without_sign": mode(0) + patch(plus_d, 768 + 4 * 2, b"1"),
        "onset_not_a_number": mode(0) + patch(plus_d, 768 + 4 * 2 + 1, b"x"),
        "plus_d_without_annotations": mode(0) + patch(edf(two, 2), 192, b"EDF+D"),
    }
    for name in os.listdir(OUT):
        os.remove(os.path.join(OUT, name))
    for name, data in seeds.items():
        assert len(data) <= 5000, name
        with open(os.path.join(OUT, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
