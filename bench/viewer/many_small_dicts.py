#!/usr/bin/env python3
"""Writes an XML property list that is one long list of small dictionaries,
the outline's hardest case: every record is a row under one parent.

    many_small_dicts.py OUT [SIZE_MB]
"""
import plistlib
import sys

out = sys.argv[1]
size = float(sys.argv[2]) if len(sys.argv) > 2 else 30
# About 128 bytes of XML per record.
count = int(size * 1e6 / 128)
records = [{"id": i, "name": "item %d" % i, "on": i % 3 == 0} for i in range(count)]
with open(out, "wb") as f:
    plistlib.dump(records, f, fmt=plistlib.FMT_XML)
