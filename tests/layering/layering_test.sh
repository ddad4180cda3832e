#!/usr/bin/env bash
# Dependencies point one way: src/app assembles the program and may use every
# part of it, but nothing below it (and no test or benchmark of those parts)
# includes a header of src/app or links one of its targets.
#   layering_test.sh <source tree>
set -uo pipefail
root=${1:?source tree}
cd "$root" || exit 2

failed=0
outside=(src bench tests)

# Sources: an include of "app/..." anywhere but src/app and tests/app.
while IFS= read -r hit; do
  echo "upward include: $hit"
  failed=1
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]app/' "${outside[@]}" \
           --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.def' \
         | grep -vE '^(src|tests)/app/')

# Build files: a target that src/app declares, named anywhere but src/app
# and tests/app.
mapfile -t targets < <(grep -rhoE '(kx_add_library|add_library|add_executable)\([[:space:]]*[A-Za-z0-9_]+' src/app \
                         --include=CMakeLists.txt | sed -E 's/.*\([[:space:]]*//' | sort -u)
if [[ ${#targets[@]} -eq 0 ]]; then
  echo "no targets found under src/app: the check itself is broken"
  exit 2
fi
pattern="(^|[^A-Za-z0-9_.+/-])($(IFS='|'; echo "${targets[*]}"))([^A-Za-z0-9_.+/-]|$)"
while IFS= read -r hit; do
  echo "upward link: $hit"
  failed=1
done < <(grep -rnE "$pattern" "${outside[@]}" --include=CMakeLists.txt --include='*.cmake' \
         | grep -vE '^(src|tests)/app/' | grep -vE ':[0-9]+:[[:space:]]*#')

if [[ $failed -eq 0 ]]; then
  echo "ok: nothing outside src/app uses it (${#targets[@]} targets checked)"
fi
exit $failed
