#!/usr/bin/env bash
# Checks of an install into a scratch prefix: installed.sh STEP, where STEP is setup (install),
# files, cli, man, completion, window, desktop, metainfo, icons or cleanup. The environment names the
# prefix, the build, the source and the values set in CMake (see CMakeLists.txt here).
set -euo pipefail
step=$1
: "${PREFIX:?}" "${BUILD:?}" "${SOURCE:?}" "${VERSION:?}" "${APP_ID:?}" "${WINDOW:?}" "${RECORD_MODULE:?}"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

need() {
    command -v "$1" >/dev/null || {
        echo "$1 is missing: run scripts/install-deps.sh" >&2
        exit 1
    }
}

# Compares two texts, showing the difference.
same() {
    local what=$1 want=$2 got=$3
    if [ "$want" != "$got" ]; then
        fail "$what"
        diff <(printf '%s\n' "$want") <(printf '%s\n' "$got") >&2 || true
    fi
}

doc=$PREFIX/share/doc/kestrel
man1=$PREFIX/share/man/man1
completion=$PREFIX/share/bash-completion/completions/kestrel-eirp
desktop=$PREFIX/share/applications/$APP_ID.desktop
metainfo=$PREFIX/share/metainfo/$APP_ID.metainfo.xml
icons=$PREFIX/share/icons/hicolor

expected_files() {
    echo bin/kestrel-eirp
    echo "$RECORD_MODULE"
    echo "${RECORD_MODULE%/*}/kestrel-fonts.conf"
    echo share/man/man1/kestrel-eirp.1.gz
    echo share/bash-completion/completions/kestrel-eirp
    for f in README.md LICENSE copyright changelog.gz examples/sites.csv; do
        echo "share/doc/kestrel/$f"
    done
    for f in "$SOURCE"/docs/*.png; do
        echo "share/doc/kestrel/docs/${f##*/}"
    done
    if [ "$WINDOW" = 1 ]; then
        echo bin/kestrel
        echo libexec/kestrel/kestrel
        for p in acc1 acc2 acc3 acc4a dir1 dir2; do
            echo "share/kestrel/pictures/$p.bmp"
            echo "share/kestrel/pictures/$p.bmp.pdfimage"
        done
        echo "share/applications/$APP_ID.desktop"
        echo "share/metainfo/$APP_ID.metainfo.xml"
        for s in $ICON_SIZES; do
            echo "share/icons/hicolor/${s}x$s/apps/$APP_ID.png"
        done
        echo "share/icons/hicolor/scalable/apps/$APP_ID.svg"
        echo share/man/man1/kestrel.1.gz
    fi
}

# The options --help names, one per line.
help_options() {
    "$PREFIX/bin/kestrel-eirp" --help | grep -oE -- '(^|[ ,])--?[a-z][a-z0-9-]*' |
        sed -E 's/^[ ,]//' | sort -u
}

