#!/usr/bin/env bash
# Installs the Debian packages the build, the demo and the tests need.
# Idempotent: asks apt only for what is missing, and says nothing when all is there.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config clang libclang-rt-14-dev clang-format lld
  # libraries
  libgtest-dev libgmock-dev libbenchmark-dev libsndfile1-dev
  libcairo2-dev libpango1.0-dev libx11-dev libxext-dev libxtst-dev libxdamage-dev
  libcurl4-openssl-dev libssl-dev
  # local HTTP and HTTPS servers of the update tests, and their certificates
  libcpp-httplib-dev openssl
  # opening the feedback reports folder; the feedback tests' JSON reader
  xdg-utils nlohmann-json3-dev
  # the Windows library and its tests
  g++-mingw-w64-x86-64-posix mingw-w64 wine wine64 fonts-wine
  # the Windows test updaters' signatures
  osslsigncode
  # window tests and the host test (the drawing tests need a sans-serif font)
  xvfb xauth ardour fonts-dejavu-core
  # the LV2 bundle: its headers, and the LV2 hosts its tests run it in
  lv2-dev liblilv-dev lilv-utils jalv jackd2
  # the locale tests (the renderer's and the plug-in's) make German and French locales from
  # these sources with localedef when the system has none
  locales
  # the plug-ins the Ardour benchmark measures the plug-in against (bench/ardour_bench.sh)
  calf-plugins swh-lv2
  # the instruction counts of the engine benchmarks (bench/engine_count.cpp)
  valgrind
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
if [ ${#missing[@]} -ne 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # A fresh machine has no package lists yet; an update is cheap next to the install.
  $sudo apt-get update -q >/dev/null
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
fi
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  echo "install-deps: generating the de_DE.UTF-8 locale"
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
