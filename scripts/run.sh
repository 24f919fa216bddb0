#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program. Arguments go to
# the program; unless they choose the devices (--simulate), a simulated
# keyboard is added, so the window shows a device on any machine.
set -euo pipefail

# The program's arguments, NUL-separated: the given ones, after
# "--simulate keyboard" when none of them is --simulate.
program_args() {
  local arg
  for arg in "$@"; do
    case "$arg" in
      --simulate | --simulate=*)
        printf '%s\0' "$@"
        return
        ;;
    esac
  done
  printf '%s\0' --simulate keyboard "$@"
}

main() {
  cd "$(dirname "$0")/.."
  scripts/install-deps.sh
  scripts/build.sh dev >/dev/null
  local args=()
  mapfile -d '' args < <(program_args "$@")
  exec build/dev/bin/ivra-wireless-manager "${args[@]}"
}

# Sourced (by its test), it only defines the functions.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  main "$@"
fi
