#!/usr/bin/env bash
# Fails when a source file includes a header of a folder above it (dependencies point
# downwards only), a platform-internal header from outside the platform, or an X11,
# FreeType, fontconfig or V4L2 header outside the one folder allowed to see it; when the
# files of one folder include each other's headers in a circle; and, given a build
# folder, when a target of a folder that must not see X links an X11, FreeType,
# fontconfig or codec library.
# Usage: scripts/check_layering.sh [source root] [build folder]
set -uo pipefail
root="${1:-$(dirname "$0")/..}"
build=""
if [ -n "${2:-}" ]; then build=$(cd "$2" && pwd) || exit 2; fi
cd "$root" || exit 2

# The project folders each folder may include from (besides its own); a folder stands
# for its sub-folders too.
allowed_for() {
  case "$1" in
    base) echo "base" ;;
    platform) echo "base platform" ;;
    stereo) echo "base stereo" ;;
    lenti) echo "base lenti" ;;
    media) echo "base media" ;;
    camera) echo "base platform media camera" ;;
    framework/runtime) echo "base platform framework/runtime" ;;
    framework/image) echo "base platform framework/runtime framework/image" ;;
    framework/text) echo "base platform framework/runtime framework/text" ;;
    framework) echo "base platform framework" ;;
    app) echo "base platform stereo lenti media camera framework app" ;;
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

# Sets `normalised` to the path with its "." and ".." parts resolved.
normalise() {
  local part parts=()
  local IFS=/
  for part in $1; do
    case "$part" in
      "" | .) ;;
      ..) [ ${#parts[@]} -gt 0 ] && unset 'parts[-1]' ;;
      *) parts+=("$part") ;;
    esac
  done
  normalised="${parts[*]}"
}

failures=0
fail() {
  echo "$1"
  failures=$((failures + 1))
}

# "unit header-unit" pairs of files of one folder, for the circle check: a unit is a
# file name without its ending, so a header and its source count as one.
declare -A folder_edges=()

while IFS= read -r file; do
  dir=$(dirname "$file")
  layer=$(folder_of_header "$file")
  [ "$dir" = framework ] && layer=framework
  allowed=$(allowed_for "$layer")
  while IFS= read -r line; do
    number=${line%%:*}
    [[ "$line" =~ include[[:space:]]*([\"\<])([^\">]+) ]] || continue
    header=${BASH_REMATCH[2]}
    # A quoted name is looked for beside the including file first, as the compiler does.
    if [ "${BASH_REMATCH[1]}" = '"' ] && [ -f "$dir/$header" ]; then
      normalise "$dir/$header"
    else
      normalise "$header"
    fi
    header=$normalised
    case "$header" in
      X11/* | ft2build.h | freetype/* | fontconfig/*)
        [ "$layer" = platform ] || fail "$file:$number: <$header> belongs to platform/ only" ;;
      linux/videodev2.h | libv4l*)
        [ "$layer" = camera ] || fail "$file:$number: <$header> belongs to camera/ only" ;;
      platform/x11/*)
        [ "$layer" = platform ] || fail "$file:$number: \"$header\" is internal to platform/" ;;
    esac
    if [ "${header%/*}" = "$dir" ] && [ "${header%.*}" != "${file%.*}" ]; then
      folder_edges[$dir]+="${file%.*} ${header%.*}"$'\n'
    fi
    target=$(folder_of_header "$header")
    [ -n "$target" ] && [ -n "$(allowed_for "$target")" ] || continue
    permitted=no
    for folder in $allowed; do
      [[ "$target" == "$folder" || "$target" == "$folder"/* ]] && permitted=yes
    done
    [ "$permitted" = yes ] || fail "$file:$number: $layer/ may not include \"$header\""
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include' "$file")
done < <(find base platform stereo lenti media camera framework app -type f \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | sort)

# tsort names the members of each circle it meets, one per line after its header line.
for dir in "${!folder_edges[@]}"; do
  circle=""
  while IFS= read -r line; do
    if [[ "$line" == *"input contains a loop"* ]]; then
      [ -n "$circle" ] && fail "$dir: include circle:$circle"
      circle=""
    else
      circle+=" ${line##*/}"
    fi
  done < <(printf '%s' "${folder_edges[$dir]}" | tsort 2>&1 >/dev/null)
  [ -n "$circle" ] && fail "$dir: include circle:$circle"
done

# The link lines of the folders below the platform (as the Makefile generator writes them
# for each target, the way ./test and ./run build): none may name an X11, FreeType,
# fontconfig or codec library. Their programs need not show it: the linker leaves out
# libraries a program does not use.
if [ -n "$build" ]; then
  for dir in base stereo lenti media camera; do
    for link_line in "$build/$dir"/CMakeFiles/*.dir/link.txt; do
      [ -f "$link_line" ] || continue
      libraries=$(grep -oE 'lib(X11|Xext|Xrender|xcb|fontconfig|freetype|GraphicsMagick)[^/ ]*\.(so|a)' "$link_line" |
                  sort -u | tr '\n' ' ')
      target=$(basename "$(dirname "$link_line")" .dir)
      [ -z "$libraries" ] || fail "$dir/$target links ${libraries}(X belongs to platform/)"
    done
  done
fi

if [ "$failures" -gt 0 ]; then
  echo "layering: $failures forbidden include(s) or link(s)"
  exit 1
fi
echo "layering: every include points downwards, no folder's files include each other in a circle"
