#!/usr/bin/env bash
# Preview only: serves a copy of web/dist with a fake desktop bridge and takes
# a headless Chromium screenshot.
#   preview/screenshot.sh OUT.png [ROUTE] [QUERY] [THEME]
#   e.g. preview/screenshot.sh /tmp/tasks-zh-dark.png /tasks "lang=zh-CN" dark
set -euo pipefail
out="$1"; route="${2:-/tasks}"; query="${3:-}"; theme="${4:-light}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
dist="$here/../dist"
tmp="$(mktemp -d)"
trap 'kill "${server:-0}" 2>/dev/null || true; rm -rf "$tmp"' EXIT
cp -r "$dist"/. "$tmp/"
cp "$here/fake-bridge.js" "$tmp/fake-bridge.js"
# The stored colour mode, then the fake bridge, ahead of the app's script.
sed -i "s#<head>#<head><script>try{localStorage.setItem('kelvarion-theme','$theme')}catch(e){}</script><script src=\"./fake-bridge.js\"></script>#" "$tmp/index.html"
port=$((20000 + RANDOM % 20000))
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$tmp" >/dev/null 2>&1 &
server=$!
sleep 0.7
chromium --headless --no-sandbox --disable-gpu --no-first-run --disable-background-networking \
  --disable-component-update --disable-sync --user-data-dir="$tmp/profile" \
  --virtual-time-budget=3000 --screenshot="$out" --window-size=1100,720 \
  "http://127.0.0.1:$port/index.html?$query#$route" >/dev/null 2>&1
echo "$out"
