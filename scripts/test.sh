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

status=0
# Each run also writes its results as JUnit XML (results.xml in its build folder), read
# below for the tests that did not run.
# ThreadSanitizer needs an address space layout it can map; turn randomisation off for it.
$sudo unshare -n bash -c '
    set -euo pipefail
    ip link set lo up
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
    rm -f build/asan/results.xml build/tsan/results.xml build/plain/results.xml
    status=0
    ctest --test-dir build/asan -j "'"$jobs"'" --output-on-failure --no-tests=error \
        --output-junit "$PWD/build/asan/results.xml" || status=1
    setarch "$(uname -m)" -R ctest --test-dir build/tsan -j "'"$jobs"'" --output-on-failure \
        --no-tests=error --output-junit "$PWD/build/tsan/results.xml" || status=1
    ctest --test-dir build/plain -j "'"$jobs"'" --output-on-failure --no-tests=error \
        --output-junit "$PWD/build/plain/results.xml" || status=1
    exit $status
' || status=1

# The tests that skipped or did not run, from every run. On CI the command sets up all
# that the tests need (the namespace, the private print server), so a skip there means
# that some of it did not start: it fails the run instead of passing unseen.
not_run=""
for build in build/asan build/tsan build/plain; do
    if [ -f "$build/results.xml" ]; then
        not_run+="$(awk -v build="$build" '
            /<testcase / {
                name = $0; sub(/.*<testcase name="/, "", name); sub(/".*/, "", name)
                if ($0 ~ /status="disabled"/) print "  " build ": " name " (disabled)"
            }
            /<skipped message="/ {
                why = $0; sub(/.*<skipped message="/, "", why); sub(/"\/>.*/, "", why)
                print "  " build ": " name " (" why ")"
            }' "$build/results.xml")"
    else
        not_run+="  $build: no results"
    fi
    not_run+=$'\n'
done
not_run="$(sed '/^$/d' <<<"$not_run")"
if [ -n "$not_run" ]; then
    echo "These tests skipped or did not run:"
    echo "$not_run"
    if [ "${CI:-}" = true ]; then
        echo "On CI every test must run."
        status=1
    fi
fi
exit $status
