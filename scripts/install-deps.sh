#!/usr/bin/env bash
# Installs the Debian packages of scripts/debian-packages.txt that are missing.
# Safe to run again: it does nothing when everything is there.
set -euo pipefail
cd "$(dirname "$0")/.."

wanted=$(grep -v '^\s*#' scripts/debian-packages.txt | awk 'NF {print $1}')
missing=()
for pkg in $wanted; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
# Node.js may come from elsewhere on a developer machine; only ask Debian for
# it when there is no working node and npm at all.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=()
  for pkg in "${missing[@]}"; do
    [[ "$pkg" == nodejs || "$pkg" == npm ]] || filtered+=("$pkg")
  done
  missing=("${filtered[@]+"${filtered[@]}"}")
fi
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

# lighttpd is here for the tests, which start their own on a loopback port;
# the system's web server it comes with must neither start nor stay enabled.
# Debian asks /usr/sbin/policy-rc.d before a package starts a service: where
# there is none, one that refuses lighttpd alone stands for the install.
new_lighttpd=false
for pkg in "${missing[@]}"; do
  if [[ "$pkg" == lighttpd ]]; then new_lighttpd=true; fi
done
policy=/usr/sbin/policy-rc.d
if $new_lighttpd && [[ ! -e $policy ]]; then
  # shellcheck disable=SC2016  # the $1 is the policy script's own
  printf '#!/bin/sh\n# Placed by install-deps.sh for the length of one install.\n[ "$1" = lighttpd ] && exit 101\nexit 0\n' |
    $sudo tee "$policy" >/dev/null
  $sudo chmod 755 "$policy"
  trap '$sudo rm -f "$policy"' EXIT
fi

$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"

if $new_lighttpd; then
  if [[ -d /run/systemd/system ]]; then
    $sudo systemctl disable --now lighttpd.service >/dev/null 2>&1 || true
  else
    $sudo update-rc.d lighttpd disable >/dev/null 2>&1 || true
    $sudo invoke-rc.d lighttpd stop >/dev/null 2>&1 || true
  fi
fi
