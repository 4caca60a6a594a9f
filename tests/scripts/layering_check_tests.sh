#!/usr/bin/env bash
# The layering check on small source trees made here: each case writes its files, runs
# the check and looks for the line it must print (or for a pass).
# Usage: tests/scripts/layering_check_tests.sh <path of check_layering.sh>
set -uo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# case NAME EXPECTED FILE=TEXT...: EXPECTED is a line the check prints, or "pass".
case_of() {
  local name=$1 expected=$2 tree="$work/$1" output status
  shift 2
  mkdir -p "$tree"
  for entry in "$@"; do
    mkdir -p "$tree/$(dirname "${entry%%=*}")"
    printf '%b\n' "${entry#*=}" >"$tree/${entry%%=*}"
  done
  output=$("$check" "$tree" ${build:+"$build"} 2>&1)
  status=$?
  if [ "$expected" = pass ]; then
    [ $status -eq 0 ] && return
  elif [ $status -ne 0 ] && grep -qF -- "$expected" <<<"$output"; then
    return
  fi
  echo "FAILED $name: expected \"$expected\", status $status, got:"
  echo "$output"
  failed=1
}

build=""
case_of relative_include_upwards 'framework/runtime/a.cpp:1: framework/runtime/ may not include "framework/image/b.h"' \
  'framework/runtime/a.cpp=#include "../image/b.h"' 'framework/image/b.h=int b();'
case_of relative_include_to_a_sibling_folder_below pass \
  'framework/image/a.cpp=#include "../runtime/b.h"' 'framework/runtime/b.h=int b();'
case_of relative_x11_header 'framework/image/a.cpp:1: <X11/Xlib.h> belongs to platform/ only' \
  'framework/image/a.cpp=#include "../../X11/Xlib.h"' 'X11/Xlib.h=int x();'
case_of two_files_including_each_other 'framework/image: include circle: ' \
  'framework/image/a.cpp=#include "framework/image/a.h"\n#include "framework/image/b.h"' 'framework/image/a.h=int a();' \
  'framework/image/b.cpp=#include "framework/image/a.h"' 'framework/image/b.h=int b();'
case_of a_circle_of_three_by_bare_names 'camera: include circle: ' \
  'camera/a.h=#include "b.h"' 'camera/b.cpp=#include "c.h"' 'camera/b.h=int b();' 'camera/c.h=#include "a.h"'
case_of a_chain_without_a_circle pass \
  'camera/a.cpp=#include "b.h"' 'camera/b.h=int b();' 'camera/b.cpp=#include "b.h"\n#include "c.h"' 'camera/c.h=int c();'
case_of circles_count_one_folder_only pass \
  'framework/image/a.cpp=#include "framework/runtime/a.h"' 'framework/runtime/a.h=int a();' \
  'framework/runtime/a.cpp=#include "framework/runtime/a.h"'

# Link lines of a folder without X: one without X, one with it.
build="$work/build"
mkdir -p "$build/camera/CMakeFiles/plain.dir" "$build/camera/CMakeFiles/with_x.dir"
echo 'c++ main.o -o plain libkvr_camera.a /usr/lib/libv4l2.so' >"$build/camera/CMakeFiles/plain.dir/link.txt"
case_of a_link_line_without_x pass 'camera/a.cpp=int a();'
echo 'c++ main.o -o with_x libkvr_camera.a /usr/lib/x86_64-linux-gnu/libX11.so /usr/lib/libGraphicsMagick++.so' \
  >"$build/camera/CMakeFiles/with_x.dir/link.txt"
case_of a_link_line_with_x 'camera/with_x links libGraphicsMagick++.so libX11.so (X belongs to platform/)' \
  'camera/a.cpp=int a();'

[ $failed -eq 0 ] && echo "layering check: every case as expected"
exit $failed
