#!/usr/bin/env bash
# Runs the scene maker into a scratch folder and compares every file it writes with the
# stored one. Usage: generated_pairs_match.sh MAKER DATA_DIR
set -uo pipefail
maker="$1" data="$2"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$maker" "$scratch" >/dev/null || exit 1
status=0
while IFS= read -r file; do
  relative="${file#"$scratch"/}"
  if ! cmp -s "$file" "$data/$relative"; then
    echo "differs from its maker's output: $data/$relative (make it again with $maker)"
    status=1
  fi
done < <(find "$scratch" -type f | sort)
exit $status
