#!/usr/bin/env bash
# Installs what the build and the tests need and the machine lacks, from
# Debian's packages. Runs as root (apt-get); a no-op when all is present.
# Extra package names on the command line are installed too.
set -euo pipefail

packages=(cmake make g++ clang libclang-rt-dev python3 pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          libcli11-dev nlohmann-json3-dev
          # the tool's man page, made from its help
          help2man
          # the Python package: its install, and the Dask cluster it runs on
          python3-venv python3-pip python3-setuptools python3-wheel python3-dask python3-distributed
          # the tool's file test: how its temporary files are opened
          strace
          # the encoding guess's measure: the two guessers it is held against
          uchardet nkf
          "$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
