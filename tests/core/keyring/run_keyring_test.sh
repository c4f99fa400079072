#!/usr/bin/env bash
# The credential store for real (ctest label "keyring").
#
#   run_keyring_test.sh <path of keyring_check>
#
# Everything runs in a fresh temporary HOME with its own XDG folders, so the user's real
# keyring is never touched:
#   1. no session bus at all: the passwords stay in memory, nothing in clear text;
#   2. a private D-Bus session (dbus-run-session) with a gnome-keyring-daemon that this
#      script starts and unlocks with a test password: SettingsManager stores both online
#      passwords through QtKeychain, a second process reads them back, an older file's
#      password moves into the store, and secret-tool sees the entries;
#   3. a private session whose daemon has no unlocked keyring: the write is refused and
#      the passwords stay in memory.
# Afterwards no file below the temporary folder may hold a test secret in clear text.
# The daemons are killed at the end. No line shows a secret.
set -uo pipefail

SERVICE="Korvane-keyring-test"
KEYRING_PASSWORD="korvane-keyring-test-unlock"  # non-empty: an empty one makes the daemon prompt

fail() {
    echo "keyring test FAILED: $*" >&2
    exit 1
}

# ---------------------------------------------------------------- inside a private session
# Invoked by dbus-run-session as: run_keyring_test.sh --inside <mode> <check> <folder>
if [ "${1:-}" = "--inside" ]; then
    mode="$2"
    check="$3"
    dir="$4"
    daemon_pid=""
    stop_daemon() {
        if [ -n "$daemon_pid" ] && kill -0 "$daemon_pid" 2>/dev/null; then
            kill "$daemon_pid" 2>/dev/null
            for _ in $(seq 1 50); do
                kill -0 "$daemon_pid" 2>/dev/null || break
                sleep 0.1
            done
            kill -9 "$daemon_pid" 2>/dev/null
            wait "$daemon_pid" 2>/dev/null
        fi
        daemon_pid=""
    }
    trap stop_daemon EXIT

    log="$dir/gnome-keyring-$mode.log"
    if [ "$mode" = "unlocked" ]; then
        # --unlock reads the login keyring's password from standard input and creates the
        # keyring when it does not exist yet.
        printf '%s' "$KEYRING_PASSWORD" |
            gnome-keyring-daemon --foreground --unlock --components=secrets >"$log" 2>&1 &
    else
        gnome-keyring-daemon --foreground --components=secrets </dev/null >"$log" 2>&1 &
    fi
    daemon_pid=$!

    # Wait until the daemon owns the Secret Service name; before that, a client would
    # start a second daemon by D-Bus activation.
    up=""
    for _ in $(seq 1 100); do
        if ! kill -0 "$daemon_pid" 2>/dev/null; then
            cat "$log" >&2
            fail "gnome-keyring-daemon ($mode) exited at start (its log is above)"
        fi
        if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
            grep -q "boolean true"; then
            up=1
            break
        fi
        sleep 0.1
    done
    if [ -z "$up" ]; then
        cat "$log" >&2
        fail "gnome-keyring-daemon ($mode) did not take org.freedesktop.secrets on the private bus within 10 s"
    fi

    if [ "$mode" = "unlocked" ]; then
        settings="$dir/unlocked/app_settings.json"
        mkdir -p "$dir/unlocked"
        for phase in store check migrate; do
            echo "--- phase $phase (Secret Service unlocked)"
            "$check" "$phase" "$settings" || fail "phase '$phase' against the unlocked keyring (see the lines above)"
        done
        # The entries are real Secret Service items (QtKeychain's schema: server = service,
        # user = key). Compared here, never printed.
        got="$(secret-tool lookup server "$SERVICE" user online_password 2>/dev/null)" ||
            fail "secret-tool finds no Secret Service item for online_password"
        # The migrate phase stored the older file's password last.
        [ "$got" = "kv-legacy-$KORVANE_KEYRING_TEST_SECRET" ] ||
            fail "the Secret Service item of online_password does not hold the expected secret"
        if secret-tool lookup server "$SERVICE" user online_server_password >/dev/null 2>&1; then
            fail "the cleared online_server_password still has a Secret Service item"
        fi
        echo "ok: secret-tool sees the stored item and not the cleared one"
    else
        mkdir -p "$dir/locked"
        echo "--- phase nostore (keyring not unlocked)"
        env -u DISPLAY -u WAYLAND_DISPLAY "$check" nostore "$dir/locked/app_settings.json" ||
            fail "phase 'nostore' with a keyring that is not unlocked (see the lines above)"
    fi
    exit 0
