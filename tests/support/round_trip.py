#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Round trips of UDP datagrams across a test's path.

  round_trip.py echo ADDRESS PORT   echoes 10 datagrams (or until none came for 5 s);
                                    prints "echoing" once it listens
  round_trip.py send ADDRESS PORT   sends 10 datagrams 50 ms apart to that echo and
                                    waits up to 2 s after the last for the answers;
                                    prints "BACK QUICKEST SLOWEST" (how many came
                                    back, and their round trips in ms)
"""
import socket
import sys
import time

COUNT = 10


def echo(address):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(address)
    s.settimeout(5)
    print("echoing", flush=True)
    try:
        for _ in range(COUNT):
            data, sender = s.recvfrom(64)
            s.sendto(data, sender)
    except socket.timeout:
        pass


def send(address):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.settimeout(0.005)  # short, so that an answer is timed when it comes
    sent, trips = [], []
    while len(trips) < COUNT:
        now = time.monotonic()
        if len(sent) < COUNT and (not sent or now >= sent[-1] + 0.05):
            sent.append(now)
            s.sendto(bytes([len(sent) - 1]), address)
        if len(sent) == COUNT and now > sent[-1] + 2:
            break
        try:
            data, _ = s.recvfrom(64)
        except socket.timeout:
            continue
        if len(data) == 1 and data[0] < len(sent):
            trips.append(time.monotonic() - sent[data[0]])
    ms = [round(1000 * t) for t in trips] or [0]
    print(len(trips), min(ms), max(ms))


if __name__ == "__main__":
    if len(sys.argv) != 4 or sys.argv[1] not in ("echo", "send"):
        sys.exit(__doc__)
    {"echo": echo, "send": send}[sys.argv[1]]((sys.argv[2], int(sys.argv[3])))
