#!/usr/bin/env bash
# Checks the Windows installer under wine, in a fresh prefix with no DLL folder of the build's
# on the path, so that the installed programs find everything they need in their own folder:
#   1. a silent install leaves the PATH alone, lists Kestrel among the apps, and a silent
#      uninstall leaves no file and no registry value behind;
#   2. a silent install with /PATH puts kestrel-eirp on the PATH, once however often it is
#      installed; through it, from a terminal, the README's examples print what they print on
#      Linux, byte for byte, and the record one writes reads right with poppler; the window,
#      started as its Start-menu shortcut starts it, shows its six pictures; the uninstall
#      takes the PATH entry away again.
# Usage: installed-test.sh <build folder> <setup.exe>. Quiet when everything passes.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=config.sh
. "$(dirname "$0")/config.sh"

build=$(cd "$1" && pwd) setup=$2
version='' window=''
# shellcheck source=/dev/null
. "$build/packaging/windows/package.env"
stage=$build/stage/kestrel-$version
export WINEPREFIX=$build/wine-installed
export WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
# Nothing of the build's test set-up: the installed program finds its DLLs and fonts itself.
unset WINEPATH "${!QT_@}" "${!WINEQT_@}"
wineserver -k 2>/dev/null || true
rm -rf "$WINEPREFIX"
scratch=$(mktemp -d)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$scratch"' EXIT
wineboot -i >/dev/null 2>&1 </dev/null
wineserver -w

# A step that fails outside the checks stops the script: say where.
trap 'echo "installed-test.sh: line $LINENO failed" >&2' ERR
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
run() { # <windows program> [arguments...]: under wine
  /usr/lib/wine/wine64 "$@" </dev/null
}
run_all() { # the same, and waits for every process it started (an uninstaller starts a copy)
  local status=0
  run "$@" || status=$?
  wineserver -w
  return $status
}
reg_value() { # <key> <value>: its data, or nothing when there is none
  run reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$2 *REG_[A-Z_]* *//p" || true
}
drive_c_files() {
  (cd "$WINEPREFIX/drive_c" && find . -path ./windows -prune -o -path ./users -prune -o -print | sort)
}
# The lines the README shows below "$ <command>", in a file, as the command would print them.
readme_output() {
  awk -v cmd="    \$ $1" '$0 == cmd { on = 1; next }
    on && (/^    \$ / || !/^    /) { exit }
    on { print substr($0, 5) }' "$source_root/README.md"
}

environment='HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kestrel'
app_windows='C:\Program Files\Kestrel'
app=$WINEPREFIX/drive_c/Program\ Files/Kestrel
shortcut=$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Kestrel.lnk
path_before=$(reg_value "$environment" PATH)
[ -n "$path_before" ] || fail "no PATH in the fresh prefix's registry"
files_before=$(drive_c_files)

installed_as_staged() {
  local want got
  want=$(cd "$stage" && find . -type f | sort)
  got=$(cd "$app" && find . -type f ! -path ./uninstall.exe | sort)
  [ "$want" = "$got" ] || fail "installed files differ from the staged ones: $(diff <(echo "$want") <(echo "$got") | head -n 20)"
  [ -e "$app/uninstall.exe" ] || fail "no uninstall.exe"
  [ "$(reg_value "$uninstall_key" DisplayName)" = Kestrel ] || fail "not listed among the apps"
  [ "$(reg_value "$uninstall_key" DisplayVersion)" = "$version" ] || fail "apps list another version"
  [ "$(reg_value "$uninstall_key" QuietUninstallString)" = "\"$app_windows\\uninstall.exe\" /S" ] ||
    fail "no quiet uninstall command"
}

uninstalled_without_a_trace() {
  run_all "$app_windows\\uninstall.exe" /S || fail "uninstall: exit status $?"
  [ ! -e "$app" ] || fail "left behind: $(cd "$app" && find . | head -n 10)"
  [ ! -e "$shortcut" ] || fail "the Start-menu shortcut is left"
  [ "$(drive_c_files)" = "$files_before" ] ||
    fail "files differ from before the install: $(diff <(echo "$files_before") <(drive_c_files) | head -n 10)"
  if run reg query "$uninstall_key" >/dev/null 2>&1; then
    fail "the uninstall key is left"
  fi
  [ "$(reg_value "$environment" PATH)" = "$path_before" ] ||
    fail "PATH after the uninstall: $(reg_value "$environment" PATH)"
  if grep -qi kestrel "$WINEPREFIX/system.reg"; then
    fail "the machine's registry still names Kestrel: $(grep -i kestrel "$WINEPREFIX/system.reg" | head -n 5)"
  fi
}

# 1. The default: no PATH entry.
run_all "$setup" /S || fail "silent install: exit status $?"
installed_as_staged
[ "$(reg_value "$environment" PATH)" = "$path_before" ] || fail "a silent install without /PATH changed PATH"
uninstalled_without_a_trace

# 2. With the PATH entry, and the programs at work.
# Twice: the second install takes the first one away before it, PATH entry and all.
for round in 1 2; do
  run_all "$setup" /S /PATH || fail "silent install /PATH ($round): exit status $?"
  installed_as_staged
  [ "$(reg_value "$environment" PATH)" = "$path_before;$app_windows" ] ||
    fail "PATH after install $round with /PATH: $(reg_value "$environment" PATH)"
