"""Python's plistlib as the oracle for XML property lists in other encodings.

    python3 xml_encoding_oracle.py DIR

Writes every document of DOCUMENTS in every encoding of ENCODINGS as
DIR/<document>.<encoding>.xml, and beside it a .expect file: what plistlib
reads from it (described as xml_oracle.py describes values), or "error:LINE"
with the line of plistlib's error.
"""
import os
import plistlib
import sys
import xml.parsers.expat

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xml_oracle import describe  # noqa: E402

# name: (XML after the declaration, Python's name of the encoding, byte-order
# mark, the name the declaration gives or None for no declaration)
ENCODINGS = {
    'utf8': ('utf-8', b'', 'UTF-8'),
    'utf8-mark': ('utf-8', b'\xef\xbb\xbf', 'UTF-8'),
    'utf16le-mark': ('utf-16-le', b'\xff\xfe', 'UTF-16'),
    'utf16be-mark': ('utf-16-be', b'\xfe\xff', 'UTF-16'),
    'utf16le-mark-undeclared': ('utf-16-le', b'\xff\xfe', None),
    'utf16be-mark-be-declared': ('utf-16-be', b'\xfe\xff', 'UTF-16BE'),
    'utf16le-unmarked': ('utf-16-le', b'', 'UTF-16'),
    'utf16be-unmarked': ('utf-16-be', b'', 'utf-16'),
    'latin1': ('latin-1', b'', 'ISO-8859-1'),
    'latin1-alias': ('latin-1', b'', 'latin1'),
    'ascii': ('ascii', b'', 'US-ASCII'),
    # Declarations the bytes contradict.
    'utf16le-declared-utf8': ('utf-16-le', b'\xff\xfe', 'UTF-8'),
    'utf16le-declared-be': ('utf-16-le', b'\xff\xfe', 'UTF-16BE'),
    'utf8-declared-utf16': ('utf-8', b'', 'UTF-16'),
}

DOCUMENTS = {
    'every-kind': '''<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
\t<key>caf\u00e9</key><string>cr\u00e8me br\u00fbl\u00e9e &amp; \u00ff</string>
\t<key>n</key><integer>-42</integer>
\t<key>r</key><real>2.5</real>
\t<key>d</key><data>AAEC/w==</data>
\t<key>t</key><date>2001-01-01T00:00:00Z</date>
\t<key>list</key><array><true/><false/><string>&#x20AC;</string></array>
</dict>
</plist>
''',
    'mismatched-tag': '''<plist version="1.0">
<array>
\t<string>\u00e9</string>
\t<string>x</integer>
</array>
</plist>
''',
    'unclosed-at-the-end': '''<plist version="1.0">
<dict>
\t<key>\u00e9</key>
\t<string>x</string>
</dict>''',
}


def encoded(document, encoding, mark, declared):
    declaration = '<?xml version="1.0"%s?>\n' % (' encoding="%s"' % declared if declared else '')
    # US-ASCII cannot hold the accents: character references stand in.
    return mark + (declaration + document).encode(encoding, errors='xmlcharrefreplace')


def write_case(base, data):
    """base.xml holds the bytes, base.expect what plistlib makes of them."""
    try:
        expect = describe(plistlib.loads(data, fmt=plistlib.FMT_XML))
    except xml.parsers.expat.ExpatError as e:
        expect = 'error:%d' % e.lineno
    with open(base + '.xml', 'wb') as f:
        f.write(data)
    with open(base + '.expect', 'w') as f:
        f.write(expect)


def main():
    folder = sys.argv[1]
    for document_name, document in DOCUMENTS.items():
        for encoding_name, (encoding, mark, declared) in ENCODINGS.items():
            write_case('%s/%s.%s' % (folder, document_name, encoding_name),
                       encoded(document, encoding, mark, declared))
    # US-ASCII declared, a Latin-1 byte on line 3.
    write_case(folder + '/latin1-byte-in-ascii-on-line-3',
               '<?xml version="1.0" encoding="US-ASCII"?>\n<plist>\n<string>\u00e9</string>\n</plist>'.encode('latin-1'))


main()
