#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the window need; with the arguments
# "package", "lint", "clang", "fuzz", "spreadsheet", "bench" and "windows", also what
# `make package`, `make lint`, `make test-clang`, `make fuzz`, `make test-spreadsheet`,
# `make bench` and `make windows` need.
# Quiet and quick when everything is already there.
set -euo pipefail

packages=(
  g++ make cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev libicu-dev
  qt6-base-dev qt6-qpa-plugins libqt6test6 libgl-dev
  # The accessibility tests switch Qt's accessibility on, which only its private API can.
  qt6-base-private-dev
  fonts-liberation fonts-dejavu-core poppler-utils
  # The fonts the package recommends for the scripts of records, and qpdf to check them.
  fonts-noto-core fonts-noto-cjk qpdf
  # Checks of the installed files: icons, menu entry, metadata, manual pages.
  qt6-svg-dev desktop-file-utils appstream man-db
)
for group in "$@"; do
  case $group in
    package) packages+=(dpkg-dev file) ;; # dpkg-shlibdeps; CPack finds binaries with file
    lint) packages+=(lintian) ;;
    clang) packages+=(clang-14) ;;
    fuzz) packages+=(clang-14 libclang-rt-14-dev) ;;
    spreadsheet) packages+=(libreoffice-calc-nogui python3) ;; # the round trip of a batch
    bench) packages+=(xvfb) ;; # the window's start on an X server
    windows) # the cross build for Windows and its tests under wine
      packages+=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64 wine nsis
                 ninja-build dpkg-dev xz-utils googletest qt6-base-dev-tools python3
                 # the installer's icon and zip; reading its Start-menu shortcut
                 icoutils zip liblnk-utils) ;;
    *) echo "install-deps.sh: unknown group '$group' (package, lint, clang, fuzz, spreadsheet, bench, windows)" >&2; exit 2 ;;
  esac
done
if [ "${KESTREL_WITH_X:-0}" = 1 ]; then
  packages+=(xvfb xauth xdotool x11-apps imagemagick)
fi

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
  "${cmd[@]}"
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  sudo -n apt-get update -qq
  sudo -n env DEBIAN_FRONTEND=noninteractive "${cmd[@]}"
else
  echo "Some packages are missing. Install them with:" >&2
  echo "  sudo apt-get update && sudo ${cmd[*]}" >&2
  exit 1
fi
