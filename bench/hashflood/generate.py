#!/usr/bin/env python3
"""Generates the hash-flooding benchmark's input files.

    generate.py OUTDIR [COUNT]

For each kind of scalar, two files of COUNT (default 100,000) distinct
values: `crafted-KIND` holds values chosen so that the de-duplication tables'
former hash, which had no key, sent all of them to one bucket (the formula is
reproduced below); `random-KIND` holds random values of the same kind, count
and size. Every conversion should take about as long for both.

  xml-integers   <integer>s in an XML property list (binary writer's table)
  xml-reals      <real>s (the same table, by the double's bits; dates share it)
  xml-data       8-byte <data>s (the same table, by the bytes)
  xml-strings    16-character <string>s
  json-integers  integers in a JSON array (the JSON tape's interning table)
  json-strings   16-character strings in a JSON array
  csv-cells      one 16-character cell a row (the CSV binary writer's table)

The strings hold only characters 0x40..0x7F, so they need no quoting in CSV.
Deterministic: the same arguments give the same bytes.
"""
import base64
import json
import os
import random
import sys

MASK = (1 << 64) - 1
GOLDEN = 0x9E3779B97F4A7C15
M1, M2 = 0xFF51AFD7ED558CCD, 0xC4CEB9FE1A85EC53
M1_INV, M2_INV, GOLDEN_INV = (pow(m, -1, 1 << 64) for m in (M1, M2, GOLDEN))


def rotl(x, r):
    return ((x << r) | (x >> (64 - r))) & MASK


def mix(h):  # the former finaliser
    h ^= h >> 33
    h = (h * M1) & MASK
    h ^= h >> 33
    h = (h * M2) & MASK
    return h ^ (h >> 33)


def unmix(h):  # its inverse (a shift of 33 or more undoes itself)
    h ^= h >> 33
    h = (h * M2_INV) & MASK
    h ^= h >> 33
    h = (h * M1_INV) & MASK
    return h ^ (h >> 33)


def step(h, word):  # the former byte hash's step over eight bytes
    return rotl(((h ^ word) * GOLDEN) & MASK, 29)


def unstep(h):  # the value of (state ^ word) that gives state h
    return (rotl(h, 64 - 29) * GOLDEN_INV) & MASK


def old_hash_bytes(b):
    h = GOLDEN ^ len(b)
    for i in range(0, len(b) - len(b) % 8, 8):
        h = step(h, int.from_bytes(b[i:i + 8], "little"))
    return mix(h ^ int.from_bytes(b[len(b) - len(b) % 8:], "little"))


# The targets: the binary writers' table placed a value by the top bits of
# its hash, the JSON tape's table by the low bits.
def top_targets(rng):
    top = rng.getrandbits(29) << 35
    return (top | i for i in rng.sample(range(1 << 35), 4 * COUNT))


def low_targets(rng):
    low = rng.getrandbits(32)
    return ((i << 32) | low for i in rng.sample(range(1 << 32), 4 * COUNT))


def crafted_words(targets, tweak=0, keep=lambda bits: True):
    out = []
    for t in targets:
        bits = unmix(t) ^ tweak
        if keep(bits):
            out.append(bits)
            if len(out) == COUNT:
                return out
    raise SystemExit("not enough targets")


def crafted_data(targets):
    # One 8-byte block: hash = mix(step(GOLDEN ^ 8, word)).
    return [((unstep(unmix(t)) ^ GOLDEN ^ 8)).to_bytes(8, "little") for t in list(targets)[:COUNT]]


TEXT_BITS = 0xC0C0C0C0C0C0C0C0   # the top two bits of each byte ...
TEXT_FORM = 0x4040404040404040   # ... are 01 for a character in 0x40..0x7F


def text_word(rng):
    return int.from_bytes(bytes(rng.randrange(0x40, 0x80) for _ in range(8)), "little")


