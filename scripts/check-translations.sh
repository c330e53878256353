#!/usr/bin/env bash
# Fails when translations/zantrel_en.ts is out of date with the sources (a
# text was added, changed or removed without refreshing it with
# scripts/update-translations.sh) or when an entry has no finished English
# translation.
set -euo pipefail
cd "$(dirname "$0")/.."
committed=translations/zantrel_en.ts
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$committed" "$work/zantrel_en.ts"
bash scripts/update-translations.sh "$work/zantrel_en.ts"
status=0
if ! diff -u "$committed" "$work/zantrel_en.ts" >"$work/diff"; then
    echo "$committed is out of date with the sources; run scripts/update-translations.sh," >&2
    echo "translate the new entries and commit the file. Difference:" >&2
    head -n 60 "$work/diff" >&2
    status=1
fi
python3 - "$committed" <<'PY' || status=1
import sys
import xml.etree.ElementTree as ET

root = ET.parse(sys.argv[1]).getroot()
problems = []
count = 0
for context in root.iter("context"):
    name = context.findtext("name")
    for message in context.iter("message"):
        count += 1
        source = message.findtext("source") or ""
        translation = message.find("translation")
        kind = translation.get("type") if translation is not None else "missing"
        if message.get("numerus") == "yes":
            texts = [t.text or "" for t in translation.iter("numerusform")] if translation is not None else []
        else:
            texts = [translation.text or ""] if translation is not None else []
        if kind in ("unfinished", "missing", "vanished", "obsolete") or not all(t.strip() for t in texts):
            problems.append(f"  {name}: {source!r} ({kind or 'empty'})")
if problems:
    print(f"{sys.argv[1]}: {len(problems)} of {count} texts have no finished translation:", file=sys.stderr)
    print("\n".join(problems[:80]), file=sys.stderr)
    sys.exit(1)
print(f"{sys.argv[1]}: all {count} texts translated")
PY
exit $status
