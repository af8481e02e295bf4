#!/usr/bin/env bash
# Installs the Debian 12 packages the Windows cross-build and its tests under wine need.
# Quiet and quick when everything is already there.
set -euo pipefail

packages=(
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64 wine nsis
  cmake ninja-build make dpkg-dev xz-utils googletest
  # Qt's host tools (moc, rcc, uic) and its CMake files, which the cross build reuses.
  qt6-base-dev qt6-base-dev-tools
  # ICU's data build.
  python3
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
cmd=(apt-get install -y --no-install-recommends "${missing[@]}")
export DEBIAN_FRONTEND=noninteractive
if [ "$(id -u)" -eq 0 ]; then
  apt-get update -qq
  "${cmd[@]}" >/dev/null
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  sudo -n apt-get update -qq
  sudo -n env DEBIAN_FRONTEND=noninteractive "${cmd[@]}" >/dev/null
else
  echo "Some packages are missing. Install them with:" >&2
  echo "  sudo apt-get update && sudo ${cmd[*]}" >&2
  exit 1
fi