# A desktop entry's value for KEY, with the escapes of string values undone.
desktop_value() {
    local v
    v=$(sed -n "s/^$1=//p" "$desktop" | head -n 1)
    v=${v//\\\\/$'\x01'}
    v=${v//\\s/ }
    printf '%s' "${v//$'\x01'/\\}"
}

# The program of an Exec= value: one argument, quoted or not; %% is %.
exec_program() {
    local v=$1
    if [ "${v:0:1}" = '"' ]; then
        v=${v:1:${#v}-2}
        v=$(printf '%s' "$v" | sed -E 's/\\(["`$\\])/\1/g')
    fi
    printf '%s' "${v//%%/%}"
}

# Starts the window with the probe loaded, from DIR; its findings go to stdout.
probe_window() {
    local dir=$1
    shift
    mkdir -p "$scratch/runtime"
    chmod 700 "$scratch/runtime"
    # A desktop-sized screen: the offscreen platform's own is narrower than the window.
    (cd "$dir" && env -u DISPLAY -u WAYLAND_DISPLAY \
        QT_QPA_PLATFORM="offscreen:configfile=$SOURCE/window/tests/screens.json" \
        XDG_RUNTIME_DIR="$scratch/runtime" QT_PLUGIN_PATH="$PROBE_DIR" \
        QT_QPA_GENERIC_PLUGINS=kestrelprobe KESTREL_PROBE_PICTURES="$BUILD/pictures" \
        timeout 60 "$@")
}

check_probe() {
    local what=$1 out=$2 line
    for line in "name: Kestrel" "organisation: $ORGANIZATION" "version: $VERSION" \
        "desktop file: $APP_ID" "title: ITU-T Sendral v. 3.0"; do
        grep -qxF "$line" "$out" || fail "$what: no '$line'"
    done
    grep -qE '^window icon: (16x16 .*256x256)$' "$out" || fail "$what: no window icon"
    local shown
    shown=$(grep -c '^picture [a-z0-9]*\.bmp: shown ' "$out" || true)
    [ "$shown" = 6 ] || fail "$what: $shown of the 6 pictures shown"
}

case $step in
setup)
    rm -rf "$PREFIX"
    cmake --install "$BUILD" --prefix "$PREFIX" >"$BUILD/install-test.log" ||
        { cat "$BUILD/install-test.log" >&2; exit 1; }
    ;;

files)
    # Exactly the expected files, all under the prefix.
    same "installed files" "$(expected_files | sort)" \
        "$(cd "$PREFIX" && find . -type f -o -type l | sed 's|^\./||' | sort)"
    empty=$(find "$PREFIX" -type d -empty)
    [ -z "$empty" ] || fail "empty folders: $empty"
    while IFS= read -r f; do
        case $f in "$PREFIX"/*) ;; *) fail "installed outside the prefix: $f" ;; esac
    done <"$BUILD/install_manifest.txt"
    cmp -s "$SOURCE/README.md" "$doc/README.md" || fail "README.md differs from the source's"
    cmp -s "$SOURCE/LICENSE" "$doc/LICENSE" || fail "LICENSE differs from the source's"
    grep -q '^MIT License$' "$doc/LICENSE" || fail "LICENSE is not the MIT licence"
    # Nothing installed leans on the build or the source tree. The one run path is
    # kestrel-eirp's, relative to itself, to its record module.
    module_runpath="\$ORIGIN/$(realpath -m --relative-to="$PREFIX/bin" "$PREFIX/${RECORD_MODULE%/*}")"
    while IFS= read -r f; do
        if readelf -h "$f" >/dev/null 2>&1; then
            paths=$(readelf -d "$f" | sed -nE 's/.*\((RPATH|RUNPATH)\).*\[(.*)\]$/\1 \2/p')
            if [ "$f" = "$PREFIX/bin/kestrel-eirp" ]; then
                same "kestrel-eirp's run path" "RUNPATH $module_runpath" "$paths"
            elif [ -n "$paths" ]; then
                fail "$f has a run path: $paths"
            fi
        elif zcat -f "$f" | grep -qaF -e "$BUILD" -e "$SOURCE"; then
            fail "$f names the build or source tree"
        fi
    done < <(find "$PREFIX" -type f)
    zcat "$doc/changelog.gz" | head -n 1 | grep -qF "kestrel ($VERSION)" ||
        fail "changelog does not begin with version $VERSION"
    perms=$(find "$PREFIX" -type f ! -perm 644 ! -perm 755 -printf '%m %P\n')
    [ -z "$perms" ] || fail "files neither 644 nor 755: $perms"
    ;;

cli)
    eirp=$PREFIX/bin/kestrel-eirp
    same "kestrel-eirp --version" "kestrel-eirp $VERSION" "$("$eirp" --version)"
    same "kestrel-eirp -h" "$("$eirp" --help)" "$("$eirp" -h)"
    # The README's examples, typed as shown there, in a copy of the installed documents'
    # folder: each `$ kestrel-eirp ...` with what it prints (stdout and stderr), `$ echo $?`
    # with its status, `$ cat FILE` with a file it wrote and `$ ls DIR` with the files in a
    # folder it made. A "..." line stands for lines left out between the first and the last
    # ones shown. Without the window there are no pictures for the records, which a note
    # says; the README shows an install with them.
    examples=0
    work=$scratch/doc
    cp -R "$doc" "$work"
    status=0
    while IFS= read -r -d '' block; do
        command=${block%%$'\n'*}
        want=
        [[ $block == *$'\n'* ]] && want=${block#*$'\n'}
        case $command in
        "kestrel-eirp "*)
            read -ra args <<<"${command#kestrel-eirp }"
            status=0
            got=$(cd "$work" && LC_ALL=C.UTF-8 "$eirp" "${args[@]}" 2>&1) || status=$?
            [ "$WINDOW" = 1 ] || got=$(grep -v '^kestrel-eirp: note: no category pictures' <<<"$got" || true)
            examples=$((examples + 1))
            ;;
        'echo $?') got=$status ;;
        "cat "*) got=$(cat "$work/${command#cat }") ;;
        "ls "*) got=$(LC_ALL=C ls "$work/${command#ls }") ;;
        *) continue ;;
        esac
        if [[ $want == *$'\n...\n'* || $want == $'...\n'* ]]; then
            head=${want%%...$'\n'*}
            tail=${want#*...$'\n'}
            [[ $got == "$head"*"$tail" ]] || same "README: $command" "$want" "$got"
        else
            same "README: $command" "$want" "$got"
        fi
    done < <(awk '
        /^    \$ / { if (n) printf "%s%c", b, 0; b = substr($0, 7); n = 1; next }
        n && /^    / { b = b "\n" substr($0, 5); next }
        n { printf "%s%c", b, 0; n = 0 }
        END { if (n) printf "%s%c", b, 0 }' "$SOURCE/README.md")
    [ "$examples" -ge 3 ] || fail "only $examples examples found in README.md"

    # A record, by the installed program through its installed module, with its pictures.
    need pdfinfo
    need pdftotext
    record=$scratch/record.pdf
    status=0
    trace=$(cd "$scratch" && LD_DEBUG=files LC_ALL=C.UTF-8 "$eirp" --range 1 --acc 1 --dir 1 \
        --h 12 --eirp 2000 --site "Water tower" --record "$record" 2>&1 >/dev/null) || status=$?
    [ "$status" = 0 ] || fail "kestrel-eirp --record: status $status"
    loaded=$(sed -nE 's/^ *[0-9]+:[[:space:]]*file=(.*kestrel-record\.so) +\[.*/\1/p' <<<"$trace" | head -n 1)
    same "the record module loaded" "$(realpath "$PREFIX/$RECORD_MODULE")" \
        "$(realpath -m "${loaded:-none}")"
    same "the record's pages" 1 "$(pdfinfo "$record" 2>&1 | sed -n 's/^Pages: *//p')"
    text=$(pdftotext -layout -enc UTF-8 "$record" - | tr -s ' ')
    for want in "Site Water tower" "EIRP threshold 2,513.27 W 12,566.37 W" \
        "Verdict compliant compliant" "Program Kestrel $VERSION"; do
        grep -qF -- "$want" <<<"$text" || fail "the record lacks '$want'"
    done
    if [ "$WINDOW" = 1 ]; then
        ! grep -qF '.bmp:' <<<"$text" || fail "the record misses a picture: $(grep -F .bmp: <<<"$text")"
    else
        grep -qF "kestrel-eirp: note: no category pictures" <<<"$trace" ||
            fail "no note on the missing pictures"
    fi
    ;;

man)
    need man
    for page in "${man1}"/*.1.gz; do
        warnings=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
        [ -z "$warnings" ] || fail "$page: $warnings"
        zcat "$page" | grep -qE "^\.TH [^ ]+ 1 [0-9-]+ \"Kestrel $VERSION\"" ||
            fail "$page: not version $VERSION"
    done
    # The paths they name, each on a line of its own, are those of this install.
    rendered=$(MANWIDTH=200 LC_ALL=C.UTF-8 man -E UTF-8 -l "$man1/kestrel-eirp.1.gz" 2>&1)
    for path in "$doc/examples/sites.csv" "$PREFIX/share/kestrel/pictures"; do
        awk -v p="$path" '{ sub(/^ +/, "") } $0 == p { found = 1 } END { exit !found }' \
            <<<"$rendered" || fail "kestrel-eirp(1) does not name $path"
    done
    if [ "$WINDOW" = 1 ]; then
        rendered=$(MANWIDTH=200 LC_ALL=C.UTF-8 man -E UTF-8 -l "$man1/kestrel.1.gz" 2>&1)
        sed 's/^ *//' <<<"$rendered" | grep -qxF "$PREFIX/share/kestrel/pictures" ||
            fail "kestrel(1) does not name $PREFIX/share/kestrel/pictures"
    fi
    source_text=$(zcat "$man1/kestrel-eirp.1.gz")
    while IFS= read -r option; do
        grep -qF -- "${option//-/\\-}" <<<"$source_text" || fail "kestrel-eirp(1) lacks $option"
    done < <(help_options)
    # Its option entries are exactly those of --help, no more.
    same "kestrel-eirp(1)'s options against --help's" "$(help_options)" "$(zcat "$man1/kestrel-eirp.1.gz" |
        awk '/^\.SH/ { options = $2 == "OPTIONS" } options && previous ~ /^\.TP/ { print } { previous = $0 }' |
        grep -oE '(^|[ ])\\-(\\-)?[a-z][a-z0-9\\-]*' | sed -E 's/^ //; s/\\-/-/g' | sort -u)"
    ;;

