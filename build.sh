#!/usr/bin/env bash
# Velq's one entry point for a fresh Debian 12 machine.
#   ./build.sh run     install what is missing, build, start Velq
#   ./build.sh test    install, build, start throwaway servers, run every test
#   ./build.sh bench   build and run the benchmarks (never in CI)
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
cd "$top"
jobs=$(nproc)

configure() { # configure <dir> <build type> [cmake options...]
    local dir=$1 type=$2; shift 2
    cmake -G Ninja -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
}

cmd=${1:-}
case "$cmd" in
run)
    "$top/scripts/install-deps.sh"
    configure build/release RelWithDebInfo -DVELQ_BUILD_TESTS=OFF
    cmake --build build/release --target velq -j "$jobs"
    shift
    # Without arguments a newcomer starts on the sample workspace with its
    # database connected and selected, so the first SQL editor is on it.
    [ $# -eq 0 ] && set -- /WORKSPACE Sample /CONNECT Sample
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
        echo "build.sh: no display; running Velq under xvfb-run"
        exec xvfb-run -a -s "-screen 0 1280x800x24" build/release/bin/velq "$@"
    fi
    exec build/release/bin/velq "$@"
    ;;
test)
    "$top/scripts/install-deps.sh"
    configure build/debug Debug -DVELQ_BUILD_TESTS=ON
    cmake --build build/debug -j "$jobs"
    # A folder of this run's own, so parallel runs never stop each other's servers.
    VELQ_TEST_DIR=$(mktemp -d /tmp/velq-test-servers.XXXXXX)
    export VELQ_TEST_DIR
    env_file=$("$top/scripts/test-servers.sh" start)
    trap '"$top/scripts/test-servers.sh" stop' EXIT
    # shellcheck disable=SC1090
    source "$env_file"
    export VELQ_REQUIRE_SERVERS=1
    ctest --test-dir build/debug -j "$jobs" --output-on-failure --timeout 600
    ;;
bench)
    "$top/scripts/install-deps.sh"
    configure build/bench RelWithDebInfo -DVELQ_BUILD_TESTS=OFF -DVELQ_BUILD_BENCH=ON
    cmake --build build/bench -j "$jobs"
    # The database benchmarks measure against throwaway servers, as the tests do.
    VELQ_TEST_DIR=$(mktemp -d /tmp/velq-bench-servers.XXXXXX)
    export VELQ_TEST_DIR
    env_file=$("$top/scripts/test-servers.sh" start)
    trap '"$top/scripts/test-servers.sh" stop' EXIT
    # shellcheck disable=SC1090
    source "$env_file"
    export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
    status=0
    for b in build/bench/bench/velq_bench_*; do
        [ -f "$b" ] && [ -x "$b" ] || continue
        echo "== $(basename "$b")"
        "$b" || status=1
    done
    exit $status
    ;;
*)
    echo "usage: ./build.sh run|test|bench" >&2
    exit 2
    ;;
esac
