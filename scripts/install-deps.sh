#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/packages.txt that are missing.
# Idempotent: apt-get runs only when something must be installed. Services that
# package scripts would start are held back: the tests run their own throwaway servers.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mapfile -t wanted < <(grep -vE '^\s*(#|$)' "$here/packages.txt")

missing=()
for p in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
# Every build needs npm (it fetches the chat and map pages' scripts), and so
# do the MCP end-to-end tests. Debian's nodejs comes without it; a nodejs
# that brings its own conflicts with Debian's npm package.
command -v npm >/dev/null 2>&1 || missing+=(npm)
[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# Keep package scripts from starting database services during the install.
policy=/usr/sbin/policy-rc.d
made_policy=0
if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | $sudo tee "$policy" >/dev/null
    $sudo chmod 755 "$policy"
    made_policy=1
fi
cleanup() { [ "$made_policy" -eq 1 ] && $sudo rm -f "$policy"; return 0; }
trap cleanup EXIT

export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
if ! $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
    echo "install-deps: apt-get could not install: ${missing[*]}" >&2
    exit 1
fi
for p in "${missing[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        echo "install-deps: Debian package '$p' is still missing" >&2
        exit 1
    fi
done
# The tunnel tests start their own sshd; installing Velq must not leave a
# system-wide SSH server enabled at the next boot.
for p in "${missing[@]}"; do
    if [ "$p" = openssh-server ] && command -v systemctl >/dev/null 2>&1; then
        $sudo systemctl disable ssh.service ssh.socket >/dev/null 2>&1 || true
    fi
done
