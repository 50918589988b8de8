#!/usr/bin/env bash
# Checks that the C++ lines changed since BASE (default: where this branch
# left main) are formatted as .clang-format says; only the changed lines are
# looked at, as the rest of a file is not this change's to reformat.
#   scripts/check_format.sh [BASE]     exit status 1 and the diff when not
# Format them with: git clang-format BASE
set -euo pipefail
cd "$(dirname "$0")/.."
base="${1:-$(git merge-base HEAD main 2>/dev/null || git rev-parse HEAD~1)}"
if ! command -v git-clang-format >/dev/null; then
  echo "check_format.sh: git-clang-format not found (package clang-format)" >&2
  exit 2
fi
out=$(git clang-format --diff --extensions cpp,h "$base" -- || true)
if [ -n "$out" ] && ! grep -q -E '^(no modified files to format|clang-format did not modify any files)$' <<<"$out"; then
  echo "$out"
  echo "check_format.sh: lines changed since $base are not formatted (git clang-format $base)" >&2
  exit 1
fi
echo "check_format.sh: the lines changed since $base are formatted"
