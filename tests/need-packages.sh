#!/usr/bin/env bash
# Installs the Debian packages named as arguments that are not installed yet.
# Usage: tests/need-packages.sh PACKAGE...
set -euo pipefail
missing=()
for package in "$@"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
if [ ! -f /tmp/.mean-apt-updated ]; then
  apt-get update -q </dev/null
  touch /tmp/.mean-apt-updated
fi
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
