#!/bin/sh
# `git difftool` with `corvane --compare`, set up as the documentation shows:
# git waits while the compare window is open, whether the start opens the
# window itself (the first Corvane) or hands it to a running Corvane over
# D-Bus. Nothing can click in the window from here, so Corvane is ended over
# D-Bus (ActivateAction quit), which closes the window with it.
# Run under its own session bus: dbus-run-session -- sh git_difftool_corvane.sh BIN_DIR
set -eu

bin=$(cd "$1" && pwd)
PATH="$bin:$PATH"
scratch=$(mktemp -d)
pids=""
cleanup() {
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$scratch"
}
trap cleanup EXIT INT TERM
HOME="$scratch/home"
XDG_CONFIG_HOME="$HOME/.config"
XDG_RUNTIME_DIR="$scratch/runtime"
GIT_CONFIG_NOSYSTEM=1
QT_QPA_PLATFORM=offscreen
export PATH HOME XDG_CONFIG_HOME XDG_RUNTIME_DIR GIT_CONFIG_NOSYSTEM QT_QPA_PLATFORM
unset GIT_DIR GIT_WORK_TREE GIT_CONFIG_GLOBAL 2>/dev/null || true
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || { echo "needs a session bus: run under dbus-run-session" >&2; exit 1; }

failures=0
fail() {
    echo "FAIL: $1" >&2
    failures=$((failures + 1))
}
running() { kill -0 "$1" 2>/dev/null; }
corvane_on_bus() {
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner com.corvane.Corvane 2>/dev/null | grep -q true
}
wait_for_corvane() {
    i=0
    while ! corvane_on_bus; do
        i=$((i + 1))
        [ "$i" -lt 600 ] || return 1
        sleep 0.1
    done
}
quit_corvane() {
    gdbus call --session --dest com.corvane.Corvane --object-path /com/corvane/Corvane \
        --method org.freedesktop.Application.ActivateAction quit '@av []' '{}' >/dev/null
}
# wait_for PID SECONDS: true once the process has ended, within the time.
wait_for() {
    i=0
    while running "$1"; do
        i=$((i + 1))
        [ "$i" -lt $(($2 * 10)) ] || return 1
        sleep 0.1
    done
}

git init -q "$scratch/repo"
cd "$scratch/repo"
git config user.name "Corvane Test"
git config user.email "test@example.invalid"
printf '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict><key>version</key><integer>1</integer></dict></plist>\n' >Info.plist
git add Info.plist
git commit -q -m "first"
printf '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict><key>version</key><integer>2</integer></dict></plist>\n' >Info.plist
git config difftool.corvane.cmd 'corvane --compare "$LOCAL" "$REMOTE"'

# 1. No Corvane runs: the start becomes Corvane, shows the comparison, and git waits.
git difftool --no-prompt --tool=corvane -- Info.plist >"$scratch/first.out" 2>&1 &
difftool=$!
pids="$difftool"
if ! wait_for_corvane; then
    fail "corvane --compare did not start"
else
    sleep 1
    running "$difftool" || fail "git difftool returned while the compare window was open (first Corvane)"
    quit_corvane
    wait_for "$difftool" 30 || fail "git difftool did not return after Corvane ended"
fi
wait "$difftool" || fail "git difftool failed (first Corvane): $(cat "$scratch/first.out")"

# 2. Corvane runs: the start hands the comparison to it and waits for its window.
corvane >"$scratch/corvane.out" 2>&1 &
corvane=$!
pids="$corvane"
wait_for_corvane || fail "corvane did not start"
git difftool --no-prompt --tool=corvane -- Info.plist >"$scratch/second.out" 2>&1 &
difftool=$!
pids="$corvane $difftool"
sleep 2
running "$difftool" || fail "git difftool returned while the compare window was open (second start)"
running "$corvane" || fail "the running Corvane ended"
quit_corvane
wait_for "$difftool" 30 || fail "git difftool did not return after Corvane ended (second start)"
wait "$difftool" || fail "git difftool failed (second start): $(cat "$scratch/second.out")"
wait_for "$corvane" 30 || fail "Corvane did not end on quit"

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "git difftool with corvane --compare: all passed"
