#!/usr/bin/env bash
# Builds the Debian package: an optimised build without tests or benchmarks
# in build/package/, then CPack's DEB generator (its dependencies read from
# the programs' libraries by dpkg-shlibdeps). Checks that the package holds
# every installed part and prints the .deb's path.
#   JOBS=N   parallel build jobs (default: all cores)
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/package
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DIVRA_WERROR=ON \
  -DIVRA_BUILD_TESTS=OFF -DIVRA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" >/dev/null
(cd "$build" && cpack -G DEB >/dev/null)

deb="$(ls -t "$build"/ivra-wireless-manager_*.deb | head -n1)"
contents="$(dpkg-deb -c "$deb")"
missing=0
for part in \
  ./usr/bin/ivra-wireless-manager \
  ./usr/bin/ivractl \
  ./usr/share/ivra-wireless-manager/skin/main.ui \
  ./usr/share/ivra-wireless-manager/DefaultData/ \
  ./usr/share/applications/ivra-wireless-manager.desktop \
  ./usr/share/metainfo/org.ivra.WirelessManager.metainfo.xml \
  ./usr/share/icons/hicolor/scalable/apps/ivra-wireless-manager.svg \
  ./usr/share/man/man1/ivra-wireless-manager.1.gz \
  ./usr/share/man/man1/ivractl.1.gz \
  ./usr/share/bash-completion/completions/ivractl \
  ./usr/share/doc/ivra-wireless-manager/copyright \
  ./usr/lib/udev/rules.d/70-ivra-wireless-manager.rules; do
  if ! grep -qF " $part" <<<"$contents"; then
    echo "package.sh: $deb lacks $part" >&2
    missing=1
  fi
done
[ "$missing" -eq 0 ] || exit 1
realpath "$deb"
