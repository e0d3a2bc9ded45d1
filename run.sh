#!/usr/bin/env bash
# Builds the wiper into build/ and starts it with the arguments given.
# Run it as root on a Linux text console with a framebuffer; it overwrites
# what its user chooses for good. WIPER_DISKS limits the disks it finds.
set -euo pipefail
cd "$(dirname "$0")"
tools/install_packages.sh
[[ -f build/build.ninja ]] || cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target wiper wiper_archive wiper_data
exec build/wiper "$@"
