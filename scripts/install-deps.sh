#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the benchmarks need
# (without recommended packages, as on a fresh machine). Safe to run again:
# when everything is present it changes nothing.
#   --list     print the package list, one a line, and install nothing
#   NAME...    extra packages to install the same way (the idle-CPU
#              benchmark's X tools)
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  libjsoncpp-dev libudev-dev libxcb-xinput-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-tools-dev libqt6opengl6-dev libgl-dev dbus
  # The fuzz preset and CI's second compiler.
  clang libclang-rt-dev
  # The style check (scripts/lint.sh).
  clang-format clang-tidy
  # The window in Simplified Chinese (the first language): Qt's own texts
  # (the file dialog) and a font with Chinese glyphs. WenQuanYi Micro Hei is
  # one 5 MB font covering Simplified and Traditional Chinese; Noto CJK would
  # be 90 MB for the same texts.
  qt6-translations-l10n fonts-wqy-microhei
  # A private X server for the X11 input source's test, and for the journey
  # tests the real window under a window manager of its own, driven with real
  # input.
  xvfb openbox xdotool
  # The headset's sound: the card's mixer and the sound servers' filters,
  # and for their tests private PipeWire (with WirePlumber on a private
  # session bus) and PulseAudio daemons with the LADSPA plugins the
  # equaliser and the voice changer load.
  libasound2-dev libpipewire-0.3-dev libpulse-dev
  pipewire pipewire-bin wireplumber pipewire-pulse pulseaudio pulseaudio-utils
  swh-plugins rubberband-ladspa
  # The music light's spectrum (kissfft) and the screen-colour light's
  # capture of the X11 screen.
  libkissfft-dev libxcb-shm0-dev
  # The update check's HTTP client, and openssl for its test's certificate.
  libcurl4-openssl-dev openssl
  # The packaging check: the desktop entry's and the AppStream metainfo's
  # validators; gzip for the manual pages the install compresses.
  desktop-file-utils appstream gzip
)
if [ "${1:-}" = "--list" ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
