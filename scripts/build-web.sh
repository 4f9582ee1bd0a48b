#!/usr/bin/env bash
# Builds the web front end into web/dist: index.html, assets/index.js and
# assets/index.css, the three files the executable embeds.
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

for f in dist/index.html dist/assets/index.js dist/assets/index.css; do
  if [ ! -s "$f" ]; then
    echo "build-web: missing $f" >&2
    exit 1
  fi
done
extra="$(find dist -type f ! -path dist/index.html ! -path dist/assets/index.js ! -path dist/assets/index.css)"
if [ -n "$extra" ]; then
  echo "build-web: unexpected output files:" >&2
  echo "$extra" >&2
  exit 1
fi
