#!/usr/bin/env bash
# Cross-builds GoogleTest and GoogleMock (static) from the googletest package's sources into the
# prefix. Usage: build-gtest.sh <build folder> <prefix>
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=config.sh
. "$(dirname "$0")/config.sh"

build=$1 prefix=$2
rm -rf "$build"
"${nice[@]}" cmake -S /usr/src/googletest -B "$build" -G Ninja -Wno-dev \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain_file" -DKESTREL_WINDOWS_PREFIX="$prefix" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "${gtest_options[@]}" >/dev/null
"${nice[@]}" cmake --build "$build" -j"$deps_jobs" >/dev/null
cmake --install "$build" >/dev/null
