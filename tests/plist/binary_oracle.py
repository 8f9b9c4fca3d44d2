#!/usr/bin/env python3
"""Python's plistlib as an outside oracle for the binary codec.

    binary_oracle.py DIR

1. Reads every DIR/ours_*.bplist (written by writeBinary) with plistlib and
   prints "NAME DESCRIPTION" for each.
2. Writes a set of values of its own with plistlib (FMT_BINARY) as
   DIR/theirs_*.bplist and prints "NAME DESCRIPTION" for each.

A description is a canonical text both sides compute (see ValueDescription.h):
exact for integers, reals (by bits), dates (by bits), strings and data (hex),
UIDs; dictionaries sorted by the hex of their keys.
"""
import datetime
import os
import plistlib
import struct
import sys

EPOCH = datetime.datetime(2001, 1, 1)


def real_bits(x):
    return struct.pack(">d", x).hex()


def describe(v):
    if isinstance(v, bool):
        return "t" if v else "f"
    if isinstance(v, int):
        return "i:%d" % v
    if isinstance(v, float):
        return "r:" + real_bits(v)
    if isinstance(v, str):
        return "s:" + v.encode("utf-8").hex()
    if isinstance(v, bytes):
        return "x:" + v.hex()
    if isinstance(v, plistlib.UID):
        return "u:%d" % v.data
    if isinstance(v, datetime.datetime):
        return "D:" + real_bits((v - EPOCH).total_seconds())
    if isinstance(v, list):
        return "[" + ",".join(describe(x) for x in v) + "]"
    if isinstance(v, dict):
        items = sorted((k.encode("utf-8").hex(), describe(x)) for k, x in v.items())
        return "{" + ",".join("%s=%s" % kv for kv in items) + "}"
    raise TypeError(type(v))


def date(seconds):
    # Fractions that microseconds hold exactly survive plistlib's datetime.
    return EPOCH + datetime.timedelta(seconds=seconds)


def their_values():
    boundaries = [0, 1, 14, 15, 255, 256, 65535, 65536, 2**32 - 1, 2**32, 2**63 - 1, 2**63, 2**64 - 1,
                  -1, -255, -2**31, -2**63]
    reals = [0.0, 1.0, 0.1, -2.5, float("inf"), float("-inf"), float("nan"), 5e-324,
             2.2250738585072014e-308, 1.7976931348623157e308]
    strings = ["", "a", "a" * 14, "b" * 15, "c" * 16, "ascii only", "café", "日本語テキスト",
               "\U0001F600 smile", "\U0010FFFF", "mixed é and \U0001F600" * 3]
    yield "integers", boundaries
    yield "reals", reals
    # plistlib merges 0.0 and -0.0 into one object (they are equal as
    # Python's de-duplication keys), so -0.0 travels on its own.
    yield "negative zero", [-0.0]
    yield "strings", strings
    yield "data", [b"", b"\x00", bytes(range(256)), b"x" * 15]
    yield "dates", [date(0), date(-0.5), date(123456789.25), date(-978307200.0), date(1e9 + 0.015625)]
    yield "uids", [plistlib.UID(0), plistlib.UID(255), plistlib.UID(256), plistlib.UID(65536),
                   plistlib.UID(2**32 - 1)]
    yield "keys", {"": 1, "ключ": "значение", "\U0001F600": True, "a": {"nested": [1, 2.0, "3"]}}
    yield "root integer", 2**64 - 1
    yield "root string", "über"
    # Shared scalars: plistlib de-duplicates these into one object each.
    yield "shared", [{"name": "same", "value": 1, "flag": True} for _ in range(40)]
    # Enough objects for two-byte references and offsets.
    yield "wide refs", {"k%03d" % i: ["v%d" % i, i * 1000003, i / 7.0] for i in range(300)}
    yield "deep", [[[[[[{"leaf": date(1.5)}]]]]]]
    yield "bools", [True, False, True]


def main():
    folder = sys.argv[1]
    out = []
    for name in sorted(os.listdir(folder)):
        if name.startswith("ours_") and name.endswith(".bplist"):
            with open(os.path.join(folder, name), "rb") as f:
                out.append("%s %s" % (name, describe(plistlib.loads(f.read()))))
    for i, (label, value) in enumerate(their_values()):
        name = "theirs_%02d_%s.bplist" % (i, label.replace(" ", "_"))
        with open(os.path.join(folder, name), "wb") as f:
            f.write(plistlib.dumps(value, fmt=plistlib.FMT_BINARY, sort_keys=False))
        out.append("%s %s" % (name, describe(value)))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
