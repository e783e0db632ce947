#!/bin/sh
# run.sh <source folder> <work folder> [test file...]: installs the pinned
# packages into the work folder (again only when the lock file changed), then
# runs the given tests (default: every *.test.mjs).
set -e
src=$1
work=$2
shift 2
mkdir -p "$work"
cp "$src/package.json" "$src/package-lock.json" "$src"/*.mjs "$work/"
if ! cmp -s "$src/package-lock.json" "$work/node_modules/.velq-lock" 2>/dev/null; then
    (cd "$work" && npm ci --no-audit --no-fund --prefer-offline --loglevel=error)
    cp "$src/package-lock.json" "$work/node_modules/.velq-lock"
fi
cd "$work"
if [ $# -eq 0 ]; then
    set -- ./*.test.mjs
fi
exec node --test "$@"
