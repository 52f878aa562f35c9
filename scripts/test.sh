#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer and the threaded code with ThreadSanitizer, and runs every
# test inside a private network namespace (nothing the tests send can leave the machine).
# Run as root on Debian 12: the namespace and the test printers need it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs="$(nproc)"

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DTESSURO_SANITIZE=address,undefined -DTESSURO_BUILD_BENCH=ON
cmake --build build/asan -j "$jobs"

cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESSURO_SANITIZE=thread \
      -DTESSURO_THREAD_TESTS_ONLY=ON -DTESSURO_BUILD_APP=OFF
cmake --build build/tsan -j "$jobs"

# ThreadSanitizer needs an address space layout it can map; turn randomisation off for it.
unshare -n bash -c '
    set -euo pipefail
    ip link set lo up
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
    status=0
    ctest --test-dir build/asan -j "'"$jobs"'" --output-on-failure || status=1
    setarch "$(uname -m)" -R ctest --test-dir build/tsan -j "'"$jobs"'" --output-on-failure \
        || status=1
    exit $status
'
