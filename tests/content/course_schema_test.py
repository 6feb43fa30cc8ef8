#!/usr/bin/env python3
"""The course file's JSON Schema (docs/course.schema.json), as an editor uses it.

- The demo course validates.
- Broken copies of it fail, each with the file, the line and the path of the problem.
- The schema knows exactly the case kinds the loader knows: the kinds are the
  `courseKey = "..."` of the case kind descriptions in src/ (comments left out).

Usage: course_schema_test.py SOURCE_DIR
"""

import copy
import json
import pathlib
import re
import sys

try:
    import jsonschema
    import yaml
except ImportError as missing:
    print(f"course schema test: cannot import '{missing.name}': the schema tooling is missing "
          "(scripts/setup.sh installs python3-yaml and python3-jsonschema)")
    sys.exit(1)


def node_at(root, path):
    """The YAML node at a JSON path (keys and indices), or the deepest one found, and the
    node of the key that holds it (None for a list element or the root)."""
    node, key = root, None
    for step in path:
        if isinstance(node, yaml.MappingNode):
            found = [(k, v) for k, v in node.value if k.value == step]
            if not found:
                break
            key, node = found[0]
        elif isinstance(node, yaml.SequenceNode) and isinstance(step, int) and step < len(node.value):
            key, node = None, node.value[step]
        else:
            break
    return node, key


def problem_line(root, error):
    """The line of a problem: the unexpected key itself for an unknown key, else the key
    that holds the wrong value (a block list starts on the line after it)."""
    node, key = node_at(root, error.absolute_path)
    if error.validator == "additionalProperties" and isinstance(node, yaml.MappingNode):
        known = error.schema.get("properties", {})
        for extra, _ in node.value:
            if extra.value not in known:
                return extra.start_mark.line + 1
    return (key or node).start_mark.line + 1


def problems(validator, name, text):
    """The schema's complaints about a course file's text, as 'file:line: /path: message'."""
    root = yaml.compose(text)
    data = yaml.safe_load(text)
    out = []
    for error in sorted(validator.iter_errors(data), key=lambda e: list(map(str, e.absolute_path))):
        path = "/" + "/".join(str(step) for step in error.absolute_path)
        out.append((f"{name}:{problem_line(root, error)}: {path}: {error.message}", path))
    return out


def first_case(data, kind):
    """The path and the value of the first case of `kind` in the first language."""
    for c, chapter in enumerate(data["languages"][0].get("chapters") or []):
        for s, sub in enumerate(chapter.get("subchapters") or []):
            for n, case in enumerate(sub.get("cases") or []):
                if kind in case:
                    return f"/languages/0/chapters/{c}/subchapters/{s}/cases/{n}", case
    raise LookupError(f"the demo course has no '{kind}' case to break")


def case_key(kind, key, value):
    def mutate(data):
        _, case = first_case(data, kind)
        case[kind][key] = value
    return mutate


def case_without(kind, key):
    def mutate(data):
        _, case = first_case(data, kind)
        del case[kind][key]
    return mutate


def rename_case(kind, new_kind):
    def mutate(data):
        _, case = first_case(data, kind)
        case[new_kind] = case.pop(kind)
    return mutate


def case_path(kind, suffix=""):
    return lambda data: first_case(data, kind)[0] + suffix


def fixed(path):
    return lambda data: path


def set_in(path, value):
    def mutate(data):
        *parents, last = path
        target = data
        for step in parents:
            target = target[step]
        target[last] = value
    return mutate


def delete_in(path):
    def mutate(data):
        *parents, last = path
        target = data
        for step in parents:
            target = target[step]
        del target[last]
    return mutate


def fill_text_boxes(data):
    data["textBoxes"] = {"title": {"size": [1500, 400], "fontSize": 80}, "quizz": {"fontSize": 40}}


def dialog_speaker(data):
    _, case = first_case(data, "dialog")
    case["dialog"]["bubbles"][0]["speaker"] = "center"


def fill_bad_survey(data):
    data["languages"][0]["surveys"][0]["entries"].insert(0, {"poll": {}})


