#!/usr/bin/env bash
# Installs what is missing and builds the program (build/release/app/tessuro).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSURO_BUILD_TESTS=OFF
cmake --build build/release -j "$(nproc)" --target tessuro
