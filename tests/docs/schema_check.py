"""What the documentation's format tests share: a schema's validator, checked itself first, and
the end of a test (its failures on stderr, a count of what was checked, the exit status)."""
import json
import pathlib
import sys

import jsonschema


def load_validator(schema_path: pathlib.Path):
    schema = json.loads(schema_path.read_text(encoding="utf-8"))
    validator_class = jsonschema.validators.validator_for(schema)
    validator_class.check_schema(schema)
    return validator_class(schema)


def finish(failures, summary: str) -> int:
    for failure in failures:
        print(failure, file=sys.stderr)
    print(summary)
    return 1 if failures else 0
