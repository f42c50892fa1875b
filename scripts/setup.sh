#!/usr/bin/env bash
# Installs the Debian packages toru builds and tests with, when they are missing.
# With --sanitize also clang and its sanitizer and libFuzzer runtimes.
set -euo pipefail
packages=(cmake g++ libicu-dev libgtest-dev libgmock-dev libbenchmark-dev libdxflib-dev python3-ezdxf librecad)
if [ "${1:-}" = "--sanitize" ]; then
  packages+=(clang libclang-rt-dev)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}" >/dev/null
fi
