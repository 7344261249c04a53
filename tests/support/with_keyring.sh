#!/bin/sh
# Runs a test inside a private D-Bus session with a GNOME Keyring of its own, unlocked, in a scratch
# home that is removed afterwards. Without dbus-run-session or gnome-keyring-daemon the test runs as it
# is and skips its keyring cases.
set -u
if ! command -v dbus-run-session >/dev/null 2>&1 || ! command -v gnome-keyring-daemon >/dev/null 2>&1; then
    echo "with_keyring: dbus-run-session or gnome-keyring-daemon missing; keyring cases skip" >&2
    exec "$@"
fi
scratch=$(mktemp -d)
mkdir -p "$scratch/data" "$scratch/run"
chmod 700 "$scratch/run"
HOME="$scratch" XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/run" QUORVEL_TEST_KEYRING=1 \
    dbus-run-session -- sh -c '
        printf "keyring-test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 1
        "$@"' sh "$@"
status=$?
rm -rf "$scratch"
exit "$status"
