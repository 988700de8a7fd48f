#!/usr/bin/env python3
"""What the real-stack checks read from a trace of ombrix-update (JSON Lines).

trace_facts.py opened TRACE           the paths the run opened, one a line
trace_facts.py requests TRACE         the reports written, a repeated one (a retry) once
trace_facts.py same-requests A B      exit 0 when both runs wrote the same requests
trace_facts.py longest-write TRACE    the longest a write took, in ms (from the event before)
"""
import json
import sys


def events(path):
    with open(path, encoding="utf-8") as trace:
        lines = trace.read().splitlines()
    return [json.loads(line) for line in lines[1:] if line.strip()]


def requests(path):
    written = []
    for event in events(path):
        if event.get("event") == "write" and (not written or written[-1] != event["hex"]):
            written.append(event["hex"])
    return written


def main(argv):
    if argv[1] == "opened":
        for event in events(argv[2]):
            if event.get("event") == "open":
                print(event["path"])
        return 0
    if argv[1] == "requests":
        print("\n".join(requests(argv[2])))
        return 0
    if argv[1] == "longest-write":
        longest, before = 0, None
        for event in events(argv[2]):
            if event.get("event") == "write" and before is not None and event.get("thread") == before.get("thread"):
                longest = max(longest, event["t"] - before["t"])
            before = event
        print(longest)
        return 0
    if argv[1] == "same-requests":
        first, second = requests(argv[2]), requests(argv[3])
        if first == second:
            return 0
        for index, (a, b) in enumerate(zip(first, second)):
            if a != b:
                print(f"request {index} differs: {a[:40]} / {b[:40]}", file=sys.stderr)
                break
        print(f"{len(first)} and {len(second)} requests", file=sys.stderr)
        return 1
    return 2


sys.exit(main(sys.argv))
