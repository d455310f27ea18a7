#!/usr/bin/env bash
# Installs what is needed, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# in a folder of its own and runs every test: any report fails the test that raised it. For
# developers; CI runs scripts/lancer_tests.sh only (the instrumented suite is several times slower).
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
cd "$racine"
bash scripts/installer_dependances.sh

export CCACHE_BASEDIR="$racine"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
build="${QUORBELIN_BUILD_DIR:-$racine/build-sanitizers}"
drapeaux="-fsanitize=address,undefined -fno-omit-frame-pointer"
# CMake passes these flags to the links as well, so every program and library gets the runtimes.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS="$drapeaux" -DCMAKE_CXX_FLAGS="$drapeaux" -DQUORBELIN_DELAI_TESTS=2400
cmake --build "$build" -j "${QUORBELIN_JOBS:-4}"

# The first report ends the process with a failure, so the test that raised it fails. The
# programs the tests start (the real program, the queue's process) inherit these settings.
# UndefinedBehaviorSanitizer's suppressions name the Qt headers whose own code it reports.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:strict_init_order=1:check_initialization_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$racine/scripts/suppressions_ubsan.txt"
# The instrumented programs run several times slower: the tests' waits for a result get longer.
export QUORBELIN_FACTEUR_DELAIS="${QUORBELIN_FACTEUR_DELAIS:-5}"
export QT_QPA_PLATFORM=offscreen
exec dbus-run-session -- bash scripts/executer_ctest.sh "$build" "$@"