completion)
    # shellcheck source=/dev/null
    source "$completion"
    function=$(complete -p kestrel-eirp | sed -nE 's/.*-F ([^ ]+).*/\1/p')
    [ -n "$function" ] || { fail "no completion for kestrel-eirp"; exit 1; }
    offers() { # the words of a command line, the last being the one completed
        COMP_WORDS=("$@")
        COMP_CWORD=$(($# - 1))
        COMPREPLY=()
        "$function" kestrel-eirp "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//'
    }
    same "complete --ra" "--range" "$(offers kestrel-eirp --ra)"
    same "complete --range" "1 2 3" "$(offers kestrel-eirp --range '')"
    same "complete --range=" "1 2 3" "$(offers kestrel-eirp --range = '')"
    same "complete --acc" "1 2 3 4" "$(offers kestrel-eirp --acc '')"
    same "complete --delimiter" ', \; \| tab' "$(offers kestrel-eirp --delimiter '')"
    same "complete an option given" "" "$(offers kestrel-eirp --range 1 --ran)"
    same "complete --batch" "$doc/examples/sites.csv" \
        "$(offers kestrel-eirp --batch "$doc/examples/si")"
    # A record's folders and PDF files; a batch's records, folders only.
    mkdir -p "$scratch/r/old.pdf.d"
    touch "$scratch/r/a.pdf" "$scratch/r/b.PDF" "$scratch/r/c.csv"
    same "complete --record" "$scratch/r/a.pdf $scratch/r/b.PDF $scratch/r/old.pdf.d" \
        "$(offers kestrel-eirp --record "$scratch/r/")"
    same "complete --records" "$scratch/r/old.pdf.d" "$(offers kestrel-eirp --records "$scratch/r/")"
    same "complete --site" "" "$(offers kestrel-eirp --site '')"
    all=$(offers kestrel-eirp '')
    while IFS= read -r option; do
        [ "$option" = -h ] && continue
        [[ " $all " == *" $option "* ]] || fail "completion lacks $option"
    done < <(help_options)
    same "the options completed against --help's" "$(help_options | grep -vx -- -h)" \
        "$(tr ' ' '\n' <<<"$all" | sort -u)"
    ;;

window)
    window=$PREFIX/bin/kestrel
    # Both answer with no display at all: the window is never opened.
    same "kestrel --version" "kestrel $VERSION" \
        "$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 10 "$window" --version)"
    help=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 10 "$window" --help)
    [[ $help == "Usage: kestrel "* ]] || fail "kestrel --help: $help"
    status=0
    lost=$("$window" --version 2>&1 >/dev/full) || status=$?
    [[ $status == 2 && $lost == "kestrel: cannot write output: "* ]] ||
        fail "kestrel --version >/dev/full: status $status, '$lost'"

    # As the menu starts it: the entry's program in the entry's folder.
    program=$(exec_program "$(desktop_value Exec)")
    folder=$(desktop_value Path)
    [ -x "$program" ] || fail "Exec= names no program: $program"
    [ -d "$folder" ] || fail "Path= names no folder: $folder"
    if probe_window "$folder" "$program" >"$scratch/menu.out" 2>"$scratch/menu.err"; then
        check_probe "from the menu entry" "$scratch/menu.out"
    else
        fail "from the menu entry: exit status $?"
    fi
    [ ! -s "$scratch/menu.err" ] || fail "from the menu entry, on stderr: $(cat "$scratch/menu.err")"

    # As a user types it, from anywhere.
    if probe_window / "$window" >"$scratch/command.out" 2>"$scratch/command.err"; then
        check_probe "from the kestrel command" "$scratch/command.out"
    else
        fail "from the kestrel command: exit status $?"
    fi
    [ ! -s "$scratch/command.err" ] || fail "kestrel, on stderr: $(cat "$scratch/command.err")"
    if [ "$failures" -gt 0 ]; then
        cat "$scratch/menu.out" "$scratch/command.out" >&2
    fi
    ;;

desktop)
    need desktop-file-validate
    out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
    [ -z "$out" ] || fail "desktop-file-validate: $out"
    same "Icon=" "$APP_ID" "$(desktop_value Icon)"
    ;;

metainfo)
    need appstreamcli
    out=$(appstreamcli validate --no-net --explain "$metainfo" 2>&1) ||
        fail "appstreamcli validate: $out"
    grep -qF "<release version=\"$VERSION\"" "$metainfo" || fail "metainfo: no release $VERSION"
    grep -qF "<launchable type=\"desktop-id\">$APP_ID.desktop</launchable>" "$metainfo" ||
        fail "metainfo: does not launch $APP_ID.desktop"
    ;;

icons)
    # shellcheck disable=SC2086 # one argument per size
    QT_QPA_PLATFORM=offscreen "$ICON_CHECK" "$icons" "$APP_ID" $ICON_SIZES >/dev/null ||
        fail "icons"
    ;;

cleanup)
    rm -rf "$PREFIX"
    rmdir "${PREFIX%/*}" 2>/dev/null || true
    ;;

*)
    echo "unknown step '$step'" >&2
    exit 2
    ;;
esac

[ "$failures" -eq 0 ]
