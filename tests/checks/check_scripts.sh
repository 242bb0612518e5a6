#!/usr/bin/env bash
# The tree's own checks refuse what they exist to refuse: each runs on a copy of the tree, clean (it
# passes) and with one fault planted (it fails, naming the fault).
set -euo pipefail
root="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# A copy of the tree without its build folder.
fresh() {
  rm -rf "$work/tree"
  mkdir "$work/tree"
  (cd "$root" && tar --exclude=./build --exclude=./.git -cf - .) | tar -xf - -C "$work/tree"
}

# expect <name> <pattern> <command...>: the command fails and says <pattern>.
expect() {
  local name="$1" pattern="$2"
  shift 2
  if out="$("$@" 2>&1)"; then
    echo "FAIL: $name: passed"
    failures=$((failures + 1))
  elif ! grep -qF -- "$pattern" <<<"$out"; then
    echo "FAIL: $name: did not say \"$pattern\":"
    echo "$out"
    failures=$((failures + 1))
  else
    echo "PASS: $name"
  fi
}

fresh
for check in check-layers check-deps; do
  if "$work/tree/scripts/$check" "$work/tree"; then echo "PASS: $check on the tree as it is"; else
    echo "FAIL: $check on the tree as it is"
    failures=$((failures + 1))
  fi
done

rules="$work/tree/src/timeclock/TimeClockRules.h"
for header in '<QtWidgets/QWidget>' '<QWidget>' '<QtWidgets>' '<QtPdfWidgets/QPdfView>'; do
  fresh
  sed -i "0,/^#include/s||#include $header\n#include|" "$rules"
  expect "check-layers: $header in a rules unit" \
    "src/timeclock/TimeClockRules.h includes $header: a unit without widgets includes a Qt widget header" \
    "$work/tree/scripts/check-layers" "$work/tree"
done
# Every folder without widgets, read from the folder alone.
for unit in framework/data/MemTable.cpp codec/DateTime.h capture/CaptureClientdm.h common/Global.cpp; do
  fresh
  echo '#include <QLabel>' >>"$work/tree/src/$unit"
  expect "check-layers: <QLabel> in $unit" "src/$unit includes <QLabel>" \
    "$work/tree/scripts/check-layers" "$work/tree"
done
fresh
echo '#include "framework/data/MemTable.h"' >>"$work/tree/src/codec/FDJson.cpp"
expect "check-layers: the codec including the framework" \
  "src/codec/FDJson.cpp includes \"framework/data/MemTable.h\": a lower folder includes a higher one" \
  "$work/tree/scripts/check-layers" "$work/tree"

fresh
sed -i 's/^  sqlite3 openssl$/  sqlite3 openssl libplanted-dev/' "$work/tree/scripts/setup"
expect "check-deps: a package of scripts/setup not in the table" "scripts/setup installs libplanted-dev" \
  "$work/tree/scripts/check-deps" "$work/tree"
fresh
echo 'find_package(Qt6 REQUIRED COMPONENTS Multimedia)' >>"$work/tree/src/maps/CMakeLists.txt"
expect "check-deps: a Qt component the table lacks" "the build looks for Qt6::Multimedia" \
  "$work/tree/scripts/check-deps" "$work/tree"
fresh
sed -i '/| Qt WebChannel |/d' "$work/tree/ARCHITECTURE.md"
expect "check-deps: a row taken out of the table" "the build looks for Qt6::WebChannel" \
  "$work/tree/scripts/check-deps" "$work/tree"

[ "$failures" -eq 0 ]
