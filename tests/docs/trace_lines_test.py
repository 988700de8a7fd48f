#!/usr/bin/env python3
"""Every line of the recorded traces (tests/traces/) and of the examples in docs/trace.md
validates against the trace's JSON Schema, every kind of event is among them, and the schema
refuses what the reader refuses. Usage: trace_lines_test.py DOCS_DIR TRACES_DIR"""
import copy
import json
import pathlib
import re
import sys

from schema_check import finish, load_validator


def main(docs: pathlib.Path, traces: pathlib.Path) -> int:
    validator = load_validator(docs / "trace.schema.json")

    failures = []
    lines = []  # (where, object)
    files = sorted(traces.glob("*.jsonl"))
    if not files:
        failures.append(f"no trace in {traces}")
    for path in files:
        texts = path.read_text(encoding="utf-8").split("\n")
        # A trace ends with its line feed, or in a line a crash or a full disk cut short: that
        # one is no JSON, and only the last line may be so.
        last = texts.pop()
        for number, text in enumerate(texts, start=1):
            lines.append((f"{path.name}:{number}", json.loads(text)))
        if last:
            try:
                lines.append((f"{path.name}:{len(texts) + 1}", json.loads(last)))
            except json.JSONDecodeError:
                pass
    for block in re.findall(r"```json\n(.*?)```", (docs / "trace.md").read_text(encoding="utf-8"), re.S):
        for text in block.splitlines():
            lines.append(("trace.md", json.loads(text)))
    for where, line in lines:
        for error in validator.iter_errors(line):
            failures.append(f"{where}: {error.message} at {list(error.path)}")

    kinds = {line.get("event") for _, line in lines}
    for kind in ["list", "interface", "open", "attributes", "write", "read", "discard", "close", "wait", "change", "notice",
                 "outcome"]:
        if kind not in kinds:
            failures.append(f"no {kind} event among the traces checked")

    def first(kind):
        return next(line for _, line in lines if line.get("event") == kind)

    # What the reader refuses, the schema refuses too: one change to a valid line each.
    refused = {
        "a header of another version": (lambda: next(l for _, l in lines if "format" in l), "formatVersion", 2),
        "an event numbered 0": (lambda: first("wait"), "n", 0),
        "a time before the start": (lambda: first("wait"), "t", -1),
        "an unknown event": (lambda: first("wait"), "event", "dance"),
        "a report of odd length": (lambda: first("write"), "hex", "810"),
        "a report that is no hex": (lambda: first("write"), "hex", "zz"),
        "a status no reader knows": (lambda: first("read"), "status", "late"),
        "an id of 3 digits": (lambda: first("attributes"), "vendorId", "e7a"),
        "a wait of a fraction": (lambda: first("wait"), "ms", 1.5),
        "an update report that is no object": (lambda: first("outcome"), "report", "success"),
        "reports that are no array": (lambda: first("outcome"), "reports", {"outcome": "success"}),
        "reports holding a word": (lambda: first("outcome"), "reports", ["success"]),
        "reports left out below 0": (lambda: first("outcome"), "reportsLeftOut", -1),
    }
    for name, (line, field, value) in refused.items():
        changed = dict(copy.deepcopy(line()), **{field: value})
        if validator.is_valid(changed):
            failures.append(f"the schema accepts {name}: {value!r}")
    for kind, key in [("write", "hex"), ("read", "handle"), ("open", "path"), ("outcome", "exitCode")]:
        line = {k: v for k, v in first(kind).items() if k != key}
        if validator.is_valid(line):
            failures.append(f"the schema accepts a {kind} without {key}")

    return finish(failures, f"{len(lines)} trace lines checked")


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])))
