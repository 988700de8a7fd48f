#!/usr/bin/env python3
"""Every JSON example in the manifest's documentation validates against its JSON Schema, and the
schema refuses what the readers refuse. Usage: manifest_examples_test.py DOCS_DIR"""
import copy
import json
import pathlib
import re
import sys

from schema_check import finish, load_validator


def main(docs: pathlib.Path) -> int:
    validator = load_validator(docs / "manifest.schema.json")

    failures = []
    examples = []
    for doc in [docs / "manifest.md", docs.parent / "README.md"]:
        for block in re.findall(r"```json\n(.*?)```", doc.read_text(encoding="utf-8"), re.S):
            document = json.loads(block)
            if isinstance(document, dict) and "firmware" in document:
                examples.append(document)
                for error in validator.iter_errors(document):
                    failures.append(f"{doc.name}: {error.message} at {list(error.path)}")
    if not examples:
        failures.append("no manifest example found in the docs")

    # What the readers refuse, the schema refuses too: one change to a valid example each.
    refused = {
        "file climbs out": ("file", "../fw.dat"),
        "file absolute": ("file", "/srv/fw.dat"),
        "file on another origin": ("file", "https://elsewhere.example/fw.dat"),
        "file with an empty part": ("file", "a//fw.dat"),
        "short digest": ("sha256", "abc"),
        "product id with prefix": ("productId", "0xc3be"),
        "product id with a capital prefix": ("productId", "0XC3BE"),
        "file named as a Windows device": ("file", "nul.dat"),
        "file named as a Windows port": ("file", "images/COM1.txt"),
        "file ending in a dot": ("file", "fw.dat."),
        "three decimals": ("version", "2.315"),
        "beta too large": ("beta", 65536),
        "size below a header": ("size", 27),
    }
    base = examples[0]["firmware"][0] if examples else {}
    for name, (field, value) in refused.items():
        document = {"firmware": [dict(copy.deepcopy(base), **{field: value})]}
        if validator.is_valid(document):
            failures.append(f"the schema accepts {name}: {value!r}")
    for required in ["productId", "version", "file", "sha256"]:
        entry = {k: v for k, v in base.items() if k != required}
        if validator.is_valid({"firmware": [entry]}):
            failures.append(f"the schema accepts an entry without {required}")

    return finish(failures, f"{len(examples)} manifest examples checked")


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1])))
