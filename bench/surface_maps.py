"""Reads freecells_surface outputs (bench/work/surface-K.dat) and prints, for each K, the
heat map of time over the largest square's as a Markdown table, the worst cell and the
slowest cells with the cost model's estimate; draws each map as bench/surface-K.png. With
--avx2-only (first), the scans of the programs built as AVX2-only (bench/work/surface-avx2-K.dat),
drawn as bench/surface-avx2-K.png.
A cell's ratio is max(t, 50 ms) / max(t_square, 50 ms); t_square is the faster of the
largest square's two measurements (first and last). Where the scan timed its slowest cells
again in rounds alternating with the largest square ("retime" lines), those cells take the
median ratio of their rounds, in the maps and for the worst cell."""
import os
import subprocess
import sys

FLOOR = 0.05
TARGET = 1.5


def label(side):
    if side == 2147483647:
        return "2^31-1"
    for unit, name in ((10**9, "G"), (10**6, "M"), (10**3, "k")):
        if side >= unit:
            return "%d%s" % (side // unit, name)
    return str(side)


def read(path):
    """The scan's rows, its cells timed again, the load averages before and after it, the
    commit its programs were built from and the cores it ran on."""
    rows, retimed, loads, commit, cores = [], {}, [], None, None
    for line in open(path):
        fields = line.split()
        if fields[0] == "commit":
            commit = fields[1]
        elif fields[0] == "cores":
            cores = fields[1]
        elif fields[0] == "load":
            loads.append(" ".join(fields[1:]))
        elif fields[0] == "retime":
            w, h, _, ratio, t, t_square = fields[1:]
            retimed[(int(w), int(h))] = (float(ratio), float(t), float(t_square))
        else:
            w, h, k, t, units, ns, method = fields
            rows.append((int(w), int(h), int(k), float(t), units, ns, method))
    return rows, retimed, loads, commit, cores


def floored(ratio, t, t_square):
    """A round's ratio with cells under 50 ms counted as 50 ms."""
    if t >= FLOOR and t_square >= FLOOR:
        return ratio
    return max(t, FLOOR) / max(t_square, FLOOR)


def heat_map_png(k, sides, ratio, path):
    data = "\n".join(
        " ".join("%.4f" % ratio[(w, h)] for w in sides) for h in sides)
    tics = lambda axis: ", ".join('"%s" %d' % (label(s), i) for i, s in enumerate(sides))
    script = f"""
set terminal pngcairo size 900,760 noenhanced
set output '{path}'
set title 'time / largest square, K = {k} (cells under 50 ms as 50 ms)'
set xlabel 'W'
set ylabel 'H'
set xtics ({tics('x')}) rotate by 45 right
set ytics ({tics('y')})
set cbrange [0:{max(2.0, max(ratio.values())):.2f}]
set palette defined (0 'white', 1 '#8fbf8f', {TARGET} '#f0c040', 2 '#d04020')
set cblabel 'ratio'
unset key
plot '-' matrix with image, '-' matrix using 1:2:(sprintf('%.2f', $3)) with labels font ',7'
{data}
e
{data}
e
"""
    subprocess.run(["gnuplot"], input=script, text=True, check=True)


def header(avx2_only, commits):
    """The file's opening: what wrote it, when, on which processor, from which commits, and as
    which kind."""
    model, family = "unknown processor", "?"
    for line in open("/proc/cpuinfo"):
        if line.startswith("cpu family"):
            family = line.split(":", 1)[1].strip()
        if line.startswith("model name"):
            model = line.split(":", 1)[1].strip()
            break
    model = f"{model} (family {family}, {os.cpu_count()} cores)"
    date = subprocess.run(["date", "-u", "+%Y-%m-%d"], capture_output=True, text=True).stdout.strip()
    run = f"the count of {' and '.join(commits)}"
    if avx2_only:
        print("# The cost surface, built as AVX2-only\n")
        print(f"Produced by `bench/surface --avx2-only` (which `bench/run` runs) on {date}, {model}, "
              "built as AVX2-only (the bench-avx2-only preset, -DFREECELLS_AVX2_ONLY=ON: no copy "
              f"that needs an AVX-512 set is chosen), {run}; not edited by hand.")
    else:
        print("# The cost surface\n")
        print(f"Produced by `bench/run` (through `bench/surface`) on {date}, {model}, {run}; not "
              "edited by hand.")
    print("Each map is one K: every board W x H timed against the largest square at the same K.\n")


def main():
    worst_overall = []
    paths = sys.argv[1:]
    avx2_only = paths[:1] == ["--avx2-only"]
    paths = paths[1:] if avx2_only else paths
    scans = [read(path) for path in paths]
    # The commit each scan's programs were built from (bench/surface writes it; else this one's).
    head = subprocess.run(["git", "rev-parse", "--short", "HEAD"], capture_output=True,
                          text=True).stdout.strip()
    header(avx2_only, sorted({scan[3] or head for scan in scans}))
    for rows, retimed, loads, _, cores in scans:
        k = rows[0][2]
        squares = [r[3] for r in (rows[0], rows[-1])]
        reference = min(squares)
        cells = {(r[0], r[1]): r for r in rows[1:-1]}
        sides = sorted({w for w, _ in cells})
        scan_ratio = {key: max(r[3], FLOOR) / max(reference, FLOOR) for key, r in cells.items()}
        ratio = dict(scan_ratio)
        for key, (r, t, t_square) in retimed.items():
            ratio[key] = floored(r, t, t_square)
        worst = max(ratio, key=ratio.get)
        met = "met" if ratio[worst] <= TARGET else "NOT met"
        worst_overall.append((k, ratio[worst]))
        print(f"## K = {k}\n")
        how = (f"median of {label(worst[0])} x {label(worst[1])}'s rounds against the square "
               f"({retimed[worst][1]:.3f} s against {retimed[worst][2]:.3f} s)"
               if worst in retimed else f"{cells[worst][3]:.3f} s in the scan")
        print(f"Largest square: {reference:.3f} s (faster of {squares[0]:.3f} s and "
              f"{squares[1]:.3f} s). Worst cell: {label(worst[0])} x {label(worst[1])}, "
              f"**{ratio[worst]:.2f}x** the largest square, {how} "
              f"(target <= {TARGET}x: {met}).\n")
        if loads:
            on = f" on core {cores}" if cores and cores.isdigit() else (
                f" on cores {cores}" if cores else "")
            print(f"Load average (1, 5, 15 minutes) before the scan{on}: {loads[0]}; after it: "
                  f"{loads[-1]}.\n")
        if retimed:
            print(f"The {len(retimed)} slowest cells of the scan were timed again in rounds, each "
                  "the largest square and then each of them; their ratios below are the median "
                  "of their rounds' (the scan's own ratio is in the last table).\n")
        print("Time over the largest square's, H down the side, W across:\n")
        print("| H \\ W | " + " | ".join(label(s) for s in sides) + " |")
        print("|---" * (len(sides) + 1) + "|")
        for h in reversed(sides):
            print(f"| {label(h)} | " +
                  " | ".join("%.2f" % ratio[(w, h)] for w in sides) + " |")
        print("\nThe slowest cells, with the cost model's estimate (units) and time per unit "
              "(the rounds' columns are empty for cells not timed again):\n")
        print("| W x H | s | scan ratio | rounds: s | rounds: square s | rounds: ratio | units "
              "| ns/unit | method |")
        print("|---|---|---|---|---|---|---|---|---|")
        # The slowest of the scan, and past the cells timed again those that come next, whose
        # scan ratio may be the worst.
        for key in sorted(cells, key=lambda c: -cells[c][3])[:max(8, len(retimed) + 4)]:
            _, _, _, t, units, ns, method = cells[key]
            again = (f"{retimed[key][1]:.3f} | {retimed[key][2]:.3f} | {ratio[key]:.2f}"
                     if key in retimed else " | | ")
            print(f"| {label(key[0])} x {label(key[1])} | {t:.3f} | {scan_ratio[key]:.2f} | "
                  f"{again} | {units} | {ns} | {method} |")
        print()
        heat_map_png(k, sides, ratio, f"bench/surface{'-avx2' if avx2_only else ''}-{k}.png")
    print("Worst cell per K: " +
          ", ".join(f"K = {k}: {r:.2f}x" for k, r in worst_overall) + ".")


main()
