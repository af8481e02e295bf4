#!/usr/bin/env bash
# Builds the Qt, ICU and GoogleTest that Kestrel needs for Windows once, into a cache folder
# keyed on their versions and options, and prints that folder; a later run only prints it.
# With --cached, only says through its status whether they are built already.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=config.sh
. "$(dirname "$0")/config.sh"

key=$(cache_key)
prefix=$cache_root/$key
if [ "${1:-}" = --cached ]; then
  [ -e "$prefix/.complete" ]
  exit
fi
if [ -e "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

work=$cache_root/work-$key
mkdir -p "$work" "$prefix"
log=$work/log
# Quiet on success; the end of the step's log when it fails.
step() { # <name> <command...>
  local name=$1
  shift
  [ -e "$prefix/.done-$name" ] && return 0
  echo "Building the Windows dependencies: $name (log: $log/$name.log)" >&2
  mkdir -p "$log"
  if ! "$@" >"$log/$name.log" 2>&1; then
    tail -n 30 "$log/$name.log" >&2
    echo "deps.sh: $name failed; its log is $log/$name.log" >&2
    exit 1
  fi
  touch "$prefix/.done-$name"
}

step sources "$windows_dir/fetch-sources.sh" "$work"
step gtest "$windows_dir/build-gtest.sh" "$work/build-gtest" "$prefix"
step icu "$windows_dir/build-icu.sh" "$work/icu" "$work/build-icu" "$prefix"
step qt "$windows_dir/build-qt.sh" "$work/qtbase" "$work/build-qt" "$prefix"

rm -f "$prefix"/.done-*
touch "$prefix/.complete"
rm -rf "$work"
echo "$prefix"
