#!/usr/bin/env bash
# The manual page and the bash completion against the program they describe:
#   manual_test.sh ORBISK_SIM MAN_PAGE COMPLETION
# every command of the help has its section with its help text, and the
# completion offers the commands and each command's own options.
set -euo pipefail
sim=$1 page=$2 completion=$3
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# The page's text as a reader gets it back from roff's escapes.
plain=$(sed -e 's/\\e/\\/g' -e 's/^\\&//' "$page")

commands=$("$sim" --help | sed -n '/^Commands:/,/^$/p' | sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p')
[ -n "$commands" ] || fail "no commands in $sim --help"
for command in $commands; do
  grep -qx "\.SS $command" "$page" || fail "no section for '$command' in $page"
  # Every line of the command's help is in the page (the build's plug-in
  # folder is written as the installed one).
  while IFS= read -r line; do
    case "$line" in *"/lib/orbisk"*|*"(default:"*) continue ;; esac
    grep -qxF -- "$line" <<<"$plain" || fail "'$command': the page lacks the help line: $line"
  done < <(HOME='~' "$sim" help "$command")
done

# shellcheck disable=SC1090
source "$completion"
complete_words() {  # complete_words WORD... : what TAB offers for the last word
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  _orbisk_sim
  echo "${COMPREPLY[*]}"
}
[ "$(complete_words orbisk-sim li)" = "live" ] || fail "'orbisk-sim li' completes to '$(complete_words orbisk-sim li)'"
[ "$(complete_words orbisk-sim --seed 7 ex)" = "exact" ] || fail "a host option before the command"
for command in $commands; do
  for option in $("$sim" help "$command" | grep -o -- '^  --[a-z][a-z-]*' || true); do
    offered=$(complete_words orbisk-sim "$command" "$option")
    [[ " $offered " == *" $option "* ]] || fail "'orbisk-sim $command $option' is not offered (got '$offered')"
  done
done
case " $(complete_words orbisk-sim percentage --) " in
  *" --max-loss "*) fail "percentage is offered live's --max-loss" ;;
esac

[ "$failures" -eq 0 ] && echo "ok: the manual page and the completion hold every command and option of the help"
exit $((failures > 0))
