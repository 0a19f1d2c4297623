#!/usr/bin/env bash
# script/sources-outside-groups on a small build: test programs that list
# their tests, real object files, and groups that run some of the tests. A
# source left out must be one no kept source links to (a shared fixture or
# helper, through a chain, a weak reference), nor the instantiation of a
# suite a group runs; a program no group runs keeps all its sources; a test
# whose source the program does not compile, or an object that cannot be
# read, stops the script.
set -uo pipefail

script="$(cd "$(dirname "$0")/../.." && pwd)/script/sources-outside-groups"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
build="$tree/build"
failures=0

# The script finds the checkout beside itself: this tree.
mkdir -p "$tree/script" "$tree/tests/x" "$tree/tests/y" "$build/tests"
cp "$script" "$tree/script/"

# add_source <program> <name> <code>: a source of the program, compiled where the
# build keeps its objects.
commands=()
add_source() {
  local object="tests/CMakeFiles/$1_tests.dir/$1/$2.o"
  printf '%s\n' "$3" >"$tree/tests/$1/$2"
  mkdir -p "$build/$(dirname "$object")"
  c++ -O0 -c "$tree/tests/$1/$2" -o "$build/$object" || exit 1
  commands+=("{\"directory\": \"$build\", \"command\": \"c++ -O0 -o $object -c $tree/tests/$1/$2\", \"file\": \"$tree/tests/$1/$2\"}")
}

# program <name> <suite.test:source>...: a test program that lists the tests
# (gtest's JSON listing), each run by ctest as <name>.<suite.test>.
program() {
  local name="$1" suites="" test
  shift
  for test in "$@"; do
    local suite="${test%%.*}" rest="${test#*.}"
    suites+="{\"name\": \"$suite\", \"testsuite\": [{\"name\": \"${rest%%:*}\", \"file\": \"$tree/tests/$name/${rest#*:}\"}]},"
    printf 'add_test([=[%s.%s.%s]=] "%s" "--gtest_filter=%s.%s")\n' "$name" "$suite" "${rest%%:*}" \
      "$build/tests/${name}_tests" "$suite" "${rest%%:*}" >>"$build/CTestTestfile.cmake"
  done
  printf '{"testsuites": [%s]}\n' "${suites%,}" >"$build/tests/${name}_tests.json"
  printf '#!/bin/sh\nfor a; do case "$a" in --gtest_output=json:*) cp "%s" "${a#--gtest_output=json:}";; esac; done\n' \
    "$build/tests/${name}_tests.json" >"$build/tests/${name}_tests"
  chmod +x "$build/tests/${name}_tests"
}

# expect <name> <exit code> <output> <expressions...>: runs the script on the build.
expect() {
  local name="$1" code="$2" expected="$3" output actual
  shift 3
  output=$("$tree/script/sources-outside-groups" "$build" 'Excluded' "$@" 2>&1)
  actual=$?
  if [ "$actual" != "$code" ] || [ "$output" != "$expected" ]; then
    printf '%s: exit %s, expected %s\n--- output:\n%s\n--- expected:\n%s\n' "$name" "$actual" "$code" "$output" \
      "$expected"
    failures=$((failures + 1))
  fi
}

add_source x A.cpp 'int Shared(); extern int Weak __attribute__((weak));
int Main() { return Shared() + (&Weak ? Weak : 0); }'
add_source x B.cpp 'int Chained(); int Shared() { return Chained(); }'
add_source x C.cpp 'int Chained() { return 1; }'
add_source x D.cpp 'int Alone() { return 2; }'
add_source x E.cpp 'int ForHelper() { return 3; }'
add_source x F.cpp 'int Weak = 4;'
add_source x Helper.cpp 'int ForHelper(); int Help() { return ForHelper(); }'
add_source x P.cpp 'int Pattern() { return 5; }'
add_source x I.cpp 'namespace { int gtest_RowsPattern_EvalGenerator_() { return 6; } }
int (*volatile generator)() = gtest_RowsPattern_EvalGenerator_;'
add_source y Y.cpp 'int Other() { return 7; }'
printf '[%s]\n' "$(IFS=,; echo "${commands[*]}")" >"$build/compile_commands.json"
program x Main.Test:A.cpp Shared.Test:B.cpp Chained.Test:C.cpp Alone.Test:D.cpp ForHelper.Test:E.cpp \
  Weak.Test:F.cpp Rows/Pattern.Case/0:P.cpp Instances.Test:I.cpp
program y Other.Test:Y.cpp

expect LinkedSourcesStay 0 "tests/x/D.cpp
tests/x/I.cpp
tests/x/P.cpp" '^x\.Main\.'
expect InstantiationStays 0 "tests/x/A.cpp
tests/x/B.cpp
tests/x/C.cpp
tests/x/D.cpp
tests/x/F.cpp" '^x\.Rows/'
expect ProgramNoGroupRunsStaysWhole 0 "" '^y\.'

sed -i "s|tests/x/D.cpp\"|tests/x/Fixture.h\"|" "$build/tests/x_tests.json"
expect TestInASourceNotCompiled 1 \
  "sources-outside-groups: Alone.Test of $build/tests/x_tests is defined in $tree/tests/x/Fixture.h, which the program does not compile" \
  '^x\.Main\.'

sed -i "s|tests/x/Fixture.h\"|tests/x/D.cpp\"|" "$build/tests/x_tests.json"
rm "$build/tests/CMakeFiles/x_tests.dir/x/C.cpp.o"
expect UnreadableObject 1 \
  "sources-outside-groups: cannot read the symbols of $build/tests/CMakeFiles/x_tests.dir/x/C.cpp.o: nm: '$build/tests/CMakeFiles/x_tests.dir/x/C.cpp.o': No such file" \
  '^x\.Main\.'

exit $((failures > 0))
