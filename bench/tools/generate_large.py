"""Writes a large XML property list (about SIZE_MB megabytes) to PATH: arrays
of records with non-ASCII strings, integers, reals, booleans, dates and small
data, nested four to six deep.

usage: generate_large.py PATH SIZE_MB
"""
import datetime
import plistlib
import random
import sys

path, size_mb = sys.argv[1], float(sys.argv[2])
rng = random.Random(11)


def record(i):
    return {
        'id': i,
        'name': 'Datensatz %d — naïve café ✓' % i,
        'score': rng.random() * 1000,
        'active': rng.random() < 0.5,
        'when': datetime.datetime(2001, 1, 1) + datetime.timedelta(seconds=rng.randint(0, 10**9)),
        'blob': bytes(rng.randrange(256) for _ in range(12)),
        'tags': ['alpha', 'beta', 'gamma'][: rng.randint(1, 3)],
        'nested': {'level': {'deeper': {'value': rng.randint(-10**12, 10**12)}}},
    }


# About 700 bytes of XML per record.
records = [record(i) for i in range(int(size_mb * 1024 * 1024 / 700))]
groups = [records[i:i + 100] for i in range(0, len(records), 100)]
with open(path, 'wb') as f:
    plistlib.dump({'groups': groups}, f)
