#!/usr/bin/env bash
# Installs what the build and the tests need, and only what is missing: Debian packages
# with apt-get, the library files of static/ with npm ci. Safe to run again and again.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++ cmake ninja-build make libasio-dev libgtest-dev libbenchmark-dev clang libclang-rt-14-dev nodejs npm chromium)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# A node and npm that came with the machine serve as well as Debian's.
if command -v node >/dev/null && command -v npm >/dev/null; then
  missing=("${missing[@]/#nodejs}") && missing=("${missing[@]/#npm}")
fi
read -r -a missing <<<"${missing[*]}"
if ((${#missing[@]})); then
  sudo=$([ "$(id -u)" = 0 ] || echo sudo)
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

# npm ci only when the lock file changed since the library files were last installed.
if [ -f package-lock.json ] && ! cmp -s package-lock.json node_modules/.static-installed-lock; then
  npm ci --no-audit --no-fund
fi
