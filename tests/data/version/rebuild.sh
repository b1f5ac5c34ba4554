#!/usr/bin/env bash
# Rebuilds the PE fixtures from src/ with Debian's mingw-w64 (windres and gcc, 32- and 64-bit).
# The binaries are committed, so the tests do not need the cross tool chain.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

build() {  # build <rc name> <bits> <output>
    local rc=$1 bits=$2 out=$3 tool entry
    if [ "$bits" = 64 ]; then tool=x86_64-w64-mingw32; entry=DllEntry; else tool=i686-w64-mingw32; entry=_DllEntry@12; fi
    "$tool-windres" -c 1252 -O coff -i "$here/src/$rc.rc" -o "$work/$rc$bits.res.o"
    "$tool-gcc" -Os -shared -nostdlib -s -Wl,--entry,"$entry" -Wl,--file-alignment,512 -Wl,--no-insert-timestamp \
        -o "$here/$out" "$here/src/dll.c" "$work/$rc$bits.res.o"
}

build one_lang 64 one_lang64.dll
build one_lang 32 one_lang32.dll
build two_langs 32 two_langs32.dll
build two_langs 64 two_langs64.dll
build three_tables 64 three_tables.dll
build no_translation 32 no_translation.dll
build fixed_only 64 fixed_only.dll
build no_version 32 no_version.dll
build long_value 64 long_value.dll
build driver_os232 32 driver_os232.dll
build font_dos 64 font_dos.dll
build two_resources 32 two_resources.dll
