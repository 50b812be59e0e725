#!/usr/bin/env bash
# scripts/check-layers over small trees: each case adds one file to a clean tree and expects
# the check to pass, or to fail naming the file and line.
set -uo pipefail
check=$(realpath "${1:-$(dirname "$0")/../scripts/check-layers}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

clean_tree() {
  rm -rf "$work/t" && mkdir -p "$work/t"/{platform/gdi,effects,player/widget,tests/support,app/gui}
  cd "$work/t" || exit 1
  echo '#pragma once' > platform/gdi/bitmap.h
  echo '#pragma once' > player/slideplayer.h
  echo '#pragma once' > tests/support/testsupport.h
  echo '#pragma once' > app/gui/mainwindow.h
  echo '#pragma once' > effects/bars_p.h
  printf '#include "platform/gdi/bitmap.h"\n' > effects/wipes.cpp
  printf 'qf_module(qf_gdi DIRS platform/gdi)\nqf_module(qf_effects DIRS effects DEPS qf_gdi)\nqf_module(qf_player DIRS player DEPS qf_effects)\n' > CMakeLists.txt
}

# expect RC FILE CONTENT [MESSAGE]: with FILE holding CONTENT, the check exits RC (0 or 1) and,
# when failing, prints MESSAGE.
expect() {
  local rc=$1 file=$2 content=$3 message=${4:-}
  clean_tree
  mkdir -p "$(dirname "$file")"
  printf '%s\n' "$content" >> "$file"
  local out got
  out=$("$check" "$work/t" 2>&1); got=$?
  if [ "$got" != "$rc" ] || { [ -n "$message" ] && ! grep -qF -- "$message" <<<"$out"; }; then
    echo "FAIL: $file <- '$content': exit $got (want $rc${message:+, '$message'}):"
    echo "$out"
    failures=$((failures + 1))
  fi
}

expect 0 player/offline.cpp '#include "platform/gdi/bitmap.h"'   # through effects
expect 0 player/widget/w.cpp '#include <QImage>'
expect 0 effects/wipes_test.cpp '#include "tests/support/testsupport.h"'
expect 0 tests/render_test.cpp '#include "app/gui/mainwindow.h"'
expect 0 player/p.cpp '#include "beside.h"'
expect 1 effects/wipes.cpp '#include "player/slideplayer.h"' \
  'effects/wipes.cpp:2: effects may not include player/slideplayer.h'
expect 1 platform/gdi/region.cpp '#include "player/slideplayer.h"' 'platform/gdi/region.cpp:1:'
expect 1 effects/wipes.cpp '#include "tests/support/testsupport.h"' 'effects/wipes.cpp:2:'
expect 1 player/slideplayer.cpp '#include <QImage>' 'player includes no Qt'
expect 1 app/recording/r.cpp '#include "app/gui/mainwindow.h"' \
  'app/recording/r.cpp:1: app may not include app/gui/mainwindow.h'
expect 0 effects/wipes_test.cpp '#include "effects/bars_p.h"'
expect 1 player/p.cpp '#include "effects/bars_p.h"' 'player/p.cpp:1: effects/bars_p.h is private to effects'
expect 1 newmodule/x.cpp '// nothing' 'newmodule/x.cpp: in no module'
expect 1 CMakeLists.txt 'qf_module(qf_widgets DIRS player/widget DEPS qf_player)
qf_module(qf_bad DIRS effects DEPS qf_player)' 'qf_bad (effects) may not link qf_player'

if [ "$failures" -ne 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
echo "all cases passed"
