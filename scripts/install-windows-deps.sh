#!/usr/bin/env bash
# Installs what the Windows build and its test under Wine need and the machine
# lacks: the 32-bit mingw cross compiler, Wine and its 32-bit half (which
# needs the i386 architecture). Runs as root; a no-op when all is present.
set -euo pipefail

packages=(g++-mingw-w64-i686 wine wine32:i386)

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
((${#missing[@]})) || exit 0

echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
# Quiet unless it fails: then the whole log.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
