#!/usr/bin/env bash
# script/check-app-layers on small trees: includes down the layers pass,
# an include upwards or into an area of no layer is listed with its file
# and line and fails, and a folder in no layer stops the check.
set -uo pipefail

check="$(cd "$(dirname "$0")/../.." && pwd)/script/check-app-layers"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
failures=0

# expect <name> <exit code> <output>: runs the check on the tree.
expect() {
  local output code
  output=$("$check" "$tree" 2>&1)
  code=$?
  if [ "$code" != "$2" ] || [ "$output" != "$3" ]; then
    printf '%s: exit %s, expected %s\n--- output:\n%s\n--- expected:\n%s\n' "$1" "$code" "$2" "$output" "$3"
    failures=$((failures + 1))
  fi
}

mkdir -p "$tree/app/window" "$tree/app/settings" "$tree/app/system"
printf '#include "app/settings/Store.h"\n#include "foundation/Dialog.h"\n' > "$tree/app/window/Main.cpp"
printf '#pragma once\n// #include "app/window/Main.h" (a comment, not an include)\n' > "$tree/app/settings/Store.h"
printf '#include "app/system/Services.h"\n' > "$tree/app/system/Application.cpp"
expect DownwardsOnly 0 ""

printf '#include "app/settings/Store.h"\n\n#  include "app/window/Buttons.h"\n' > "$tree/app/settings/Page.cpp"
printf '#include <app/system/Application.h>\n' > "$tree/app/settings/Store.cpp"
expect UpwardsListed 1 "app/settings/Page.cpp:3 -> window (app/window/Buttons.h)
app/settings/Store.cpp:1 -> system (app/system/Application.h)"

rm "$tree/app/settings/Page.cpp" "$tree/app/settings/Store.cpp"
printf '#include "app/extra/Thing.h"\n' > "$tree/app/window/Part.cpp"
expect IntoNoLayer 1 "app/window/Part.cpp:1 -> extra (app/extra/Thing.h)"

rm "$tree/app/window/Part.cpp"
mkdir "$tree/app/extra"
expect FolderInNoLayer 2 "app/extra: in no layer of script/check-app-layers"

exit $((failures > 0))
