#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""How smoothly a racing game drew the others, from its QUORREL_TRACE=1 output.

Reads the game's `other N T X Y Z` lines (one a frame for each capsule drawn,
T the game's clock in seconds) and prints, for each capsule, how it moved
while it walked:

  other N: walking in F of D frames (S s, R frames a second, the longest L s);
  stood in P % of them, largest step X x the mean

A frame's step is taken as a speed, its distance over the time since the frame
before it by T: a frame that took long (a busy machine, a software renderer)
moves the capsule further, as it should, and is not a jerk. The mean is the
capsule's mean speed over the second around the frame (its path over
[T - 0.5, T + 0.5] by the time that took), so that a walker that slows on a
climb or speeds up on a slope is compared with itself; of its two halves,
the faster one, as a walker that stops or sets off within that second walks
at the speed of that half. A frame "stood" when its speed was under a tenth
of that mean.

Only frames where the capsule walks count:
- it got at least 0.25 units away both over the half second before the frame
  and the half second after it; a capsule that has really stopped (or starts
  from a stop) fails one side, while one that stalls for a moment on the
  screen between steps of its walk passes both;
- its mean speed over that second is no more than 6 units a second, a little
  over the walk's 4: faster is a fall, a slide or a jump to the start, as the
  player really moved;
- the trace covers the whole second, with no more than 0.3 s between two
  of its lines (more is a capsule hidden near the camera, or a game that
  stalled: the trace is cut there).
Frames under 5 ms after the one before are joined to the next one: the trace's
0.1 ms and 1 mm are too coarse for such a short step.

With --stood-at-most, --largest-at-most and --walking-at-least it judges:
every capsule that walked for at least that many seconds must meet both
limits, and one must have; the status is then 1 when it fails. --judge N,N
takes only those capsules; --worst N lists each one's N largest steps.
"""
import argparse
import bisect
import math
import re
import sys

HALF = 0.5           # seconds on each side of a frame
AWAY = 0.25          # units it must get away on each side
FASTEST_WALK = 6.0   # units a second
SHORTEST = 0.005     # seconds
GAP = 0.3            # seconds between lines that cut the trace
STOOD = 0.1          # of the mean speed

LINE = re.compile(r"^other (\d+) (-?[0-9.]+) (-?[0-9.]+) (-?[0-9.]+) (-?[0-9.]+)$")


def read_tracks(lines):
    tracks = {}
    for line in lines:
        m = LINE.match(line.strip())
        if not m:
            continue
        t, x, y, z = (float(v) for v in m.groups()[1:])
        points = tracks.setdefault(int(m.group(1)), [])
        if points and t - points[-1][0] < SHORTEST:
            continue  # the step from the point before goes to the next frame
        points.append((t, x, y, z))
    return tracks


def stretches(points):
    """The trace cut where its lines are more than GAP apart."""
    start = 0
    for i in range(1, len(points)):
        if points[i][0] - points[i - 1][0] > GAP:
            yield points[start:i]
            start = i
    yield points[start:]


def walking_frames(points):
    """(T, its duration, speed, the mean it is judged by) of each frame that counts."""
    times = [p[0] for p in points]
    where = [p[1:] for p in points]
    # path[i]: the distance along the trace from its first point to point i.
    path = [0.0]
    for i in range(1, len(points)):
        path.append(path[-1] + math.dist(where[i], where[i - 1]))
    for i in range(1, len(points)):
        t = times[i]
        if t - HALF < times[0] or t + HALF > times[-1]:
            continue
        lo = bisect.bisect_right(times, t - HALF) - 1   # the last point at or before t - HALF
        hi = bisect.bisect_left(times, t + HALF)        # the first at or after t + HALF
        if math.dist(where[lo], where[i]) < AWAY or math.dist(where[i], where[hi]) < AWAY:
            continue
        if (path[hi] - path[lo]) / (times[hi] - times[lo]) > FASTEST_WALK:
            continue
        # The faster of its half seconds: one walking, the other running
        # into a stop, the stop would make the walk look fast.
        mean = max((path[i] - path[lo]) / (times[i] - times[lo]), (path[hi] - path[i]) / (times[hi] - times[i]))
        dt = times[i] - times[i - 1]
        yield t, dt, math.dist(where[i], where[i - 1]) / dt, mean


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("trace", help="the game's standard output (with QUORREL_TRACE=1)")
    parser.add_argument("--stood-at-most", type=float, metavar="PERCENT")
    parser.add_argument("--largest-at-most", type=float, metavar="TIMES")
    parser.add_argument("--walking-at-least", type=float, default=10.0, metavar="SECONDS")
    parser.add_argument("--judge", metavar="N,N...", help="print and judge only these capsules")
    parser.add_argument("--worst", type=int, default=0, metavar="N", help="and list the N largest steps of each")
    args = parser.parse_args()
    with open(args.trace, errors="replace") as f:
        tracks = read_tracks(f)
    judging = args.stood_at_most is not None or args.largest_at_most is not None
    judged = failed = 0
    judged_numbers = {int(n) for n in args.judge.split(",")} if args.judge else set()
    for number in sorted(tracks):
        if judged_numbers and number not in judged_numbers:
            continue
        frames = [f for part in stretches(tracks[number]) for f in walking_frames(part)]
        seconds = sum(f[1] for f in frames)
        stood = sum(1 for f in frames if f[2] < STOOD * f[3])
        share = 100 * stood / len(frames) if frames else 0.0
        largest = max((f[2] / f[3] for f in frames), default=0.0)
        print(f"other {number}: walking in {len(frames)} of {len(tracks[number])} frames ({seconds:.1f} s, "
              f"{len(frames) / seconds if seconds else 0:.0f} frames a second, "
              f"the longest {max((f[1] for f in frames), default=0):.3f} s); "
              f"stood in {share:.2f} % of them, largest step {largest:.2f} x the mean")
        for t, dt, speed, mean in sorted(frames, key=lambda f: f[2] / f[3], reverse=True)[:args.worst]:
            print(f"  at {t:.3f} s: {speed:.2f} units a second over {1000 * dt:.0f} ms, "
                  f"{speed / mean:.2f} x its mean of {mean:.2f}")
        if not judging or seconds < args.walking_at_least:
            continue
        judged += 1
        if args.stood_at_most is not None and share > args.stood_at_most:
            print(f"  stood in more than {args.stood_at_most} % of its frames")
            failed += 1
        if args.largest_at_most is not None and largest > args.largest_at_most:
            print(f"  a step over {args.largest_at_most} x the mean")
            failed += 1
    if not tracks:
        print("no other capsule was drawn")
    if judging and judged == 0:
        print(f"no capsule walked for {args.walking_at_least} s")
        return 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
