#!/bin/sh
# Runs a test binary with an unlocked keyring daemon on the current (private)
# session bus, in a throw-away home folder.
set -eu
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export HOME="$root/home" XDG_RUNTIME_DIR="$root/run" XDG_CONFIG_HOME="$root/home/.config"
export XDG_DATA_HOME="$root/home/.local/share"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# Creates and unlocks the "login" keyring with a throw-away password.
printf '%s' throwaway | gnome-keyring-daemon --unlock --components=secrets >/dev/null
KV_TEST_SECRET_SERVICE=1 "$@"
