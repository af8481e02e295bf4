#!/usr/bin/env bash
# Runs a Windows program under wine, for the build's test discovery and for ctest: the DLL
# folders on WINEPATH, a prefix of the build's own (made on first use), no Mono or Gecko
# prompts, and the QT_* variables passed on.
# Usage: wine-run.sh <wine prefix> <DLL folders, ':'-separated> [<program> [arguments...]]
# Without a program, only makes the prefix.
set -euo pipefail

export WINEPREFIX=$1
dll_dirs=$2
shift 2
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

windows_path=
IFS=: read -r -a dirs <<<"$dll_dirs"
for dir in "${dirs[@]}"; do
  windows_path+="${windows_path:+;}Z:${dir//\//\\}"
done
export WINEPATH=$windows_path

# Wine hands a program no QT_* variable, but hands WINEQT_* on as QT_*.
for name in "${!QT_@}"; do
  export "WINE$name=${!name}"
done

# Tests run in parallel: the first one makes the prefix, the others wait for it.
if [ ! -e "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -e "$WINEPREFIX/system.reg" ]; then
      wineboot -i >/dev/null 2>&1
      wineserver -w
    fi
  ) 9>"$WINEPREFIX.lock"
fi
[ $# -eq 0 ] && exit 0
exec /usr/lib/wine/wine64 "$@"
