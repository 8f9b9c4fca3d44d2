#!/usr/bin/env python3
"""The benchmark's Python peer: converts like the tool does, with plistlib
(and json for JSON).   plistlib_convert.py xml1|binary1|json IN OUT"""
import json
import plistlib
import sys

fmt, source, target = sys.argv[1:4]
with open(source, "rb") as f:
    value = json.load(f) if source.endswith(".json") else plistlib.load(f)
if fmt == "json":
    with open(target, "w", encoding="utf-8") as f:
        json.dump(value, f, ensure_ascii=False, separators=(",", ":"))
else:
    formats = {"xml1": plistlib.FMT_XML, "binary1": plistlib.FMT_BINARY}
    with open(target, "wb") as f:
        plistlib.dump(value, f, fmt=formats[fmt], sort_keys=False)
