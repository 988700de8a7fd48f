#!/usr/bin/env python3
"""The controller summaries ombrix-update prints (flash --json, a station's records) against
their JSON Schema: the schema's outcome words are exactly the program's, the manual pages'
examples validate, and so does what the program writes over the simulated controllers,
including a station stopped at once by its second interrupt. Usage:
summary_records_test.py DOCS_DIR SOURCE_DIR OMBRIX_UPDATE OMBRIX_MAKE_IMAGE"""
import json
import pathlib
import re
import signal
import subprocess
import sys
import tempfile
import time

from schema_check import finish, load_validator


def outcome_words(source: pathlib.Path):
    """Every word a summary's outcome may be, read where the program defines them."""
    words = set(re.findall(r'case (?:UpdateOutcomeKind|PreflightOutcomeKind)::\w+: return "([a-z-]+)";',
                           (source / "src/update/outcome_words.cpp").read_text(encoding="utf-8")))
    words |= set(re.findall(r'kInterruptedOutcome = "([a-z-]+)"',
                            (source / "src/cli/station/station_report.h").read_text(encoding="utf-8")))
    return words


def manual_examples(page: pathlib.Path):
    """The JSON of the STATION RECORDS section's example, as the manual shows it."""
    text = page.read_text(encoding="utf-8")
    section = text[text.index('.SH "STATION RECORDS"' if '.SH "STATION RECORDS"' in text else ".SH 升级站记录"):]
    block = re.search(r"^\.EX\n(.*?)^\.EE", section, re.S | re.M).group(1)
    return [json.loads(block.replace("\n", "").replace("\\-", "-").replace("\\e", "\\"))]


def run(args, **extra):
    return subprocess.run(args, capture_output=True, text=True, timeout=120, **extra)


def program_records(update: str, make_image: str):
    """Summaries and records the program writes: (where, object)."""
    records = []
    with tempfile.TemporaryDirectory() as folder:
        image = str(pathlib.Path(folder) / "pad.dat")
        run([make_image, "-o", image])
        several = run([update, "--simulate", "--sim-count", "2", "flash", "--all", "--json", "--yes", image])
        records += [("flash --all", r) for r in json.loads(several.stdout)]
        failed = run([update, "--simulate", "--sim-scenario", "old-version", "flash", "--json", "--yes", image])
        records += [("flash old-version", r) for r in json.loads(failed.stdout)]
        station = run([update, "--simulate", "--sim-scenario", "never-back", "flash", "--watch", "--count", "1",
                       "--json", "--yes", image])
        records += [("station never-back", json.loads(line)) for line in station.stdout.splitlines()]
        # Stopped at once: the controller in progress is an interrupted record.
        child = subprocess.Popen([update, "--simulate", "--sim-scenario", "arrivals", "--sim-count", "4", "flash",
                                  "--watch", "--json", "--yes", image],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        deadline = time.monotonic() + 20
        seen = ""
        while "sim-1  started" not in seen and time.monotonic() < deadline:
            seen += child.stderr.readline()
        child.send_signal(signal.SIGINT)
        time.sleep(0.2)
        child.send_signal(signal.SIGINT)
        out, _ = child.communicate(timeout=30)
        records += [("station interrupted", json.loads(line)) for line in out.splitlines()]
    return records


def main(docs: pathlib.Path, source: pathlib.Path, update: str, make_image: str) -> int:
    schema = json.loads((docs / "summary.schema.json").read_text(encoding="utf-8"))
    validator = load_validator(docs / "summary.schema.json")
    failures = []

    documented = set(schema["properties"]["outcome"]["enum"])
    if documented != outcome_words(source):
        failures.append(f"outcome words: the schema has {sorted(documented)}, the program {sorted(outcome_words(source))}")

    records = []
    for page in [docs / "man/ombrix-update.1", docs / "man/zh_CN/ombrix-update.1"]:
        records += [(page.name, r) for r in manual_examples(page)]
    records += program_records(update, make_image)
    for where, record in records:
        for error in validator.iter_errors(record):
            failures.append(f"{where}: {error.message} at {list(error.path)}: {record}")
    outcomes = {record["outcome"] for _, record in records}
    for needed in ["success", "version-mismatch", "not-back", "interrupted"]:
        if needed not in outcomes:
            failures.append(f"no {needed} record among those checked")

    success = next(r for _, r in records if r["outcome"] == "success")
    for name, change in {"an outcome no program writes": {"outcome": "dance"},
                         "a success that did not succeed": {"succeeded": False, "outcome": "interrupted"},
                         "a version in other words": {"toVersion": "v2"}}.items():
        if validator.is_valid(dict(success, **change)):
            failures.append(f"the schema accepts {name}")
    return finish(failures, f"{len(records)} summaries checked")


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2]), sys.argv[3], sys.argv[4]))
