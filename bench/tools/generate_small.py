"""Writes COUNT XML property lists of about 2 KB each into FOLDER: the kind of
small settings file a conversion run meets most.

usage: generate_small.py FOLDER COUNT
"""
import datetime
import os
import plistlib
import random
import sys

folder, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(7)
for i in range(count):
    value = {
        'CFBundleIdentifier': 'com.example.app%d' % i,
        'CFBundleName': 'Beispiel-App Nr. %d — Größe' % i,
        'CFBundleVersion': '%d.%d.%d' % (rng.randint(1, 9), rng.randint(0, 99), rng.randint(0, 999)),
        'LSMinimumSystemVersion': '10.12',
        'Created': datetime.datetime(2020, 1, 1) + datetime.timedelta(seconds=rng.randint(0, 10**8)),
        'Enabled': rng.random() < 0.5,
        'Ratio': rng.random(),
        'Recent': [{'path': '/Users/someone/Documents/report %d.txt' % j, 'count': rng.randint(0, 10**6)}
                   for j in range(8)],
        'Token': bytes(rng.randrange(256) for _ in range(48)),
    }
    with open(os.path.join(folder, 'file %04d.plist' % i), 'wb') as f:
        plistlib.dump(value, f)
