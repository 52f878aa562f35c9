#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, the threaded code with ThreadSanitizer and the window's tests
# once more without a sanitizer, and runs every test inside a private network namespace
# (nothing the tests send can leave the machine).
# Run on Debian 12 as root, or as a user who may sudo: the namespace and the test printers
# need root.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs="$(nproc)"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
# Line tables are all the sanitizers' reports need, and the gold linker links the many test
# programs faster: both only shorten the build.
sanitized=(-DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1
           -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=gold)

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug "${sanitized[@]}" \
      -DTESSURO_SANITIZE=address,undefined -DTESSURO_BUILD_BENCH=ON
cmake --build build/asan -j "$jobs"

cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug "${sanitized[@]}" \
      -DTESSURO_SANITIZE=thread -DTESSURO_THREAD_TESTS_ONLY=ON
cmake --build build/tsan -j "$jobs"

# The window's tests in an ordinary build too: timing there differs from the sanitizers'.
cmake -S . -B build/plain -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 \
      -DCMAKE_C_FLAGS_DEBUG=-O0 -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=gold -DTESSURO_APP_TESTS_ONLY=ON
cmake --build build/plain -j "$jobs"

# ThreadSanitizer needs an address space layout it can map; turn randomisation off for it.
$sudo unshare -n bash -c '
    set -euo pipefail
    ip link set lo up
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
    status=0
    ctest --test-dir build/asan -j "'"$jobs"'" --output-on-failure || status=1
    setarch "$(uname -m)" -R ctest --test-dir build/tsan -j "'"$jobs"'" --output-on-failure \
        || status=1
    ctest --test-dir build/plain -j "'"$jobs"'" --output-on-failure || status=1
    exit $status
'
