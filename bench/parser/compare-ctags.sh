#!/usr/bin/env bash
# Compares the functions, methods, classes and interfaces that kestrix-parse
# finds in a PHP tree with universal-ctags' PHP tags for the same files (by
# file, kind and name, duplicates counted) and lists the differences.
#
#   bench/parser/compare-ctags.sh KESTRIX_PARSE TREE
set -euo pipefail
parse_bin="$1"
tree="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

find "$tree" -name '*.php' -type f -print0 | sort -z >"$work/files"
xargs -0 "$parse_bin" <"$work/files" >"$work/parse.txt"
awk '/^FILE /{ f = substr($0, 6); next }
     { sub(/^ +/, ""); k = ""
       if ($1 == "cikFunction") k = "F"; else if ($1 == "cikClass") k = "C"; else if ($1 == "cikInterface") k = "I"
       if (k != "") { n = $2; sub(/^&/, "", n); print f "\t" k "\t" n } }' "$work/parse.txt" | sort >"$work/kestrix"

# The line number keeps repeated definitions apart (ctags would merge equal lines).
xargs -0 ctags --languages=PHP -x --_xformat="%F	%K	%N	%n" <"$work/files" 2>/dev/null |
  awk -F'\t' '$2 == "function" || $2 == "class" || $2 == "interface" {
                k = $2 == "function" ? "F" : ($2 == "class" ? "C" : "I"); print $1 "\t" k "\t" $3 }' |
  sort >"$work/ctags"

only_ctags=$(comm -23 "$work/ctags" "$work/kestrix")
only_kestrix=$(comm -13 "$work/ctags" "$work/kestrix")
total=$(wc -l <"$work/ctags")
missing=$(grep -c . <<<"$only_ctags" || true)
extra=$(grep -c . <<<"$only_kestrix" || true)
echo "ctags tags: $total, kestrix-parse: $(wc -l <"$work/kestrix"), only ctags: $missing, only kestrix-parse: $extra"
awk -v t="$total" -v m="$missing" 'BEGIN { if (t > 0) printf "agreement: %.2f %%\n", 100 * (t - m) / t }'
[[ -n "$only_ctags" ]] && { echo "== only ctags"; echo "$only_ctags"; }
[[ -n "$only_kestrix" ]] && { echo "== only kestrix-parse"; echo "$only_kestrix"; }
exit 0
