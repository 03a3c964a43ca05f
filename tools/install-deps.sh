#!/usr/bin/env bash
# Installs the Debian packages that building and testing TAVRIN needs, only those that are missing.
set -euo pipefail
packages=(g++ make cmake libgtest-dev libgmock-dev libbenchmark-dev tmux faketime clang
          clang-format libclang-rt-14-dev python3 calendar mandoc groff-base man-db dpkg-dev file
          locales procps git build-essential debhelper devscripts lintian python3-pyte
          python3-hypothesis clang-tidy)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
  "${missing[@]}" </dev/null
