#!/usr/bin/env bash
# scripts/run.sh's arguments for the program: a simulated keyboard is added
# unless the given arguments choose the devices themselves.
set -uo pipefail
# shellcheck source=../scripts/run.sh
source "$(cd "$(dirname "$0")/.." && pwd)/scripts/run.sh"

failures=0
expect() {
  local expected="$1"
  shift
  local got
  got="$(program_args "$@" | tr '\0' ' ')"
  if [ "$got" != "$expected" ]; then
    echo "run.sh $*: expected \"$expected\", got \"$got\"" >&2
    failures=$((failures + 1))
  fi
}

expect "--simulate keyboard " 
expect "--simulate keyboard --language 1033 " --language 1033
expect "--simulate keyboard --screenshot a b.png " --screenshot "a b.png"
expect "--simulate mouse " --simulate mouse
expect "--language 1033 --simulate=keyboard:x.json " --language 1033 --simulate=keyboard:x.json
[ "$failures" -eq 0 ]
