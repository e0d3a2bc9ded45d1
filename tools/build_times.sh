#!/usr/bin/env bash
# Runs ./test.sh cold and prints where its time goes: configure, compile,
# link and test of each build folder, wall and CPU time.
#   tools/build_times.sh [TREE]      (default: this repository)
# Cold means empty build folders and no ccache: the script removes build/,
# build-asan/, build-tsan/ and build-fuzz/ of TREE and sets CCACHE_DISABLE=1.
# Pin it as the budget asks:  taskset -c 0,1 tools/build_times.sh
set -euo pipefail
tree=$(cd "${1:-$(dirname "$0")/..}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
log=$work/phases.log

# cmake and ctest wrappers on PATH record each step of test.sh as it runs.
mkdir "$work/bin"
for tool in cmake ctest; do
    real=$(command -v $tool)
    cat >"$work/bin/$tool" <<WRAP
#!/usr/bin/env bash
phase=configure dir=
args=("\$@")
for ((i = 0; i < \${#args[@]}; i++)); do
    case "\${args[i]}" in
        --build) phase=build; dir=\${args[i+1]} ;;
        -B) dir=\${args[i+1]} ;;
        --test-dir) phase=test; dir=\${args[i+1]} ;;
    esac
done
exec /usr/bin/time -a -o "$log" -f "\$phase \$dir %e %U %S" "$real" "\$@"
WRAP
    chmod +x "$work/bin/$tool"
done

# The machine's speed moves by a third from one hour to the next: a fixed
# compile, the same in every tree, timed before and after the run puts the
# speed on record beside it.
reference() {
    printf '#include <bits/stdc++.h>\nint main() { std::regex r("a+b"); return std::regex_match("aab", r); }\n' |
        /usr/bin/time -f %e c++ -std=c++20 -O2 -x c++ -c - -o /dev/null 2>&1 | tail -n 1
}
before=$(reference)

cd "$tree"
rm -rf build build-asan build-tsan build-fuzz
start=$(date +%s.%N)
# The output of test.sh stays in build-times.log beside the build folders.
CCACHE_DISABLE=1 PATH="$work/bin:$PATH" /usr/bin/time -o "$work/total" -f "%e %U %S" ./test.sh >build-times.log 2>&1 || {
    tail -n 60 build-times.log; echo "test.sh failed"; exit 1; }

python3 - "$log" "$work/total" build build-asan build-tsan build-fuzz <<'PY'
import sys, os
log, total, dirs = sys.argv[1], sys.argv[2], sys.argv[3:]
steps = {}
for line in open(log):
    p = line.split()
    if len(p) != 5 or p[0] not in ("configure", "build", "test"):
        continue
    steps[(p[0], p[1])] = tuple(float(x) for x in p[2:5])

def edges(d):
    # .ninja_log v5: start end mtime output hash; one line per output.
    seen, out = set(), []
    for line in open(os.path.join(d, ".ninja_log")):
        if line.startswith("#"):
            continue
        s, e, _, name, h = line.split("\t")
        key = (s, e, h)
        if key in seen:
            continue
        seen.add(key)
        s, e = int(s) / 1000, int(e) / 1000
        if name.endswith((".o", ".gch", ".pch")):
            kind = "compile"
        elif name.endswith(".a") or "CMakeFiles" not in name and "." not in os.path.basename(name):
            kind = "link"
        else:
            kind = "other"
        out.append((kind, s, e))
    return out

def union(iv):
    iv.sort(); tot = 0; cur = None
    for s, e in iv:
        if cur and s <= cur[1]:
            cur[1] = max(cur[1], e)
        else:
            if cur: tot += cur[1] - cur[0]
            cur = [s, e]
    if cur: tot += cur[1] - cur[0]
    return tot

def m(sec):
    return "%d:%02d" % (int(sec) // 60, int(sec) % 60)

tw, tu, ts = (float(x) for x in open(total).read().split())
rest = (tw - sum(v[0] for v in steps.values()), 0.0,
        tu + ts - sum(v[1] + v[2] for v in steps.values()))
print("| build | configure | compile | link | test | all |")
print("|---|---|---|---|---|---|")
for d in dirs:
    if ("build", d) not in steps:
        continue
    ed = edges(d)
    cells = []
    c = steps[("configure", d)]
    cells.append("%s / %s" % (m(c[0]), m(c[1] + c[2])))
    for kind in ("compile", "link"):
        iv = [(s, e) for k, s, e in ed if k == kind]
        cells.append("%s / %s" % (m(union(iv)), m(sum(e - s for s, e in iv))))
    # The corpus run of the fuzz targets is no ctest: it is what test.sh spent
    # outside the recorded steps (the package check is the rest of it).
    t = steps.get(("test", d)) or rest
    cells.append("%s / %s" % (m(t[0]), m(t[1] + t[2])))
    b = steps[("build", d)]
    wall = c[0] + b[0] + t[0]; cpu = c[1] + c[2] + b[1] + b[2] + t[1] + t[2]
    cells.append("%s / %s" % (m(wall), m(cpu)))
    print("| %s/ | %s |" % (d, " | ".join(cells)))
w, u, s = (float(x) for x in open(total).read().split())
print("| **./test.sh** | | | | | **%s / %s** (user %s, system %s) |" % (m(w), m(u + s), m(u), m(s)))
print()
print("cells: wall / CPU (minutes:seconds); compile and link: wall while at least one such step ran / sum of the steps' times")
PY
echo "reference compile (the machine's speed): ${before} s before the run, $(reference) s after"
# Tests run in each build, as ctest counted them.
grep -E "tests passed|Total Test time|^regress:" build-times.log