def crafted_strings(rng, targets):
    """16-byte strings: hash = mix(step(step(GOLDEN ^ 16, w1), w2)). The second
    word must be (unstep(unmix(target)) ^ state after w1) and textual; a first
    word and a target fit when the top two bits of each byte agree, so the two
    lists meet on those 16 bits."""
    size = int((COUNT * 65536) ** 0.5 * 1.15)
    firsts = {}
    for _ in range(size):
        w1 = text_word(rng)
        h1 = step(GOLDEN ^ 16, w1)
        firsts.setdefault((h1 & TEXT_BITS) ^ TEXT_FORM, []).append((w1, h1))
    out, seen = [], set()
    for t in targets:
        u = unstep(unmix(t))
        for w1, h1 in firsts.get(u & TEXT_BITS, ()):
            s = (w1.to_bytes(8, "little") + (u ^ h1).to_bytes(8, "little"))
            if s not in seen:
                seen.add(s)
                out.append(s)
        if len(out) >= COUNT:
            return [s.decode("ascii") for s in out[:COUNT]]
    raise SystemExit("not enough strings met")


def finite(bits):
    return (bits >> 52) & 0x7FF != 0x7FF


def as_signed(bits):
    return bits - (1 << 64) if bits >> 63 else bits


def as_real(bits):
    import struct
    return struct.unpack("<d", bits.to_bytes(8, "little"))[0]


def random_words(rng, keep=lambda bits: True):
    out = set()
    while len(out) < COUNT:
        bits = rng.getrandbits(64)
        if keep(bits):
            out.add(bits)
    return sorted(out, key=lambda _: rng.random())


def random_strings(rng):
    out = set()
    while len(out) < COUNT:
        out.add(bytes(rng.randrange(0x40, 0x80) for _ in range(16)).decode("ascii"))
    return list(out)


def xml_plist(elements):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n'
            '<plist version="1.0">\n<array>\n' + "".join(f"\t{e}\n" for e in elements) + "</array>\n</plist>\n")


def escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def write(path, text):
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(text)


def main():
    global COUNT
    outdir = sys.argv[1]
    COUNT = int(sys.argv[2]) if len(sys.argv) > 2 else 100_000
    os.makedirs(outdir, exist_ok=True)
    rng = random.Random(2026)

    # The JSON tape mixed the kind into the bits: integers were number 1.
    json_tweak = (2 * GOLDEN) & MASK
    kinds = {
        "xml-integers.plist": (crafted_words(top_targets(rng)), random_words(rng),
                               lambda v: xml_plist(f"<integer>{as_signed(b)}</integer>" for b in v)),
        "xml-reals.plist": (crafted_words(top_targets(rng), keep=finite), random_words(rng, finite),
                            lambda v: xml_plist(f"<real>{as_real(b)!r}</real>" for b in v)),
        "xml-data.plist": (crafted_data(top_targets(rng)), [rng.randbytes(8) for _ in range(COUNT)],
                           lambda v: xml_plist(f"<data>{base64.b64encode(b).decode()}</data>" for b in v)),
        "xml-strings.plist": (crafted_strings(rng, top_targets(rng)), random_strings(rng),
                              lambda v: xml_plist(f"<string>{escape(s)}</string>" for s in v)),
        "json-integers.json": (crafted_words(low_targets(rng), json_tweak), random_words(rng),
                               lambda v: json.dumps([as_signed(b) for b in v], indent=1)),
        "json-strings.json": (crafted_strings(rng, low_targets(rng)), random_strings(rng),
                              lambda v: json.dumps(v, indent=1)),
        "csv-cells.csv": (crafted_strings(rng, top_targets(rng)), random_strings(rng),
                          lambda v: "".join(s + "\n" for s in v)),
    }
    for name, (crafted, random_twin, render) in kinds.items():
        assert len(set(crafted)) == COUNT and len(set(random_twin)) == COUNT, name
        write(os.path.join(outdir, "crafted-" + name), render(crafted))
        write(os.path.join(outdir, "random-" + name), render(random_twin))
    # A check on the crafting itself: every crafted value of a kind has the
    # same top (or low) bits under the former hash.
    assert len({mix(b) >> 35 for b in kinds["xml-integers.plist"][0]}) == 1
    assert len({old_hash_bytes(s.encode()) >> 35 for s in kinds["xml-strings.plist"][0]}) == 1
    assert len({old_hash_bytes(s.encode()) & 0xFFFFFFFF for s in kinds["json-strings.json"][0]}) == 1


if __name__ == "__main__":
    main()
