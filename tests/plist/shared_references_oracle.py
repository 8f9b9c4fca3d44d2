#!/usr/bin/env python3
"""Python's plistlib as the oracle for binary lists with shared objects.

    shared_references_oracle.py DIR

plistlib writes a container that appears in several places once and refers
to it from each place (and de-duplicates equal strings, data and numbers).
Writes DIR/NAME.bplist for each case below and prints "NAME JSON DESCRIPTION"
for each: JSON is 1 when JSON can hold the value (no data, no dates), and
DESCRIPTION is plistlib's reading of the file it wrote (see
binary_oracle.py for the description's form).
"""
import datetime
import os
import plistlib
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from binary_oracle import describe  # noqa: E402


def cases():
    record = {"name": "Ada", "age": 36, "member": True}
    yield "500 references to one dictionary", {"records": [record] * 500}, True
    triple = [1, "two", 3.5]
    yield "3000 references to one array", [triple] * 3000, True
    yield "shared strings", {"same": ["one string, many places"] * 5000,
                             "keys": [{"shared key": "shared value"}] * 200}, True
    yield "shared data", {"blobs": [bytes(range(200))] * 2000, "empty": [b""] * 10}, False
    inner = [1, 2, 3]
    middle = [inner] * 100
    yield "a list of lists of a shared list", [middle] * 100, True
    child = {"when": datetime.datetime(2020, 2, 29, 12, 30, 15), "tags": ["a", "b"], "blob": b"\x00\xff"}
    yield "a shared root's children", {"first": child, "second": child, "both": [child, child]}, False
    row = {"k%d" % i: i for i in range(10)}
    yield "20000 references to a ten-entry dictionary", [row] * 20000, True
    shared = ["x", "y"]
    holder = {"left": shared, "right": shared, "deeper": {"again": shared}}
    yield "sharing inside a shared dictionary", [holder] * 1000, True
    yield "a shared empty dictionary and array", {"d": [{}] * 300, "a": [[]] * 300}, True


def main():
    folder = sys.argv[1]
    for label, value, json_holds in cases():
        name = label.replace(" ", "_").replace("'", "")
        data = plistlib.dumps(value, fmt=plistlib.FMT_BINARY, sort_keys=False)
        with open(os.path.join(folder, name + ".bplist"), "wb") as f:
            f.write(data)
        sys.stdout.write("%s %d %s\n" % (name, 1 if json_holds else 0, describe(plistlib.loads(data))))


if __name__ == "__main__":
    main()
