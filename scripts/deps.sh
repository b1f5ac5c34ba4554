#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running need, when any is missing:
# directly as root, through sudo otherwise; without either it names the packages and the command.
set -euo pipefail
build_packages=(cmake g++ make pkgconf qt6-base-dev libgl-dev libgtest-dev libgmock-dev
    libelf-dev liblzma-dev libzstd-dev zlib1g-dev
    libbenchmark-dev nlohmann-json3-dev libcli11-dev clang libclang-rt-14-dev lsof poppler-utils
    librsvg2-bin dpkg-dev time)
# The metrics' tests: promtool checks the text and the rules, node_exporter and Prometheus run
# end to end, systemd-analyze checks the service and timer.
test_packages=(prometheus prometheus-node-exporter systemd)
# Qt's Wayland platform plugin, so that the program starts natively on a Wayland desktop.
run_packages=(qt6-wayland)
missing=()
for p in "${build_packages[@]}" "${test_packages[@]}" "${run_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
else
    echo "missing packages: ${missing[*]}" >&2
    echo "install them as root with: apt-get install ${missing[*]}" >&2
    exit 1
fi
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
