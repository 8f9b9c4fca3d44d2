#!/usr/bin/env python3
"""Checks that every translation in translations/ is complete for the sources.

Each .ts file is copied to a scratch folder and refreshed there with lupdate
from the same sources the update_translations target reads, keeping what is
gone (no -no-obsolete). Then every message must be translated: none
unfinished (a source string without a translation) and none vanished or
obsolete (a translation whose string left the sources, so the committed file
is stale). Each translation must also keep the source's placeholders (%1, %n),
its keyboard mnemonic (&), and give every plural form of its language.

usage: check_translations.py LUPDATE SOURCE_LIST TRANSLATIONS_DIR INCLUDE_DIR [EXTRA_SOURCE...]
"""
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

# Qt's plural rules: how many forms a numerus message has in each language.
PLURAL_FORMS = {'de': 2, 'en': 2, 'fr': 2}
PLACEHOLDER = re.compile(r'%(?:n|L?\d+)')


def mnemonics(text):
    return len(re.findall(r'&\S', text.replace('&&', '')))


def problems_in(ts_path, language):
    root = ET.parse(ts_path).getroot()
    for context in root.iter('context'):
        name = context.findtext('name')
        for message in context.iter('message'):
            source = message.findtext('source') or ''
            where = f'{name}: {source!r}'
            translation = message.find('translation')
            kind = translation.get('type') if translation is not None else 'unfinished'
            if kind in ('unfinished', 'vanished', 'obsolete'):
                yield f'{kind}: {where}'
                continue
            if message.get('numerus') == 'yes':
                forms = [form.text or '' for form in translation.iter('numerusform')]
                if len(forms) != PLURAL_FORMS.get(language, len(forms)):
                    yield f'{len(forms)} plural forms instead of {PLURAL_FORMS[language]}: {where}'
            else:
                forms = [translation.text or '']
            for form in forms:
                if not form.strip():
                    yield f'empty translation: {where}'
                elif set(PLACEHOLDER.findall(form)) != set(PLACEHOLDER.findall(source)):
                    yield f'placeholders differ in {form!r}: {where}'
                elif mnemonics(form) != mnemonics(source):
                    yield f'mnemonic lost or added in {form!r}: {where}'


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    lupdate, source_list, translations_dir, include_dir = sys.argv[1:5]
    extra_sources = sys.argv[5:]
    ts_files = sorted(pathlib.Path(translations_dir).glob('corvane_*.ts'))
    if not ts_files:
        sys.exit(f'no corvane_*.ts in {translations_dir}')
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        for ts in ts_files:
            language = ts.stem.split('_', 1)[1]
            copy = pathlib.Path(scratch) / ts.name
            shutil.copyfile(ts, copy)
            # English is the source language: its file holds the plural forms only.
            options = ['-pluralonly'] if language == 'en' else []
            run = subprocess.run([lupdate, '-silent', '-locations', 'none', *options, f'-I{include_dir}',
                                  f'@{source_list}', *extra_sources, '-ts', str(copy)],
                                 capture_output=True, text=True)
            if run.returncode != 0:
                sys.exit(f'lupdate failed on {ts.name}:\n{run.stdout}{run.stderr}')
            found = list(problems_in(copy, language))
            failures += [f'{ts.name}: {problem}' for problem in found]
            print(f'{ts.name}: {"complete" if not found else f"{len(found)} problem(s)"}')
    for failure in failures:
        print(failure)
    if failures:
        print('Refresh with `cmake --build build --target update_translations`, then translate.')
    sys.exit(1 if failures else 0)


if __name__ == '__main__':
    main()