done

# As typed into a terminal, found through the PATH, in the C locale the README's examples
# were run in on Linux.
work=$scratch/work
mkdir -p "$work"
eirp() { # <output file> <arguments...>: kestrel-eirp's stdout and stderr, as the terminal gets them
  local out=$1
  shift
  (cd "$work" && LC_ALL=C.UTF-8 run cmd /c kestrel-eirp "$@") >"$out" 2>&1
}
example="kestrel-eirp --range 2 --f 900 --acc 3 --dir 2 --h 12 --h2 7 --d 25 --asl 13"
record_example="kestrel-eirp --range 2 --f 900 --acc 1 --dir 2 --h 12 --asl 13 --alpha 6 --obw 8 --eirp 25000 --solve h --site Rooftop-B --record rooftop-b.pdf"
for command in "$example" "$record_example"; do
  readme_output "$command" >"$scratch/want"
  [ -s "$scratch/want" ] || fail "the README has no example '$command'"
  read -r -a args <<<"${command#kestrel-eirp }"
  eirp "$scratch/got" "${args[@]}" || fail "$command: exit status $?"
  cmp -s "$scratch/want" "$scratch/got" ||
    fail "$command printed other bytes than on Linux: $(diff "$scratch/want" "$scratch/got" | cat -A | head -n 20)"
done

record=$work/rooftop-b.pdf
if [ -s "$record" ]; then
  text=$(pdftotext -enc UTF-8 "$record" -) || fail "poppler cannot read the record"
  # Each result line of the example, as the record words it, and what names the record.
  for want in "Rooftop-B" "21,016.55 W" "105,082.76 W" "12.91 m" "6.88 m" "Kestrel $version" \
    "assess further" "compliant"; do
    grep -qF -- "$want" <<<"$text" || fail "the record's text has no '$want'"
  done
  if grep -qF "Characters not drawn" <<<"$text"; then
    fail "the record names characters it could not draw"
  fi
  # Every font embedded, and they are the ones shipped.
  fonts=$(pdffonts "$record" | tail -n +3) || fail "pdffonts cannot read the record"
  [ -n "$fonts" ] || fail "the record has no font"
  awk '$(NF-4) != "yes" { bad = 1 } END { exit bad }' <<<"$fonts" || fail "a font is not embedded: $fonts"
  grep -q 'LiberationSans' <<<"$fonts" || fail "the record is not set in Liberation Sans: $fonts"
  [ "$(pdfimages -list "$record" | tail -n +3 | wc -l)" -ge 2 ] || fail "the record shows no sketches"
  eirp "$scratch/verify" --verify rooftop-b.pdf || fail "--verify: exit status $?"
  grep -q "^The record .* (Kestrel $version) stands: " "$scratch/verify" ||
    fail "--verify: $(cat "$scratch/verify")"
else
  fail "no record written"
fi

if [ "$window" = 1 ]; then
  # As the Start menu starts it: the shortcut's program, in the shortcut's folder.
  link=$(lnkinfo "$shortcut" 2>/dev/null | tr -d '\r') || fail "the Start-menu shortcut cannot be read"
  target=$(sed -n 's/^\s*Local path\s*: //p' <<<"$link")
  folder=$(sed -n 's/^\s*Working directory\s*: //p' <<<"$link")
  icon=$(sed -n 's/^\s*Icon location\s*: //p' <<<"$link")
  [ "$target" = "$app_windows\\kestrel.exe" ] || fail "the shortcut starts '$target'"
  [ "$folder" = "$app_windows\\pictures" ] || fail "the shortcut starts in '$folder'"
  [ "$icon" = "$app_windows\\kestrel.ico" ] || fail "the shortcut's icon is '$icon'"
  unix_folder=$(winepath -u "$folder" 2>/dev/null)
  probe_dir=$(winepath -w "$build/packaging/windows/plugins" 2>/dev/null)
  reference=$(winepath -w "$build/pictures" 2>/dev/null)
  status=0
  (cd "$unix_folder" && WINEQT_QPA_PLATFORM=offscreen WINEQT_QPA_GENERIC_PLUGINS=kestrelprobe \
    WINEQT_PLUGIN_PATH="$probe_dir" KESTREL_PROBE_PICTURES="$reference" \
    timeout 120 /usr/lib/wine/wine64 "$target") >"$scratch/probe" 2>"$scratch/probe.err" </dev/null ||
    status=$?
  wineserver -w
  tr -d '\r' <"$scratch/probe" >"$scratch/probe.txt"
  [ $status -eq 0 ] || fail "the window: exit status $status"
  grep -qx "name: Kestrel" "$scratch/probe.txt" || fail "the window is not Kestrel"
  grep -qx "version: $version" "$scratch/probe.txt" || fail "the window is not version $version"
  for picture in acc1 acc2 acc3 acc4a dir1 dir2; do
    grep -q "^picture $picture.bmp: shown " "$scratch/probe.txt" || fail "the window does not show $picture.bmp"
  done
  if [ "$failures" -gt 0 ]; then
    cat "$scratch/probe.txt" "$scratch/probe.err" >&2
  fi
fi

uninstalled_without_a_trace
if [ "$failures" -gt 0 ]; then
  echo "installed-test.sh: $failures checks of the installed program failed" >&2
  exit 1
fi
