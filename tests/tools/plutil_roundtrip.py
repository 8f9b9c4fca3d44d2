"""Round trips through corvane-plutil, with Python's plistlib and json as the
oracle: plistlib writes XML and binary files (json writes JSON files) of
generated values, corvane-plutil converts each into every format, and the
results must read back equal. JSON only where JSON can hold the value; where
it cannot, the conversion must fail with the documented message and write
nothing.

usage: plutil_roundtrip.py TOOL WORKDIR
"""
import base64
import datetime
import json
import math
import os
import plistlib
import random
import struct
import subprocess
import sys

INTEGERS = [-2**63, -2**63 + 1, -2**31 - 1, -2**31, -129, -128, -1, 0, 1, 127, 128, 255, 256,
            65535, 65536, 2**31 - 1, 2**31, 2**32 - 1, 2**32, 2**63 - 1, 2**63, 2**64 - 1]
# No 0.0 beside -0.0: plistlib's binary writer would merge the two (they are
# equal keys to its de-duplication), and the source would already differ.
REALS = [-0.0, 0.1, 1 / 3, -2.5, 1e308, -1e-308, 5e-324, 2.0**53, 123456789.125, math.inf, -math.inf]
STRINGS = ['', 'plain', 'Größe ✓', '日本語', '😀 emoji', 'a & b < c > d', 'tab\there', 'line\nbreak', ' space ']
KEYS = ['', 'key', 'Schlüssel', 'ключ', 'with.dot', 'CF$UID-like', '123']


def random_date(rng, fractions):
    seconds = rng.randint(-2 * 10**9, 2 * 10**9)
    micro = rng.choice([0, 500000, 123456, 1]) if fractions else 0
    return datetime.datetime(2001, 1, 1) + datetime.timedelta(seconds=seconds, microseconds=micro)


def scalar(rng, kinds):
    kind = rng.choice(kinds)
    if kind == 'int':
        return rng.choice(INTEGERS)
    if kind == 'real':
        return rng.choice(REALS)
    if kind == 'bool':
        return rng.choice([True, False])
    if kind == 'string':
        return rng.choice(STRINGS)
    if kind == 'date':
        return random_date(rng, fractions=True)
    if kind == 'data':
        return bytes(rng.randrange(256) for _ in range(rng.choice([0, 1, 3, 40])))
    if kind == 'uid':
        return plistlib.UID(rng.choice([0, 1, 255, 256, 2**32 - 1]))
    raise ValueError(kind)


def value(rng, depth, kinds):
    if depth > 0 and rng.random() < 0.45:
        if rng.random() < 0.5:
            return [value(rng, depth - 1, kinds) for _ in range(rng.randint(0, 4))]
        return {rng.choice(KEYS) + str(i) * rng.randint(0, 1): value(rng, depth - 1, kinds)
                for i in range(rng.randint(0, 4))}
    return scalar(rng, kinds)


def strict(a, b):
    """Equality that tells 1 from 1.0 and True, compares reals bit for bit and
    dates to the microsecond."""
    if type(a) is not type(b):
        return False
    if isinstance(a, float):
        return struct.pack('>d', a) == struct.pack('>d', b)
    if isinstance(a, list):
        return len(a) == len(b) and all(strict(x, y) for x, y in zip(a, b))
    if isinstance(a, dict):
        return a.keys() == b.keys() and all(strict(a[k], b[k]) for k in a)
    return a == b


def through_xml(v):
    """What an XML round trip may change: XML holds dates to the second, and a
    UID as the dictionary {"CF$UID": n}."""
    if isinstance(v, datetime.datetime):
        return v.replace(microsecond=0)
    if isinstance(v, plistlib.UID):
        return {'CF$UID': v.data}
    if isinstance(v, list):
        return [through_xml(x) for x in v]
    if isinstance(v, dict):
        return {k: through_xml(x) for k, x in v.items()}
    return v


def json_can_hold(v):
    if isinstance(v, (datetime.datetime, bytes, plistlib.UID)):
        return False
    if isinstance(v, float) and not math.isfinite(v):
        return False
    if isinstance(v, list):
        return all(json_can_hold(x) for x in v)
    if isinstance(v, dict):
        return all(json_can_hold(x) for x in v.values())
    return True


