#!/usr/bin/env bash
# Cross-builds Kestrel for Windows against the cached dependencies and runs its tests under
# wine, in a fresh wine prefix; prints one line with the result. For the whole tree it then
# makes the installer and the zip in dist/ and checks the installed program under wine.
# The whole tree by default, the window's tests on Qt's offscreen platform; KESTREL_WINDOWS_LAYERS
# names some folders instead ("engine input"), KESTREL_WINDOWS_CMAKE_FLAGS adds CMake options.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=config.sh
. "$(dirname "$0")/config.sh"

"$windows_dir/install-tools.sh"
deps=$("$windows_dir/deps.sh")
build=${KESTREL_WINDOWS_BUILD:-$source_root/build-windows}
read -r -a layers <<<"${KESTREL_WINDOWS_LAYERS:-all}"
if [ "${layers[*]}" = all ]; then
  targets=(all) test_dirs=(.) window=ON
else
  targets=("${layers[@]/%//all}") test_dirs=("${layers[@]}") window=OFF
fi
read -r -a extra_flags <<<"${KESTREL_WINDOWS_CMAKE_FLAGS:-}"
jobs=${JOBS:-6}

# The mingw runtime's DLLs (libstdc++, libgcc, winpthread) and the dependencies' own.
runtime_dirs=("$deps/bin" "$deps/lib")
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
  runtime_dirs+=("$(dirname "$("$cxx" -print-file-name="$dll")")")
done
dll_path=$(printf '%s\n' "${runtime_dirs[@]}" | awk '!seen[$0]++' | paste -sd:)
wine_prefix=$build/wine-prefix
WINEPREFIX=$wine_prefix wineserver -k 2>/dev/null || true
rm -rf "$wine_prefix" "$wine_prefix.lock"

log=$build/log
mkdir -p "$log"
quietly() { # <log name> <command...>: the command's output only when it fails
  local name=$1
  shift
  if ! "$@" >"$log/$name.log" 2>&1; then
    tail -n 40 "$log/$name.log" >&2
    echo "build.sh: $name failed; its log is $log/$name.log" >&2
    return 1
  fi
}

# Made before the build, whose test discovery runs the programs under wine. Its server and services stay
# up until the end: a service the first test started would hold that test's output open, and
# ctest would wait for it.
quietly wine-prefix "$windows_dir/wine-run.sh" "$wine_prefix" "$dll_path"
export WINEPREFIX=$wine_prefix
trap 'wineserver -k 2>/dev/null || true' EXIT
wineserver -p
WINEDEBUG=-all wineboot >/dev/null 2>&1 </dev/null
# Qt's offscreen platform on Windows finds fonts only in QT_QPA_FONTDIR: the records' own,
# copied beside the build, for the pictures drawn in it too. wine-run.sh hands the QT_*
# variables on.
fonts=$build/fonts
mkdir -p "$fonts"
cp -u /usr/share/fonts/truetype/liberation/*.ttf "$fonts/"
export QT_QPA_FONTDIR="Z:${fonts//\//\\}" QT_FORCE_STDERR_LOGGING=1

quietly configure cmake -S "$source_root" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain_file" -DKESTREL_WINDOWS_PREFIX="$deps" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTREL_WINDOW=$window -DKESTREL_WERROR=ON \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$windows_dir/wine-run.sh;$wine_prefix;$dll_path" \
  "${extra_flags[@]}"
quietly build cmake --build "$build" -j"$jobs" --target "${targets[@]}"

# Each layer's tests run from its own build folder, which holds only the tests defined there.
# A test is tried a second time when it fails: a program started under a busy wine now and
# then dies before its first line, and a real failure fails both times.
failed=0 total=0 status=0
: >"$log/test.log"
for dir in "${test_dirs[@]}"; do
  if ! ctest --test-dir "$build/$dir" -j"$jobs" --output-on-failure --no-tests=error \
    --repeat until-pass:2 \
    >>"$log/test.log" 2>&1; then
    status=1
  fi
done
summary='s/^[0-9]*% tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\)$/\1 \2/p'
while read -r f t; do
  failed=$((failed + f)) total=$((total + t))
done < <(sed -n "$summary" "$log/test.log")
if [ $status -ne 0 ]; then
  grep -E '^\s+[0-9]+ - .*\((Failed|Timeout|Not Run|SEGFAULT|Exception)' "$log/test.log" >&2 || true
fi
# ctest counts a skipped test among those that did not fail; its list of them names each.
skipped=$(grep -cE '^\s+[0-9]+ - .*\(Skipped\)$' "$log/test.log" || true)
echo "Windows tests under wine: $((total - failed - skipped)) of $total passed," \
  "$skipped skipped (log: $log/test.log)"

# The whole tree built: the installer and the zip, and the installed program under wine.
if [ "${layers[*]}" = all ]; then
  if quietly package "$windows_dir/package.sh" "$build" "$deps"; then
    setup=$(sed -n 1p "$log/package.log")
    if quietly installed "$windows_dir/installed-test.sh" "$build" "$setup"; then
      echo "Windows installer: ${setup#"$source_root"/} ($(du -m "$setup" | cut -f1) MB) and its zip; installed under wine, its checks passed"
    else
      status=1
    fi
  else
    status=1
  fi
fi
exit $status
