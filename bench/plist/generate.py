#!/usr/bin/env python3
"""Generates the property-list codec benchmark's input files.

    generate.py OUTDIR [SIZE_MB]

Writes, for about SIZE_MB (default 30) of XML:
  full.xml, full.bplist   records with every type: non-ASCII strings,
                          integers, reals, booleans, dates, small data,
                          nested 4 to 6 levels deep
  plain.xml, plain.bplist, plain.json
                          the same records as JSON can hold them: dates as
                          ISO 8601 strings and data as base64 strings (JSON
                          has neither, and a conversion to JSON refuses them)
Deterministic: the same arguments give the same bytes.
"""
import base64
import datetime
import json
import os
import plistlib
import random
import sys

FIRST = ["Zoë", "Åsa", "José", "Jürgen", "Siobhán", "Łukasz", "Chloé", "Dmitrij", "Ana", "Mei", "Ole",
         "François", "Björk", "Renée", "Tomás", "Yūki", "Marta", "Kwame", "Ingrid", "Noël"]
LAST = ["Müller", "García", "Søndergaard", "Nowak", "O'Brien", "Dvořák", "Smith", "Ångström", "Rossi",
        "Kowalczyk", "Öztürk", "Tanaka", "Nguyễn", "Ivanov", "Jensen", "Fernández", "Bianchi", "Kim"]
CITIES = ["København", "Zürich", "São Paulo", "Kraków", "Reykjavík", "Malmö", "Berlin", "Łódź", "Москва",
          "東京", "Paris", "Århus", "Düsseldorf", "Córdoba", "Oslo", "Genève"]
WORDS = ["alpha", "beta", "gamma", "delta", "ünïcødé", "naïve", "café", "résumé", "smörgåsbord", "日本語",
         "emoji 😀", "piñata", "façade", "crème brûlée", "jalapeño", "straße"]
EPOCH = datetime.datetime(2001, 1, 1)


def when(rng):
    # Whole seconds: XML dates hold no fractions, so every form carries the
    # same instant.
    return EPOCH + datetime.timedelta(seconds=rng.randrange(0, 800_000_000))


def record(rng, i):
    first, last = rng.choice(FIRST), rng.choice(LAST)
    return {
        "id": i,
        "uuid": "%032x" % rng.getrandbits(128),
        "name": first + " " + last,
        "email": "user%d@example.org" % i,
        "active": rng.random() < 0.7,
        "score": round(rng.uniform(-1000, 1000), rng.randrange(1, 8)),
        "balance": rng.randrange(-2**40, 2**40),
        "created": when(rng),
        "avatar": rng.randbytes(rng.randrange(8, 48)),
        "tags": [rng.choice(WORDS) for _ in range(rng.randrange(0, 6))],
        "address": {
            "street": "%s %d" % (rng.choice(LAST) + "straße", rng.randrange(1, 300)),
            "city": rng.choice(CITIES),
            "zip": "%05d" % rng.randrange(100000),
            "geo": {
                "lat": rng.uniform(-90, 90),
                "lon": rng.uniform(-180, 180),
                "history": [{"at": when(rng), "value": rng.random(), "ok": rng.random() < 0.5,
                             "note": rng.choice(WORDS)} for _ in range(rng.randrange(0, 4))],
            },
        },
    }


def plain(v):
    """The JSON-safe form of a value."""
    if isinstance(v, datetime.datetime):
        return v.strftime("%Y-%m-%dT%H:%M:%SZ")
    if isinstance(v, bytes):
        return base64.b64encode(v).decode("ascii")
    if isinstance(v, list):
        return [plain(x) for x in v]
    if isinstance(v, dict):
        return {k: plain(x) for k, x in v.items()}
    return v


def main():
    out = sys.argv[1]
    size_mb = float(sys.argv[2]) if len(sys.argv) > 2 else 30.0
    os.makedirs(out, exist_ok=True)
    rng = random.Random(2001)
    # About 1,400 bytes of XML per record.
    count = int(size_mb * 1_000_000 / 1400)
    root = {"generator": "corvane bench", "count": count, "records": [record(rng, i) for i in range(count)]}
    light = plain(root)
    files = {
        "full.xml": plistlib.dumps(root, fmt=plistlib.FMT_XML, sort_keys=False),
        "full.bplist": plistlib.dumps(root, fmt=plistlib.FMT_BINARY, sort_keys=False),
        "plain.xml": plistlib.dumps(light, fmt=plistlib.FMT_XML, sort_keys=False),
        "plain.bplist": plistlib.dumps(light, fmt=plistlib.FMT_BINARY, sort_keys=False),
        "plain.json": json.dumps(light, ensure_ascii=False, separators=(",", ":")).encode("utf-8"),
    }
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
        print("%-13s %6.1f MB" % (name, len(data) / 1e6))


main()
