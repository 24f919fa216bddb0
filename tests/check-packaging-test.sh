#!/usr/bin/env bash
# The installed desktop files are valid for the desktop's tools, and the
# shell completion offers the nouns and verbs ivractl really has.
#   $1: the ivractl to ask for its help texts
set -uo pipefail

ivractl="$1"
packaging="$(cd "$(dirname "$0")/.." && pwd)/packaging"
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

desktop-file-validate "$packaging/ivra-wireless-manager.desktop" || fail "the desktop entry is not valid"
appstreamcli validate --no-net "$packaging/org.ivra.WirelessManager.metainfo.xml" ||
  fail "the AppStream metainfo is not valid"

completion="$packaging/ivractl.bash-completion"
bash -n "$completion" || fail "the completion is no valid bash"

# What the completion offers after "ivractl WORDS...", one word a line.
offered() {
  # shellcheck disable=SC1090
  (
    source "$completion"
    COMP_WORDS=(ivractl "$@" "")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _ivractl
    printf '%s\n' "${COMPREPLY[@]}"
  )
}

main_help="$("$ivractl" --help)"
nouns="$(offered)"
[ -n "$nouns" ] || fail "no nouns offered"
for noun in $nouns; do
  noun_help="$("$ivractl" "$noun" --help 2>&1)" || fail "ivractl has no noun \"$noun\""
  verbs="$(offered "$noun")"
  [ -n "$verbs" ] || fail "no verbs offered for $noun"
  # Each offered verb is one the noun's help or the main help names...
  for verb in $verbs; do
    grep -qE "^  $verb( |$)" <<<"$noun_help" || grep -qE "(^  $noun $verb|[ ,:]$verb)( |,|$)" <<<"$main_help" ||
      fail "$noun: the completion offers \"$verb\", which ivractl does not name"
  done
  # ...and each verb the noun's help lists is offered.
  for verb in $(grep -oE '^  [a-z][a-z-]*' <<<"$noun_help" | tr -d ' ' | sort -u); do
    grep -qx "$verb" <<<"$verbs" || fail "$noun: the completion lacks \"$verb\""
  done
done
# Every noun the main help lists is offered.
for noun in $(sed -n '/^Commands:/,/^$/p' <<<"$main_help" | grep -oE '^  [a-z]+' | tr -d ' ' | sort -u); do
  grep -qx "$noun" <<<"$nouns" || fail "the completion lacks the noun \"$noun\""
done

exit "$failed"
