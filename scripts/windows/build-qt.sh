#!/usr/bin/env bash
# Cross-builds Qt's qtbase from Debian's source into the prefix, with Debian's own moc, rcc and
# uic as the host tools. Usage: build-qt.sh <qtbase source> <build folder> <prefix>
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=config.sh
. "$(dirname "$0")/config.sh"

src=$1 build=$2 prefix=$3
rm -rf "$build"
"${nice[@]}" cmake -S "$src" -B "$build" -G Ninja -Wno-dev \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain_file" -DKESTREL_WINDOWS_PREFIX="$prefix" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DQT_QMAKE_TARGET_MKSPEC=win32-g++ "${qt_options[@]}"
"${nice[@]}" cmake --build "$build" -j"$deps_jobs"
cmake --install "$build"
