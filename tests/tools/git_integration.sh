#!/bin/sh
# corvane-plutil in git, set up as the documentation shows, in a scratch
# repository with real git: `git difftool` with `corvane-plutil -diff text`
# compares an XML and a binary list by value, and the textconv driver makes
# `git diff` of a binary list show its XML.
# Usage: git_integration.sh BIN_DIR (the folder holding corvane-plutil)
set -eu

bin=$(cd "$1" && pwd)
PATH="$bin:$PATH"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT INT TERM
# Nobody's own git settings take part.
HOME="$scratch/home"
XDG_CONFIG_HOME="$HOME/.config"
GIT_CONFIG_NOSYSTEM=1
GIT_PAGER=cat
export PATH HOME XDG_CONFIG_HOME GIT_CONFIG_NOSYSTEM GIT_PAGER
unset GIT_DIR GIT_WORK_TREE GIT_CONFIG_GLOBAL 2>/dev/null || true
mkdir -p "$HOME"

failures=0
fail() {
    echo "FAIL: $1" >&2
    failures=$((failures + 1))
}
# expect NAME EXPECTED ACTUAL
expect() {
    if [ "$2" != "$3" ]; then
        fail "$1"
        printf '  expected:\n%s\n  actual:\n%s\n' "$2" "$3" >&2
    fi
}
xml() {
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n%s\n</plist>\n' "$1"
}

git init -q "$scratch/repo"
cd "$scratch/repo"
git config user.name "Corvane Test"
git config user.email "test@example.invalid"

xml '<dict><key>version</key><integer>1</integer><key>name</key><string>Corvane</string></dict>' >Info.plist
xml '<dict><key>name</key><string>Corvane</string><key>sizes</key><array><integer>1</integer></array></dict>' \
    >"$scratch/settings.xml"
corvane-plutil -convert binary1 -o Settings.plist "$scratch/settings.xml"
git add Info.plist Settings.plist
git commit -q -m "first"

# The XML list's keys change order (a line diff's noise) and one value
# changes; the binary list gets a changed string, an element and a key.
xml '<dict><key>name</key><string>Corvane</string><key>version</key><integer>2</integer></dict>' >Info.plist
xml '<dict><key>name</key><string>Corvane 2</string><key>sizes</key><array><integer>1</integer><integer>2</integer></array><key>added</key><true/></dict>' \
    >"$scratch/settings.xml"
corvane-plutil -convert binary1 -o Settings.plist "$scratch/settings.xml"

# git difftool with corvane-plutil -diff text.
git config difftool.plist.cmd 'corvane-plutil -diff text "$LOCAL" "$REMOTE"'
expect "difftool on an XML list" "~ version: 1 -> 2" "$(git difftool --no-prompt --tool=plist -- Info.plist)"
expect "difftool on a binary list" '+ added: true
~ name: "Corvane" -> "Corvane 2"
+ sizes.1: 2' "$(git difftool --no-prompt --tool=plist -- Settings.plist)"
# diff's exit status reaches git where it is asked to heed it (git stops
# with a failure of its own).
status=0
git difftool --no-prompt --tool=plist --trust-exit-code -- Info.plist >/dev/null 2>&1 || status=$?
[ "$status" -ne 0 ] || fail "difftool --trust-exit-code on different lists succeeded"
git stash -q
status=0
out=$(git difftool --no-prompt --tool=plist --trust-exit-code -- Info.plist) || status=$?
expect "difftool on unchanged lists" "0:" "$status:$out"
git stash pop -q

# Without the driver a binary list is opaque to git diff; with it, its XML shows.
case "$(git diff -- Settings.plist)" in
*"Binary files"*) ;;
*) fail "a binary list without the textconv driver is not shown as binary" ;;
esac
git config diff.plist.textconv "corvane-plutil -convert xml1 -o -"
echo '*.plist diff=plist' >.gitattributes
shown=$(git diff -- Settings.plist)
case "$shown" in
*"Binary files"*) fail "the textconv driver is not used: $shown" ;;
esac
for line in '-	<string>Corvane</string>' '+	<string>Corvane 2</string>' '+		<integer>2</integer>' \
    '+	<key>added</key>'; do
    printf '%s\n' "$shown" | grep -qxF -- "$line" || fail "git diff with textconv lacks the line '$line': $shown"
done
# The XML list reads through the same driver, in the same form.
printf '%s\n' "$(git diff -- Info.plist)" | grep -qxF -- '+	<integer>2</integer>' ||
    fail "git diff of the XML list through textconv lacks its new value"

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "git integration: all passed"
