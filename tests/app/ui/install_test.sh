#!/usr/bin/env bash
# The installed program: `cmake --install` into a temporary prefix lays out
# bin/kestrix, its data under share/kestrix (with the printed user guide) and
# the desktop entry with its icon; the desktop entry is valid; started from
# there (no KESTRIX_DATA_DIR) the program reads its data from the prefix.
# Usage: install_test.sh <build folder>
set -euo pipefail
build=$1
work=$(mktemp -d)
pid=
cleanup() {
  if [[ -n $pid ]]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/kestrix share/kestrix/res/splash.jpg share/kestrix/res/icon_default.svg share/kestrix/tab.dat \
         share/kestrix/php-catalogue.xml share/kestrix/help/kestrix2007_user_guide.pdf \
         share/applications/kestrix.desktop \
         share/icons/hicolor/scalable/apps/kestrix.svg; do
  [[ -e $prefix/$f ]] || { echo "missing after install: $f"; exit 1; }
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/kestrix.desktop"
else
  echo "desktop-file-validate not installed: entry not validated"
fi

# A marker in the installed copy only: it reaches the user folder only when
# the program reads the prefix's data, not the source tree's.
sed -i 's|</autocomplete>|<item name="installed-marker" result="x"/></autocomplete>|' \
  "$prefix/share/kestrix/libraries/autocomplete_org.xml"
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset KESTRIX_DATA_DIR
QT_QPA_PLATFORM=offscreen "$prefix/bin/kestrix" >"$work/out.log" 2>&1 &
pid=$!
seeded="$XDG_CONFIG_HOME/Kestrix 2007/autocomplete.xml"
for _ in $(seq 1 200); do
  if [[ -s $seeded ]] && grep -q installed-marker "$seeded"; then
    echo "installed program started and read its data from $prefix/share/kestrix"
    exit 0
  fi
  kill -0 "$pid" 2>/dev/null || { echo "the installed program ended:"; cat "$work/out.log"; exit 1; }
  sleep 0.1
done
echo "the installed program did not read its data from the prefix"; cat "$work/out.log"
exit 1
