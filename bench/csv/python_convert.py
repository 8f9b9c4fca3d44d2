#!/usr/bin/env python3
"""The Python peer of a CSV-to-binary-plist run: csv.DictReader, then plistlib."""
import csv
import plistlib
import sys

with open(sys.argv[1], newline="", encoding="utf-8") as f:
    records = list(csv.DictReader(f))
with open(sys.argv[2], "wb") as out:
    plistlib.dump(records, out, fmt=plistlib.FMT_BINARY)
