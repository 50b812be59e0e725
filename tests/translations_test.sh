#!/usr/bin/env bash
# Every text of the window that goes through Qt's translation (tr(), Messages::tr,
# QT_TRANSLATE_NOOP) has its English in app/gui/qifeng_en.ts: lupdate, run over the window's
# sources into a copy of the file, finds no text without a finished translation and nothing
# it cannot place in its class's context.
set -uo pipefail
root=$(realpath "${1:?usage: translations_test.sh SOURCE_ROOT LUPDATE}")
lupdate=${2:?usage: translations_test.sh SOURCE_ROOT LUPDATE}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/app/gui/qifeng_en.ts" "$work/qifeng_en.ts"
out=$("$lupdate" -locations none -source-language zh_CN -target-language en -I "$root" \
  "$root/app/gui" -ts "$work/qifeng_en.ts" 2>&1)
failures=0
if grep -E "lacks Q_OBJECT|Cannot invoke|unknown namespace|Discarding unconsumed" <<<"$out"; then
  echo "FAIL: lupdate could not place every text in its context (above)"
  failures=1
fi
missing=$(python3 - "$work/qifeng_en.ts" <<'PY'
import sys, xml.etree.ElementTree as ET
for c in ET.parse(sys.argv[1]).getroot().iter("context"):
    for m in c.iter("message"):
        t = m.find("translation")
        if t.get("type") == "unfinished" or not (t.text or "").strip():
            print(f"  {c.findtext('name')}: {m.findtext('source')!r}")
PY
)
if [ -n "$missing" ]; then
  echo "FAIL: texts without English; run 'make translations' and translate them in app/gui/qifeng_en.ts:"
  echo "$missing"
  failures=1
fi
[ "$failures" -eq 0 ] && echo "translations: every window text has its English"
exit "$failures"
