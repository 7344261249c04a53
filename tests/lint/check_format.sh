#!/usr/bin/env bash
# Fails when a C++ file under src/, tools/, tests/ or bench/ differs from what clang-format makes of it
# with the project's .clang-format. Mend with: tests/lint/check_format.sh --fix [ROOT]
set -euo pipefail

fix=0
if [ "${1:-}" = "--fix" ]; then
    fix=1
    shift
fi
root="$(cd "${1:-$(dirname "$0")/../..}" && pwd)"
cd "$root"

# The version the style file was written against; another major version may format differently.
formatter=""
for candidate in clang-format-14 clang-format; do
    if command -v "$candidate" >/dev/null 2>&1; then
        formatter="$candidate"
        break
    fi
done
if [ -z "$formatter" ]; then
    echo "format: clang-format is not installed (apt-get install clang-format-14)" >&2
    exit 1
fi

mapfile -d '' files < <(find src tools tests bench -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
if [ "$fix" -eq 1 ]; then
    "$formatter" -i "${files[@]}"
    echo "format: formatted ${#files[@]} files"
    exit 0
fi
if ! "$formatter" --dry-run --Werror "${files[@]}"; then
    echo "format: the files above differ from .clang-format; run tests/lint/check_format.sh --fix" >&2
    exit 1
fi
echo "format: ${#files[@]} files match .clang-format"
