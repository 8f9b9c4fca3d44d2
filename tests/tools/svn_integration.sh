#!/bin/sh
# corvane-plutil as the diff command of another version-control tool, set up
# as the documentation shows: Subversion's `svn diff --force --diff-cmd
# corvane-plutil -x '-diff text'` (--force: binary lists too) runs it with
# diff(1)'s labels (-L) before the two files, and the comparison is by value,
# for XML and binary lists alike.
# Usage: svn_integration.sh BIN_DIR (the folder holding corvane-plutil)
# Exits 77 (skipped) where Subversion is not installed.
set -eu

command -v svn >/dev/null 2>&1 && command -v svnadmin >/dev/null 2>&1 || { echo "svn missing: skipped"; exit 77; }
bin=$(cd "$1" && pwd)
PATH="$bin:$PATH"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT INT TERM
# Nobody's own Subversion settings take part.
HOME="$scratch/home"
export PATH HOME
mkdir -p "$HOME"
config="--config-dir $scratch/svn-config"

failures=0
fail() {
    echo "FAIL: $1" >&2
    failures=$((failures + 1))
}
expect() {
    if [ "$2" != "$3" ]; then
        fail "$1"
        printf '  expected:\n%s\n  actual:\n%s\n' "$2" "$3" >&2
    fi
}
xml() {
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n%s\n</plist>\n' "$1"
}

svnadmin create "$scratch/repo"
# shellcheck disable=SC2086
svn $config checkout -q "file://$scratch/repo" "$scratch/wc"
cd "$scratch/wc"
xml '<dict><key>name</key><string>Corvane</string><key>list</key><array><integer>1</integer><integer>2</integer></array></dict>' > Info.plist
xml '<dict><key>a</key><integer>1</integer></dict>' > Packed.plist
corvane-plutil -convert binary1 Packed.plist
# shellcheck disable=SC2086
svn $config add -q Info.plist Packed.plist
# shellcheck disable=SC2086
svn $config commit -q -m "first"

# Keys reordered and re-indented, one element inserted: one difference.
xml '<dict><key>list</key><array><integer>1</integer><integer>9</integer><integer>2</integer></array>
<key>name</key><string>Corvane</string></dict>' > Info.plist
xml '<dict><key>a</key><integer>2</integer></dict>' > Packed.plist
corvane-plutil -convert binary1 Packed.plist

# shellcheck disable=SC2086
report=$(svn $config diff --force --diff-cmd corvane-plutil -x '-diff text' Info.plist Packed.plist | grep -v '^Index: \|^====')
expect "svn diff through corvane-plutil" "+ list.1: 9
~ a: 1 -> 2" "$report"

# The unchanged list reports nothing.
# shellcheck disable=SC2086
svn $config revert -q Info.plist
# shellcheck disable=SC2086
report=$(svn $config diff --force --diff-cmd corvane-plutil -x '-diff text' Info.plist | grep -v '^Index: \|^====' || true)
expect "an unchanged list" "" "$report"

if [ "$failures" -ne 0 ]; then
    echo "$failures failed" >&2
    exit 1
fi
echo "svn integration: all checks passed"
