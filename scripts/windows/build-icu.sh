#!/usr/bin/env bash
# Cross-builds ICU from Debian's source into the prefix: first a build for this machine, whose
# tools the cross build runs to package the data. Usage: build-icu.sh <icu source> <build folder>
# <prefix>
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=config.sh
. "$(dirname "$0")/config.sh"

src=$(cd "$1/source" && pwd) build=$2 prefix=$3
rm -rf "$build"
mkdir -p "$build/host" "$build/cross"

cd "$build/host"
"${nice[@]}" "$src/configure" --disable-tests --disable-samples >/dev/null
"${nice[@]}" make -j"$deps_jobs" >/dev/null

cd "$build/cross"
"${nice[@]}" "$src/configure" --host="$target" --with-cross-build="$build/host" \
  --prefix="$prefix" "${icu_options[@]}" CC="$cc" CXX="$cxx" >/dev/null
"${nice[@]}" make -j"$deps_jobs" >/dev/null
make install >/dev/null
