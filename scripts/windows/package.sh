#!/usr/bin/env bash
# Stages the Windows build's install with every DLL and Qt plugin its programs load, then makes
# the NSIS installer and a zip of the same files in dist/.
# Usage: package.sh <build folder> <dependencies' prefix>
# Leaves <build>/stage/<app folder>, and prints the two files it made.
# shellcheck disable=SC2016 # $INSTDIR in the installer's lists is NSIS's
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=config.sh
. "$(dirname "$0")/config.sh"

build=$(cd "$1" && pwd) deps=$2
version=''
# shellcheck source=/dev/null
. "$build/packaging/windows/package.env"
stage_root=$build/stage
name=kestrel-$version
stage=$stage_root/$name
dist=$source_root/dist
rm -rf "$stage_root"
mkdir -p "$stage" "$dist" "$build/log"
cmake --install "$build" --prefix "$stage" >/dev/null

# Where the DLLs come from: the cross-built dependencies and the compiler's runtime. What none of
# them has must be Windows's own, which wine stands in for DLL by DLL.
dll_dirs=("$deps/bin" "$deps/lib")
for dll in libstdc++-6.dll libwinpthread-1.dll; do
  dll_dirs+=("$(dirname "$("$cxx" -print-file-name="$dll")")")
done
system_dlls=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows

# The Qt plugins the window and the record module load by name, at run time: the desktop and
# the offscreen platforms, the desktop's style, and JPEG for the images of PDF/A records.
plugins=(platforms/qwindows.dll platforms/qoffscreen.dll styles/qwindowsvistastyle.dll
  imageformats/qjpeg.dll)
# The libraries loaded by name at run time: ICU for the locale's conventions.
icu_major=$(sed -n 's/^#define U_ICU_VERSION_MAJOR_NUM \([0-9]*\)$/\1/p' \
  "$deps/include/unicode/uvernum.h")
run_time_dlls=("icuuc$icu_major.dll")

imports() { # <PE file>: the DLLs it imports, one per line
  x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p'
}
find_dll() { # <name>: its path in one of the dependencies' folders, case aside
  local dir found
  for dir in "${dll_dirs[@]}"; do
    found=$(find "$dir" -maxdepth 1 -iname "$1" -print -quit)
    if [ -n "$found" ]; then
      echo "$found"
      return 0
    fi
  done
  return 1
}
add_dll() { # <name> <who needs it>: copies it beside the programs unless it is Windows's
  local path
  if [ -n "$(find "$stage" -maxdepth 1 -iname "$1" -print -quit)" ]; then
    return 0
  fi
  if [[ ${1,,} == api-ms-win-* || ${1,,} == ext-ms-win-* ]]; then
    return 0 # an API set, which Windows maps onto its own DLLs
  fi
  if path=$(find_dll "$1"); then
    cp "$path" "$stage/"
    queue+=("$stage/${path##*/}")
  elif [ -z "$(find "$system_dlls" -maxdepth 1 -iname "$1" -print -quit)" ]; then
    echo "package.sh: $2 needs $1, which neither the build's dependencies nor Windows have" >&2
    exit 1
  fi
}

walk() { # copies the DLLs the files in the queue import, and theirs
  local file dll
  while [ ${#queue[@]} -gt 0 ]; do
    file=${queue[0]}
    queue=("${queue[@]:1}")
    while IFS= read -r dll; do
      add_dll "$dll" "${file#"$stage"/}"
    done < <(imports "$file")
  done
}

queue=()
while IFS= read -r -d '' file; do
  queue+=("$file")
done < <(find "$stage" -type f \( -iname '*.exe' -o -iname '*.dll' \) -print0)
for dll in "${run_time_dlls[@]}"; do
  add_dll "$dll" "the locale layer"
done
walk
if [ -e "$stage/Qt6Gui.dll" ]; then
  for plugin in "${plugins[@]}"; do
    mkdir -p "$stage/${plugin%/*}"
    cp "$deps/plugins/$plugin" "$stage/$plugin"
    queue+=("$stage/$plugin")
  done
  walk
fi
# Debugging information and symbol tables stay in the build: Windows loads through the
# export tables, and they would add half again to the download.
find "$stage" -type f \( -iname '*.exe' -o -iname '*.dll' \) \
  -exec x86_64-w64-mingw32-strip --strip-unneeded {} +

# The installer's lists: each folder with its files, and their removal, deepest folders last.
nsis=$build/packaging/windows
install_list=$nsis/install-files.nsh uninstall_list=$nsis/uninstall-files.nsh
: >"$install_list"
: >"$uninstall_list"
while IFS= read -r -d '' dir; do
  rel=${dir#"$stage"}
  win=${rel//\//\\}
  printf 'SetOutPath "$INSTDIR%s"\n' "$win" >>"$install_list"
  while IFS= read -r -d '' file; do
    printf 'File "%s"\n' "$file" >>"$install_list"
    printf 'Delete "$INSTDIR%s\\%s"\n' "$win" "${file##*/}" >>"$uninstall_list"
  done < <(find "$dir" -mindepth 1 -maxdepth 1 -type f -print0 | sort -z)
done < <(find "$stage" -type d -print0 | sort -z)
while IFS= read -r -d '' dir; do
  rel=${dir#"$stage"}
  printf 'RMDir "$INSTDIR%s"\n' "${rel//\//\\}" >>"$uninstall_list"
done < <(find "$stage" -mindepth 1 -type d -print0 | sort -rz)

setup=$dist/$name-windows-x86_64-setup.exe zip=$dist/$name-windows-x86_64.zip
size_kb=$(du -sk "$stage" | cut -f1)
rm -f "$setup" "$zip"
if ! makensis -V2 -DSTAGE="$stage" -DINSTALL_LIST="$install_list" \
  -DUNINSTALL_LIST="$uninstall_list" -DSIZE_KB="$size_kb" -DOUTFILE="$setup" "$nsis/kestrel.nsi" \
  >"$build/log/makensis.log" 2>&1; then
  tail -n 30 "$build/log/makensis.log" >&2
  echo "package.sh: makensis failed; its log is $build/log/makensis.log" >&2
  exit 1
fi
(cd "$stage_root" && zip -qrX "$zip" "$name")
echo "$setup"
echo "$zip"
