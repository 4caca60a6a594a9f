#!/usr/bin/env bash
# Fails when a source file includes a header of a folder above it (dependencies point
# downwards only), a platform-internal header from outside the platform, or an X11,
# FreeType, fontconfig or V4L2 header outside the one folder allowed to see it.
# Usage: scripts/check_layering.sh [source root]
set -uo pipefail
root="${1:-$(dirname "$0")/..}"
cd "$root" || exit 2

# The project folders each folder may include from (besides its own); a folder stands
# for its sub-folders too.
allowed_for() {
  case "$1" in
    base) echo "base" ;;
    platform) echo "base platform" ;;
    stereo) echo "base stereo" ;;
    media) echo "base media" ;;
    camera) echo "base platform media camera" ;;
    framework/runtime) echo "base platform framework/runtime" ;;
    framework/image) echo "base platform framework/runtime framework/image" ;;
    framework/text) echo "base platform framework/runtime framework/text" ;;
    framework) echo "base platform framework" ;;
    app) echo "base platform stereo media camera framework app" ;;
  esac
}

# The folder a project header belongs to, as the layers count folders.
folder_of_header() {
  case "$1" in
    framework/runtime/*) echo framework/runtime ;;
    framework/image/*) echo framework/image ;;
    framework/text/*) echo framework/text ;;
    framework/*) echo framework ;;
    */*) echo "${1%%/*}" ;;
    *) echo "" ;;
  esac
}

failures=0
fail() {
  echo "$1"
  failures=$((failures + 1))
}

while IFS= read -r file; do
  dir=$(dirname "$file")
  layer=$(folder_of_header "$file")
  [ "$dir" = framework ] && layer=framework
  allowed=$(allowed_for "$layer")
  while IFS= read -r line; do
    number=${line%%:*}
    [[ "$line" =~ include[[:space:]]*[\"\<]([^\">]+) ]] || continue
    header=${BASH_REMATCH[1]}
    case "$header" in
      X11/* | ft2build.h | freetype/* | fontconfig/*)
        [ "$layer" = platform ] || fail "$file:$number: <$header> belongs to platform/ only" ;;
      linux/videodev2.h | libv4l*)
        [ "$layer" = camera ] || fail "$file:$number: <$header> belongs to camera/ only" ;;
      platform/x11/*)
        [ "$layer" = platform ] || fail "$file:$number: \"$header\" is internal to platform/" ;;
    esac
    target=$(folder_of_header "$header")
    [ -n "$target" ] && [ -n "$(allowed_for "$target")" ] || continue
    permitted=no
    for folder in $allowed; do
      [[ "$target" == "$folder" || "$target" == "$folder"/* ]] && permitted=yes
    done
    [ "$permitted" = yes ] || fail "$file:$number: $layer/ may not include \"$header\""
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include' "$file")
done < <(find base platform stereo media camera framework app -type f \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | sort)

if [ "$failures" -gt 0 ]; then
  echo "layering: $failures forbidden include(s)"
  exit 1
fi
echo "layering: every include points downwards"
