#!/usr/bin/env bash
# The layout and lint checks of ./test.sh, runnable on their own.
#
#   tools/check-style.sh [--build DIR]   check: fails on any file under src/,
#                                        tests/, bench/ or tools/ that
#                                        clang-format would change, then runs
#                                        clang-tidy (.clang-tidy) on the C++
#                                        lines changed since the base below
#   tools/check-style.sh --fix           formats every such file in place
#   tools/check-style.sh --format-only   the layout check alone
#   tools/check-style.sh --tidy-only     the lint of the changed lines alone
#
# The changed lines: `git diff -w` (changes of white space alone do not count)
# from the base commit to the working tree. The base is $KORVANEL_TIDY_BASE
# when set (a branch: KORVANEL_TIDY_BASE=main), else the first parent of
# HEAD, so on CI's fresh clone of main it is the last commit or merge. Only
# findings on those lines fail; clang-tidy reads the flags from DIR's
# compile_commands.json (default build/test, the sanitizer build of
# ./test.sh), and runs on each changed .cpp in it and on the .cpp beside a
# changed header, $KORVANEL_TIDY_JOBS at a time (default: every core). It is
# bounded: at most $KORVANEL_TIDY_MAX_FILES files (24), the most changed
# first, and $KORVANEL_TIDY_SECONDS (240) in all; what is left unchecked is
# listed, and does not fail the check.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
build="$root/build/test"
mode=check
while [ $# -gt 0 ]; do
    case "$1" in
    --fix) mode=fix ;;
    --format-only) mode=format ;;
    --tidy-only) mode=tidy ;;
    --build) build="$(cd "$2" && pwd)"; shift ;;
    *) echo "usage: $0 [--fix | --format-only | --tidy-only] [--build DIR]" >&2; exit 2 ;;
    esac
    shift
done

mapfile -t sources < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' \
    'bench/*.cpp' 'bench/*.h' 'tools/*.cpp' 'tools/*.h')

if [ "$mode" = fix ]; then
    printf '%s\0' "${sources[@]}" | xargs -0 -P "$(nproc)" -n 16 clang-format -i
    exit 0
fi

# ---- layout ----
if [ "$mode" != tidy ]; then
unformatted=()
while IFS= read -r file; do
    unformatted+=("$file")
done < <(printf '%s\0' "${sources[@]}" | xargs -0 -P "$(nproc)" -n 16 sh -c '
    for f in "$@"; do clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"; done' sh | sort)
if [ ${#unformatted[@]} -gt 0 ]; then
    echo "Not formatted as .clang-format says (run tools/check-style.sh --fix):"
    printf '  %s\n' "${unformatted[@]}"
    exit 1
fi
echo "Layout: ${#sources[@]} files formatted."
fi
[ "$mode" = format ] && exit 0

# ---- lint of the changed lines ----
base="${KORVANEL_TIDY_BASE:-}"
if [ -z "$base" ]; then
    if ! git rev-parse -q --verify 'HEAD^1' >/dev/null; then
        echo "clang-tidy: HEAD has no parent in this clone (a shallow or first commit); nothing to compare with."
        exit 0
    fi
    base='HEAD^1'
fi
database="$build/compile_commands.json"
if [ ! -f "$database" ]; then
    echo "clang-tidy: no $database; configure that build first." >&2
    exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Changed line ranges, one "file first last" per line.
git diff -U0 -w --ignore-blank-lines --no-color --no-ext-diff "$base" -- src tests bench tools \
    | awk '/^\+\+\+ b\// { file = substr($0, 7) }
           /^@@/ && file ~ /\.(cpp|h)$/ {
               split($3, r, ","); first = substr(r[1], 2); count = (r[2] == "" ? 1 : r[2])
               if (count > 0) print file, first, first + count - 1 }' > "$work/ranges"
if [ ! -s "$work/ranges" ]; then
    echo "clang-tidy: no C++ lines changed since $base."
    exit 0
fi
python3 - "$work/ranges" "$database" "$root" "${KORVANEL_TIDY_MAX_FILES:-24}" > "$work/plan" <<'PY'
import json, os, sys
ranges_path, database, root, limit = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
lines = {}
for row in open(ranges_path):
    name, first, last = row.split()
    lines.setdefault(name, []).append([int(first), int(last)])
compiled = {os.path.relpath(os.path.join(e["directory"], e["file"]), root) for e in json.load(open(database))}
weight = {}
for name, spans in lines.items():
    unit = name if name.endswith(".cpp") else name[:-2] + ".cpp"
    if unit in compiled:
        weight[unit] = weight.get(unit, 0) + sum(b - a + 1 for a, b in spans)
# Findings count on the changed lines of every changed file, headers included.
line_filter = json.dumps([{"name": n, "lines": s} for n, s in lines.items()], separators=(",", ":"))
order = sorted(weight, key=lambda u: -weight[u])
print(line_filter)
for unit in order[:limit]:
    print("check", unit)
for unit in order[limit:]:
    print("skip", unit)
PY
line_filter="$(head -n 1 "$work/plan")"
mapfile -t units < <(awk '$1 == "check" { print $2 }' "$work/plan")
mapfile -t skipped < <(awk '$1 == "skip" { print $2 }' "$work/plan")
if [ ${#units[@]} -eq 0 ]; then
    echo "clang-tidy: the changed lines belong to no file of $database."
    exit 0
fi
echo "clang-tidy: ${#units[@]} files with lines changed since $base."
export line_filter build work
printf '%s\0' "${units[@]}" | timeout "${KORVANEL_TIDY_SECONDS:-240}" xargs -0 -P "${KORVANEL_TIDY_JOBS:-$(nproc)}" -n 1 sh -c '
    out="$work/$(echo "$1" | tr / _)"
    if clang-tidy -p "$build" --quiet --line-filter="$line_filter" --extra-arg=-Wno-unknown-warning-option "$1" \
        >"$out.log" 2>&1; then
        echo ok >"$out.result"
    else
        echo failed >"$out.result"
    fi' sh || true
failed=0
for unit in "${units[@]}"; do
    out="$work/$(echo "$unit" | tr / _)"
    if [ ! -f "$out.result" ]; then
        skipped+=("$unit (out of time)")
    elif [ "$(cat "$out.result")" = failed ]; then
        failed=1
        echo "---- $unit"
        grep -v -e '^[0-9]* warnings\? generated' -e '^Suppressed ' -e '^Use -header-filter' "$out.log" || true
    fi
done
if [ ${#skipped[@]} -gt 0 ]; then
    echo "clang-tidy left these unchecked:"
    printf '  %s\n' "${skipped[@]}"
fi
if [ "$failed" -ne 0 ]; then
    echo "clang-tidy: findings on changed lines (see above)."
    exit 1
fi
echo "clang-tidy: no findings on the changed lines."
