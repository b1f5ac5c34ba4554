#!/usr/bin/env bash
# Installs the build tree into a fresh folder with cmake --install and runs the installed
# programs from another folder: kvlist lists and reads versions, and kelvane maps its library
# from the installed lib/kelvane (through its run path, there being none beside it).
#   installed_tree_test.sh BUILD_DIR [PREFIX]
# With PREFIX, checks a tree installed there already (the Debian package unpacked) instead.
set -uo pipefail
build=$(realpath "$1")
# Paths without symbolic links (TMPDIR may name one): the programs' maps show the files' own.
work=$(realpath "$(mktemp -d)")
kelvane_pid=
cleanup() {
    [ -n "$kelvane_pid" ] && kill "$kelvane_pid" 2>/dev/null && wait "$kelvane_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
passed=0 failed=0
check() {  # check NAME COMMAND...
    local name=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAILED: $name" >&2
    fi
}

if [ $# -ge 2 ]; then
    prefix=$(realpath "$2")
else
    prefix=$work/prefix
    cmake --install "$build" --prefix "$prefix" >"$work/install.log" || {
        cat "$work/install.log" >&2
        exit 1
    }
fi
mkdir -p "$work/elsewhere"
cd "$work/elsewhere"

layout=(bin/kelvane bin/kvlist lib/kelvane/libkelvaned.so lib/kelvane/libkelvane-elf.so
    share/applications/kelvane.desktop
    share/icons/hicolor/scalable/apps/kelvane.svg share/icons/hicolor/16x16/apps/kelvane.png
    share/icons/hicolor/32x32/apps/kelvane.png share/icons/hicolor/48x48/apps/kelvane.png
    share/man/man1/kelvane.1.gz share/man/man1/kvlist.1.gz share/kelvane/KELVANE.HLP
    lib/systemd/system/kelvane-metrics.service lib/systemd/system/kelvane-metrics.timer
    share/doc/kelvane/examples/kelvane.rules.yml)
for file in "${layout[@]}"; do check "$file is installed" test -s "$prefix/$file"; done
check "no library beside the programs" test ! -e "$prefix/bin/libkelvaned.so"
# A run path of absolute folders and $ORIGIN only: the dynamic loader takes an empty or relative
# element for a folder found from wherever the program is run, where anyone may put a library.
runpath_is_safe() {
    local runpath element elements
    runpath=$(readelf -d "$1" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]$/\1/p')
    case ":$runpath:" in *::*) return 1 ;; esac
    IFS=: read -ra elements <<<"$runpath"
    for element in "${elements[@]}"; do
        case $element in /* | '$ORIGIN' | '$ORIGIN/'*) ;; *) return 1 ;; esac
    done
}
for program in "$prefix/bin/kelvane" "$prefix/bin/kvlist" "$build/bin/kelvane" "$build/bin/kvlist"; do
    check "$program has a run path of absolute folders" runpath_is_safe "$program"
done
# The ELF reader's libraries are loaded with lib/kelvane/libkelvane-elf.so, when a file's ELF
# facts are first read, not by every start of the programs.
needs_no_elf_libraries() {
    ! readelf -d "$1" | grep -E '\(NEEDED\).*\[(libelf|liblzma|libzstd)\.so'
}
for program in "$prefix/bin/kelvane" "$prefix/bin/kvlist"; do
    check "$program does not need the ELF reader's libraries" needs_no_elf_libraries "$program"
done
check "no help file beside the programs" test ! -e "$prefix/bin/KELVANE.HLP"
# A PNG file's width and height are the big-endian words at bytes 16 and 20.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }'; }
for size in 16 32 48; do
    png=$prefix/share/icons/hicolor/${size}x$size/apps/kelvane.png
    check "the $size pixel icon is $size x $size" test "$(png_size "$png")" = "${size}x$size"
done
check "the desktop entry starts kelvane with a list file" \
    grep -qx 'Exec=kelvane %f' "$prefix/share/applications/kelvane.desktop"

# kvlist list walks through the installed library: its own row shows where it came from.
"$prefix/bin/kvlist" list --format tsv >"$work/list.tsv" 2>"$work/list.err"
check "kvlist list succeeds" test $? -eq 0 -a ! -s "$work/list.err"
check "kvlist list maps the installed library" \
    grep -qP "^libkelvaned\.so\t\Q$prefix\E/lib/kelvane/\t" "$work/list.tsv"
check "kvlist version reads a file" bash -c '"$1/bin/kvlist" version --json /bin/sh |
    grep -q "\"status\":-1,\"message\":\"A version resource was not found in this module.\""' 2>/dev/null \
    - "$prefix"
check "kvlist info reads ELF facts through the installed library" bash -c \
    '"$1/bin/kvlist" info /bin/sh | grep -qE "^ELF Class: ELF(32|64)$"' - "$prefix"
# The loader's own account of the files it loads: kvlist list reads no ELF facts.
loads_elf_reader() {
    local loaded
    loaded=$(LD_DEBUG=files "$@" 2>&1 >/dev/null)
    grep -qE "file=[^ ]*/libkelvane-elf\.so " <<<"$loaded"
}
loads_no_elf_reader() { ! loads_elf_reader "$@"; }
check "kvlist info loads the ELF reader" loads_elf_reader "$prefix/bin/kvlist" info /bin/sh
check "kvlist list does not load the ELF reader" loads_no_elf_reader "$prefix/bin/kvlist" list
check "kvlist --version" bash -c '[ "$("$1/bin/kvlist" --version)" = "kvlist 3.0.0.3" ]' - "$prefix"

# The manual page names every command and every option that kvlist's own help shows.
kvlist_page=$(gzip -dc "$prefix/share/man/man1/kvlist.1.gz" | sed 's/\\-/-/g')
commands=$("$prefix/bin/kvlist" --help | awk '/^Subcommands:/ { on = 1; next } on && !NF { exit } on { print $1 }')
check "kvlist --help names its commands" test -n "$commands"
for command in $commands; do
    check "kvlist.1 shows kvlist $command" grep -q "^\.B kvlist $command" <<<"$kvlist_page"
    for option in $("$prefix/bin/kvlist" "$command" --help | grep -oE '(^| )--?[a-z][a-z-]*' | sort -u); do
        check "kvlist.1 names $command's $option" grep -qF -- "$option" <<<"$kvlist_page"
    done
done

# kelvane builds its current list once the splash is gone; then its library is mapped.
#   kelvane_maps TREE: starts TREE/bin/kelvane, true once it maps TREE/lib/kelvane/libkelvaned.so
#   and no libkelvaned.so of TREE/bin; it is ended either way, its output in $work/kelvane.log.
kelvane_maps() {
    local tree=$1 mapped=no
    QT_QPA_PLATFORM=offscreen "$tree/bin/kelvane" </dev/null >"$work/kelvane.log" 2>&1 &
    kelvane_pid=$!
    for _ in $(seq 1 60); do
        if grep -qF "$tree/lib/kelvane/libkelvaned.so" "/proc/$kelvane_pid/maps" 2>/dev/null; then
            grep -qF "$tree/bin/libkelvaned.so" "/proc/$kelvane_pid/maps" || mapped=yes
            break
        fi
        kill -0 "$kelvane_pid" 2>/dev/null || break
        sleep 0.5
    done
    kill "$kelvane_pid" 2>/dev/null && wait "$kelvane_pid" 2>/dev/null
    kelvane_pid=
    [ "$mapped" = yes ] || cat "$work/kelvane.log" >&2
    [ "$mapped" = yes ]
}
check "kelvane maps the installed library" kelvane_maps "$prefix"

# A library planted beside the programs: taken only from a folder that no one but root and the
# running user may write, and only when the same holds for the library; otherwise the run
# path's. A copy of the installed programs and library, with the build's stub library (which
# lacks most exports) beside them.
stub=$build/tests/modlib/stub/libkelvaned.so
planted=$work/planted
mkdir -p "$planted/lib"
cp -a "$prefix/bin" "$planted/bin"
cp -a "$prefix/lib/kelvane" "$planted/lib/kelvane"
cp "$stub" "$planted/bin/libkelvaned.so"
runs_installed_library() {  # true when kvlist list walks through the copy's lib/kelvane
    "$planted/bin/kvlist" list --format tsv >"$work/planted.tsv" 2>"$work/planted.err" &&
        grep -qP "^libkelvaned\.so\t\Q$planted\E/lib/kelvane/\t" "$work/planted.tsv"
}
chmod 0755 "$planted/bin"
chmod 0644 "$planted/bin/libkelvaned.so"
check "a kept library beside kvlist is taken" bash -c \
    '! "$1/bin/kvlist" list >/dev/null 2>&1 && "$1/bin/kvlist" list 2>&1 | grep -q "has no export"' \
    - "$planted"
for modes in "0775 0644" "0757 0644" "1777 0644" "0755 0664" "0755 0666"; do
    read -r folder_mode library_mode <<<"$modes"
    chmod "$folder_mode" "$planted/bin"
    chmod "$library_mode" "$planted/bin/libkelvaned.so"
    check "kvlist leaves a library beside it alone (folder $folder_mode, library $library_mode)" \
        runs_installed_library
done
if [ "$(id -u)" -eq 0 ]; then
    chmod 0755 "$planted/bin"
    chmod 0644 "$planted/bin/libkelvaned.so"
    chown nobody "$planted/bin/libkelvaned.so"
    check "kvlist leaves another user's library beside it alone" runs_installed_library
    chown root "$planted/bin/libkelvaned.so"
    chown nobody "$planted/bin"
    check "kvlist leaves a library in another user's folder alone" runs_installed_library
    chown root "$planted/bin"
else
    echo "SKIPPED: a library or folder of another user beside kvlist (giving files away takes root)"
fi
chmod 0777 "$planted/bin"
check "kelvane leaves a library beside it alone in a folder others may write" \
    kelvane_maps "$planted"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
