#!/usr/bin/env bash
# Refreshes translations/zantrel_en.ts from the sources: new texts appear as
# unfinished entries to translate, texts no longer used are dropped. The
# sources' texts are the Chinese originals; no line numbers are kept, so the
# file changes only when a text does.
#
#   scripts/update-translations.sh [TS_FILE]   (default translations/zantrel_en.ts)
set -euo pipefail
cd "$(dirname "$0")/.."
ts=${1:-translations/zantrel_en.ts}
lupdate=$(command -v lupdate || true)
[ -x /usr/lib/qt6/bin/lupdate ] && lupdate=/usr/lib/qt6/bin/lupdate
if [ -z "$lupdate" ]; then
    echo "lupdate not found (Debian package qt6-l10n-tools)" >&2
    exit 1
fi
folders=()
for f in app calc led hexbin serial portmon hexedit symbols cli tools; do
    [ -d "$f" ] && folders+=("$f")
done
"$lupdate" -silent -no-obsolete -locations none -source-language zh_CN -target-language en \
    -extensions cpp,h "${folders[@]}" \
    -ts "$ts" 2> >(grep -v -e "Ignoring definition of undeclared" -e "Qualifying with unknown" >&2)
