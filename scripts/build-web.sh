#!/usr/bin/env bash
# Builds the web front end into web/dist: index.html, its entry script and one
# stylesheet (index-<hash>.js, style-<hash>.css), and the scripts the page
# fetches on demand (<name>-<hash>.js), all under assets/ with Vite's content
# hash in their names. The executable embeds whatever web/dist holds; the
# checks below keep it to these files.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root/web"

# Vite needs Node.js 20.19 or newer; Debian 12's own nodejs is 18.
if ! node -e 'const [a,b]=process.versions.node.split(".").map(Number); process.exit(a>20||(a===20&&b>=19)?0:1)'; then
  echo "build-web: Node.js 20.19 or newer is needed (found $(node --version))" >&2
  exit 1
fi

# Reinstall when the dependencies are missing or the lock file changed since.
if [ ! -d node_modules ] || [ package-lock.json -nt node_modules ]; then
  npm ci --no-audit --no-fund
  touch node_modules
fi

npm run build --silent

shopt -s nullglob
# The hash is the last eight characters before the extension.
entries=(dist/assets/index-????????.js)
sheets=(dist/assets/*-????????.css)
if [ ! -s dist/index.html ] || [ ${#entries[@]} -ne 1 ] || [ ${#sheets[@]} -ne 1 ]; then
  echo "build-web: expected dist/index.html, one entry script and one stylesheet with hashed names in dist/assets" >&2
  exit 1
fi
for f in "${entries[0]}" "${sheets[0]}"; do
  if [ ! -s "$f" ]; then
    echo "build-web: $f is empty" >&2
    exit 1
  fi
  if ! grep -qF "assets/$(basename "$f")" dist/index.html; then
    echo "build-web: dist/index.html does not load $f" >&2
    exit 1
  fi
done
extra="$(find dist -type f ! -path dist/index.html ! -path "${sheets[0]}" -regextype posix-extended \
  ! -regex 'dist/assets/[A-Za-z0-9_.-]+-[A-Za-z0-9_-]{8}\.js')"
if [ -n "$extra" ]; then
  echo "build-web: unexpected output files:" >&2
  echo "$extra" >&2
  exit 1
fi
echo "build-web: the first screen's script ${entries[0]} is $(stat -c %s "${entries[0]}") bytes"
