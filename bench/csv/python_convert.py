#!/usr/bin/env python3
"""The Python peer of a CSV conversion: csv.DictReader, then plistlib (binary
or XML) or json (compact).
    python_convert.py IN.csv OUT [binary1|xml1|json]   (binary1 by default)"""
import csv
import json
import plistlib
import sys

fmt = sys.argv[3] if len(sys.argv) > 3 else "binary1"
with open(sys.argv[1], newline="", encoding="utf-8") as f:
    records = list(csv.DictReader(f))
if fmt == "json":
    with open(sys.argv[2], "w", encoding="utf-8") as out:
        json.dump(records, out, ensure_ascii=False, separators=(",", ":"))
else:
    with open(sys.argv[2], "wb") as out:
        plistlib.dump(records, out, fmt=plistlib.FMT_BINARY if fmt == "binary1" else plistlib.FMT_XML)
