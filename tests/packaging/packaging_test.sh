#!/usr/bin/env bash
# The metrics service and timer and the example Prometheus rules: systemd accepts the units
# without a warning (kvlist taken from the build), promtool accepts the rules, and its rule tests
# show each alert firing when it should and not before.
#   packaging_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
source=$1 build=$2
for tool in promtool:prometheus systemd-analyze:systemd; do
    if ! command -v "${tool%%:*}" >/dev/null; then
        echo "FAILED: ${tool%%:*} is missing; install Debian's ${tool#*:} package (scripts/deps.sh)" >&2
        exit 1
    fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
check() {  # check NAME COMMAND...: the command succeeds and writes nothing to standard error
    local name=$1
    shift
    if ! "$@" >"$work/out" 2>"$work/err" || [ -s "$work/err" ]; then
        failed=$((failed + 1))
        echo "FAILED: $name" >&2
        cat "$work/out" "$work/err" >&2
    fi
}
units=$source/packaging/systemd
sed "s|^ExecStart=kvlist |ExecStart=$build/bin/kvlist |" "$units/kelvane-metrics.service" \
    >"$work/kelvane-metrics.service"
cp "$units/kelvane-metrics.timer" "$work/"
check "systemd accepts the service and the timer" \
    systemd-analyze verify --man=no "$work/kelvane-metrics.service" "$work/kelvane-metrics.timer"
check "promtool accepts the rules" promtool check rules "$source/packaging/prometheus/kelvane.rules.yml"
check "the rules' tests pass" promtool test rules "$source/tests/packaging/kelvane.rules.test.yml"
[ "$failed" -eq 0 ]
