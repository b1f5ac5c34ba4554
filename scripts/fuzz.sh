#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number of seconds (default 60).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${BUILD_DIR:-$here/build-fuzz}
bash "$here/scripts/deps.sh"
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVANE_FUZZ=ON \
    -DKELVANE_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target kelvane_fuzzers
for target in "$build"/fuzz/fuzz_*; do
    [ -f "$target" ] && [ -x "$target" ] || continue
    name=$(basename "$target")
    corpus=$(mktemp -d)
    seeds="$here/fuzz/seeds/${name#fuzz_}"
    [ -d "$seeds" ] || seeds=
    # The version reader takes whole files: inputs up to 1 MiB reach hostile resource trees of
    # 65,535 entries, and an input that takes a second is a finding, not a slow run.
    # The ELF reader and the package database take real files' sizes (a kernel module, a status
    # file: several MiB); a small input may still claim its whole budget, which stays in bounds.
    case $name in
        fuzz_version) limits=(-max_len=1048576 -timeout=1) ;;
        # A real system's package cache is a few MB.
        fuzz_package_cache) limits=(-max_len=8388608 -timeout=10) ;;
        # A year of an upgraded system's package log is a few MiB; a cgroup file stays small.
        fuzz_package_log) limits=(-max_len=4194304 -timeout=10) ;;
        fuzz_cgroup) limits=(-max_len=65536 -timeout=1) ;;
        fuzz_elf_reader | fuzz_package_index) limits=(-max_len=8388608 -timeout=10) ;;
        *) limits=(-timeout=10) ;;
    esac
    echo "-- $name for ${seconds}s"
    "$target" -max_total_time="$seconds" "${limits[@]}" -rss_limit_mb=2048 -print_final_stats=1 \
        "$corpus" $seeds 2>&1 | tail -n 12
    rm -rf "$corpus"
done
