"""Python's plistlib as an outside oracle for the XML codec.

    python3 xml_oracle.py DIR COUNT

For i in 1..COUNT: writes DIR/python-i.xml (a generated value dumped by
plistlib) and DIR/python-i.desc (its canonical description), then loads
DIR/ours-i.xml (written by our writer) and writes DIR/ours-i.desc. The
description matches describe(value, uidsAsDictionaries = true) in
XmlTestSupport.h: reals and dates by their bits, strings and data as hex,
dictionaries sorted by hex key.
"""
import datetime
import math
import plistlib
import random
import struct
import sys

REFERENCE = datetime.datetime(2001, 1, 1)


def bits(x):
    return struct.pack('>d', x).hex()


def describe(v):
    if isinstance(v, bool):
        return 't' if v else 'f'
    if isinstance(v, int):
        return 'i:%d' % v
    if isinstance(v, float):
        return 'r:' + bits(v)
    if isinstance(v, str):
        return 's:' + v.encode('utf-8').hex()
    if isinstance(v, bytes):
        return 'x:' + v.hex()
    if isinstance(v, datetime.datetime):
        return 'D:' + bits((v - REFERENCE).total_seconds())
    if isinstance(v, list):
        return '[' + ','.join(describe(x) for x in v) + ']'
    if isinstance(v, dict):
        items = sorted((k.encode('utf-8').hex(), describe(x)) for k, x in v.items())
        return '{' + ','.join(k + '=' + d for k, d in items) + '}'
    raise TypeError(type(v))


SPECIAL = '<>&"\';]\n\t \u00e9\u20ac\ufeff\ufffd\ue000\uff5e\U00010000\U0001F600\U0010FFFF'


def text(r):
    out = []
    for _ in range(r.randrange(10)):
        c = r.randrange(4)
        if c == 0:
            out.append(r.choice(SPECIAL))
        elif c == 1:
            out.append(chr(r.randrange(0xA0, 0xD800)))
        else:
            out.append(chr(r.randrange(0x30, 0x7B)))
    return ''.join(out)


def scalar(r):
    c = r.randrange(8)
    if c == 0:
        return text(r)
    if c == 1:
        return r.choice([0, -1, 2**63 - 1, -2**63, 2**64 - 1, r.randrange(-2**63, 2**64)])
    if c == 2:
        x = struct.unpack('>d', struct.pack('>Q', r.getrandbits(64)))[0]
        return r.choice([0.1, -0.0, 1e300, 5e-324, math.inf, -math.inf, math.nan, 0.5 if math.isnan(x) else x])
    if c == 3:
        return r.random() < 0.5
    if c == 4:
        return REFERENCE + datetime.timedelta(seconds=r.randrange(-63113904000, 252423993600))
    if c == 5:
        return r.randbytes(r.randrange(100))
    return text(r)


def value(r, depth):
    if depth == 0 or r.random() < 0.5:
        return scalar(r)
    if r.random() < 0.5:
        return [value(r, depth - 1) for _ in range(r.randrange(6))]
    return {text(r): value(r, depth - 1) for _ in range(r.randrange(6))}


def main():
    folder, count = sys.argv[1], int(sys.argv[2])
    for i in range(1, count + 1):
        r = random.Random(i)
        v = {'root': value(r, 6), 'more': [value(r, 4) for _ in range(5)]}
        with open('%s/python-%d.xml' % (folder, i), 'wb') as f:
            plistlib.dump(v, f, fmt=plistlib.FMT_XML)
        with open('%s/python-%d.desc' % (folder, i), 'w') as f:
            f.write(describe(v))
        with open('%s/ours-%d.xml' % (folder, i), 'rb') as f:
            ours = plistlib.load(f)
        with open('%s/ours-%d.desc' % (folder, i), 'w') as f:
            f.write(describe(ours))


if __name__ == '__main__':
    main()