# (what is broken, how, the path of the problem in the intact course, words of
# the message, a word on the line the message names)
BROKEN = [
    ("an unknown key in a chapter", set_in(["languages", 0, "chapters", 0, "count"], 3),
     fixed("/languages/0/chapters/0"), "'count' was unexpected", "count"),
    ("an unknown top-level key", set_in(["products"], "x"), fixed("/"), "'products' was unexpected",
     "products"),
    ("an unknown key in a case", case_key("pictureLink", "url", "https://example.org"),
     case_path("pictureLink", "/pictureLink"), "'url' was unexpected", "url"),
    ("an unknown text box", fill_text_boxes, fixed("/textBoxes"), "'quizz' was unexpected", "quizz"),
    ("a wrong type: a text for a boolean", set_in(["languages", 0, "arabic"], "yes"),
     fixed("/languages/0/arabic"), "is not of type 'boolean'", "arabic"),
    ("a wrong type: a list for a text", case_key("quiz", "question", ["a", "b"]),
     case_path("quiz", "/quiz/question"), "is not of type", "question"),
    ("a rating out of range", case_key("rating", "expected", 7),
     case_path("rating", "/rating/expected"), "is greater than the maximum of 5", "expected"),
    ("a speaker that is not left, right or middle", dialog_speaker,
     case_path("dialog", "/dialog/bubbles/0/speaker"), "is not one of", "center"),
    ("a missing required key of a language", delete_in(["languages", 1, "label"]),
     fixed("/languages/1"), "'label' is a required property", "alias"),
    ("a missing required key of a case", case_without("stake", "points"),
     case_path("stake", "/stake"), "'points' is a required property", "stake"),
    ("an unknown case kind", rename_case("quiz", "quizz"), case_path("quiz"),
     "'quizz' was unexpected", "quizz"),
    ("an unknown survey entry", fill_bad_survey, fixed("/languages/0/surveys/0/entries/0"),
     "'poll' was unexpected", "poll"),
]


def loader_kinds(src):
    """The course keys of the case kinds described in the sources."""
    kinds = set()
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".cpp", ".h"):
            continue
        code = re.sub(r"//[^\n]*", "", path.read_text(encoding="utf-8", errors="replace"))
        kinds.update(re.findall(r"\.courseKey\s*=\s*\"([^\"]+)\"", code))
    return kinds


def kind_mismatches(known, in_schema):
    return ([f"the loader knows case kind '{kind}', which course.schema.json lacks (add it "
             "under definitions/case)" for kind in sorted(known - in_schema)] +
            [f"course.schema.json has case kind '{kind}', which the loader does not know"
             for kind in sorted(in_schema - known)])


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    source = pathlib.Path(sys.argv[1])
    schema_file = source / "docs" / "course.schema.json"
    demo_file = source / "content" / "demo" / "course.yaml"
    failures = []

    schema = json.loads(schema_file.read_text(encoding="utf-8"))
    jsonschema.Draft7Validator.check_schema(schema)
    validator = jsonschema.Draft7Validator(schema)

    # The demo course is clean.
    demo_text = demo_file.read_text(encoding="utf-8")
    for message, _ in problems(validator, "content/demo/course.yaml", demo_text):
        failures.append("the demo course does not validate: " + message)

    # Each broken copy fails, naming the path and the line of its problem.
    demo = yaml.safe_load(demo_text)
    for what, mutate, where, words, on_line in BROKEN:
        data = copy.deepcopy(demo)
        path = where(data)
        mutate(data)
        text = yaml.safe_dump(data, allow_unicode=True, sort_keys=False)
        found = problems(validator, "broken.yaml", text)
        hits = [m for m, p in found if p == path and words in m]
        if not hits:
            failures.append(f"{what}: expected a problem at {path} saying \"{words}\", got " +
                            ("; ".join(m for m, _ in found) or "none"))
            continue
        line = int(hits[0].split(":")[1])
        if on_line not in text.splitlines()[line - 1]:
            failures.append(f"{what}: '{hits[0]}' names line {line}, which has no '{on_line}'")
        print(f"ok  {what}: {hits[0]}")

    # The schema and the loader know the same case kinds; a kind left out is caught.
    known = loader_kinds(source / "src")
    in_schema = set(schema["definitions"]["case"]["properties"])
    if not known:
        failures.append("no case kind found in src/ (looked for courseKey = \"...\")")
    mismatches = kind_mismatches(known, in_schema)
    failures += mismatches
    if known and not mismatches:
        print(f"ok  case kinds: {', '.join(sorted(known))}")
    if known and not kind_mismatches(known, in_schema - {min(known)}):
        failures.append("a schema without a kind the loader knows is not reported")

    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
