#!/usr/bin/env bash
# The bash completion that `qifeng help --completion bash` writes, run the way bash runs it on
# a TAB: each case gives the words typed and the completions expected (sorted, one space
# apart). The zsh script is checked for its syntax where zsh is installed.
set -uo pipefail
qifeng=$(realpath "${1:?usage: completion_test.sh QIFENG}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir pics "my dir"
touch a.mp4 b.AVI c.png d.JPG song.mp3 tune.FLAC show.txt notes.md
"$qifeng" help --completion bash > qifeng.bash || { echo "no bash completion"; exit 1; }
source ./qifeng.bash
failures=0

# expect "EXPECTED" WORD...: the completions of the last word.
expect() {
  local want=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _qifeng
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | tr '\n' ' ')
  got=${got% }
  if [ "$got" != "$want" ]; then
    echo "FAIL: '$*': got '$got', want '$want'"
    failures=$((failures + 1))
  fi
}

expect "render" qifeng re
expect "--help --version effects encode frame gallery gui help render show transition" qifeng ''
expect "effects encode frame gallery gui render show transition" qifeng help ''
expect "--step --stretch --strict --style" qifeng render --st
expect "--fade-in --fade-out --fit --fps --frame-width" qifeng render pics --f
expect "fixed random sequential" qifeng render --order ''
expect "audio beats loop none" qifeng render --fit ''
expect "none pan random zoom-in zoom-out" qifeng render --motion ''
expect "blur color texture" qifeng render --background ''
expect "fast faster" qifeng render --preset fa
expect 'Push\ left' qifeng render --style 'push\ l'
expect "Dissolve" qifeng frame --style DISS
expect "17 170 171 172" qifeng render --style 17
expect "0" qifeng render --style 0
expect "" qifeng render --effects 0
expect 'Fade,Push\ left' qifeng render --effects 'Fade,push\ l'
expect "a.mp4 b.AVI my dir pics" qifeng render -o ''
expect "a.mp4 b.AVI my dir pics" qifeng encode --output ''
expect "c.png d.JPG my dir pics" qifeng frame -o ''
expect "c.png d.JPG my dir pics" qifeng gallery --from ''
expect "my dir pics song.mp3 tune.FLAC" qifeng render --audio ''
expect "my dir pics show.txt" qifeng render ''
expect "my dir pics" qifeng show ''
expect "my dir pics" qifeng gallery -o ''
expect "" qifeng render --size ''

if command -v zsh >/dev/null; then
  "$qifeng" help --completion zsh > _qifeng && zsh -n _qifeng ||
    { echo "FAIL: the zsh completion does not parse"; failures=$((failures + 1)); }
fi
[ "$failures" -eq 0 ] && echo "completion: every case passed"
exit $((failures > 0))