def holds_uid(v):
    if isinstance(v, plistlib.UID):
        return True
    if isinstance(v, list):
        return any(holds_uid(x) for x in v)
    if isinstance(v, dict):
        return any(holds_uid(x) for x in v.values())
    return False


def read_back(path, target):
    data = open(path, 'rb').read()
    if target == 'json':
        return json.loads(data)
    header = b'bplist00' if target == 'binary1' else b'<?xml'
    if not data.startswith(header):
        raise ValueError('not %s: %r' % (target, data[:20]))
    return plistlib.loads(data)


def main():
    tool, work = sys.argv[1], sys.argv[2]
    rng = random.Random(20240229)
    everything = ['int', 'real', 'bool', 'string', 'date', 'data', 'uid']
    json_kinds = ['int', 'bool', 'string']  # reals joined below, finite only
    cases = []
    for i in range(14):
        v = {'case': i, 'value': value(rng, 5, everything)}
        cases.append(('binary', v))
        # plistlib's XML writer knows no UIDs; XML gets the rest, to the second.
        xv = value(rng, 5, [k for k in everything if k != 'uid'])
        cases.append(('xml', through_xml({'case': i, 'value': xv})))
        jv = value(rng, 5, json_kinds) if i % 2 else {'reals': [r for r in REALS if math.isfinite(r)],
                                                      'ints': INTEGERS, 'strings': STRINGS}
        cases.append(('json', {'case': i, 'value': jv}))
    # Every boundary integer and real in both plist formats, whatever the draw.
    edges = {'ints': INTEGERS, 'reals': REALS, 'keys': {k: k for k in KEYS},
             'dates': [datetime.datetime(2001, 1, 1, 0, 0, 0, 500000), datetime.datetime(1900, 6, 1, 12, 0, 0, 1)],
             'data': [b'', b'\x00\xff' * 50], 'uids': [plistlib.UID(0), plistlib.UID(2**32 - 1)], 'deep': [[[[[[]]]]]]}
    cases.append(('binary', edges))
    cases.append(('xml', through_xml({k: v for k, v in edges.items() if k != 'uids'})))

    failures = []
    runs = 0
    for n, (source, v) in enumerate(cases):
        src = os.path.join(work, 'case %d.%s' % (n, source))
        with open(src, 'wb') as f:
            if source == 'json':
                f.write(json.dumps(v, ensure_ascii=False).encode())
            else:
                f.write(plistlib.dumps(v, fmt=plistlib.FMT_XML if source == 'xml' else plistlib.FMT_BINARY,
                                       sort_keys=False))
        for target, ext in (('xml1', 'xml'), ('binary1', 'bin'), ('json', 'json')):
            out = '%s to %s.%s' % (src, target, ext)
            proc = subprocess.run([tool, '-convert', target, '-o', out, src], capture_output=True)
            runs += 1
            label = '%s -> %s' % (os.path.basename(src), target)
            if target == 'json' and not json_can_hold(v):
                if proc.returncode == 0 or b'invalid object in plist for destination format' not in proc.stderr \
                        or os.path.exists(out):
                    failures.append('%s: expected the JSON refusal, got %d %r' % (label, proc.returncode, proc.stderr))
                continue
            if proc.returncode != 0:
                failures.append('%s: exit %d: %s' % (label, proc.returncode, proc.stderr.decode(errors='replace')))
                continue
            if target == 'xml1' and holds_uid(v):
                # plistlib cannot read what it cannot write: check through our own reader.
                back_path = out + '.bin'
                subprocess.run([tool, '-convert', 'binary1', '-o', back_path, out], check=True)
                got, expected = plistlib.loads(open(back_path, 'rb').read()), through_xml(v)
                # Read back as binary, CF$UID dictionaries are UIDs again.
                got = through_xml(got)
            else:
                try:
                    got = read_back(out, target)
                except Exception as e:
                    failures.append('%s: unreadable result: %s' % (label, e))
                    continue
                expected = through_xml(v) if target == 'xml1' else v
            if not strict(got, expected):
                failures.append('%s: read back differs:\n  wrote %r\n  read  %r' % (label, expected, got))
    print('%d conversions, %d failures' % (runs, len(failures)))
    for failure in failures:
        print(failure)
    sys.exit(1 if failures else 0)


if __name__ == '__main__':
    main()