fi

# ---------------------------------------------------------------- outside
check="${1:-}"
[ -n "$check" ] && [ -x "$check" ] || fail "usage: run_keyring_test.sh <path of keyring_check> (got '${check}')"
for tool in dbus-run-session dbus-send gnome-keyring-daemon secret-tool; do
    command -v "$tool" >/dev/null 2>&1 ||
        fail "'$tool' is not installed (packages dbus, dbus-x11, gnome-keyring, libsecret-tools; run scripts/setup)"
done

tmp="$(mktemp -d "${TMPDIR:-/tmp}/korvane-keyring.XXXXXX")" || fail "cannot create a temporary folder"
cleanup() { rm -rf "$tmp"; }
trap cleanup EXIT

# A fresh, private environment: nothing of the user's desktop session leaks in.
fresh_home() {
    local home="$1"
    mkdir -p "$home/.local/share" "$home/.config" "$home/.cache" "$home/run"
    chmod 700 "$home/run"
    export HOME="$home"
    export XDG_DATA_HOME="$home/.local/share"
    export XDG_CONFIG_HOME="$home/.config"
    export XDG_CACHE_HOME="$home/.cache"
    export XDG_RUNTIME_DIR="$home/run"
}
unset DBUS_SESSION_BUS_ADDRESS GNOME_KEYRING_CONTROL GNOME_KEYRING_PID XDG_CURRENT_DESKTOP \
      XDG_SESSION_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION KDE_SESSION_VERSION GNOME_DESKTOP_SESSION_ID
export QT_QPA_PLATFORM=offscreen
KORVANE_KEYRING_TEST_SECRET="$(od -An -tx1 -N8 /dev/urandom | tr -d ' \n')"
[ -n "$KORVANE_KEYRING_TEST_SECRET" ] || fail "cannot make a random test secret"
export KORVANE_KEYRING_TEST_SECRET

script="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"

# 1. No session bus at all.
fresh_home "$tmp/nobus"
mkdir -p "$tmp/nobus/settings"
echo "--- phase nostore (no session bus)"
DBUS_SESSION_BUS_ADDRESS="unix:path=$tmp/nobus/no-such-bus" \
    timeout 60 "$check" nostore "$tmp/nobus/settings/app_settings.json" ||
    fail "phase 'nostore' without a session bus (see the lines above)"

# 2. An unlocked keyring in a private session.
fresh_home "$tmp/unlocked"
timeout 90 dbus-run-session -- bash "$script" --inside unlocked "$check" "$tmp/unlocked" ||
    fail "the unlocked-keyring part did not pass"

# 3. A keyring that is not unlocked, in another private session.
fresh_home "$tmp/locked"
timeout 60 dbus-run-session -- bash "$script" --inside locked "$check" "$tmp/locked" ||
    fail "the locked-keyring part did not pass"

# Nothing below the test folders holds a secret in clear text (the keyrings are encrypted).
leaks="$(grep -rlF -- "$KORVANE_KEYRING_TEST_SECRET" "$tmp" 2>/dev/null)"
[ -z "$leaks" ] || fail "a test secret appears in clear text in: $leaks"
echo "ok: no file holds a test secret in clear text"
echo "keyring test passed"
