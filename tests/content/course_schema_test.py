#!/usr/bin/env python3
"""The course file's JSON Schema (docs/course.schema.json), as an editor uses it.

- The demo course validates.
- Broken copies of it fail, each with the file, the line and the path of the problem.
- Every key has a description an editor shows.
- The schema and the loader agree on the lists that must not be empty (chapters,
  subchapters, cases): both refuse a course where one is empty, or left out.
- The schema knows exactly the keys and case kinds the loader knows, at every place
  of the demo course: the player itself is asked, by loading a copy with an unknown
  key in each mapping and an unknown case kind; its load errors name the keys (and
  kinds) allowed there.

Usage: course_schema_test.py SOURCE_DIR COURSEPLAY
"""

import copy
import json
import pathlib
import re
import subprocess
import sys
import tempfile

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


# The lists a learner would be stuck on when empty: the path of the list in the demo
# course, and the name of what holds it.
REQUIRED_LISTS = [
    (["languages", 0, "chapters"], "a language"),
    (["languages", 0, "chapters", 0, "subchapters"], "a chapter"),
    (["languages", 0, "chapters", 0, "subchapters", 0, "cases"], "a subchapter"),
]


def checker_refuses(courseplay, source, data, folder):
    """Whether courseplay --check finds an error in the course `data` (written in
    `folder`/demo, with the demo's pictures at `folder`/pics so that its paths resolve)."""
    (folder / "demo").mkdir(exist_ok=True)
    if not (folder / "pics").exists():
        (folder / "pics").symlink_to(source.resolve() / "content" / "pics")
    course = folder / "demo" / "list.yaml"
    course.write_text(yaml.safe_dump(data, allow_unicode=True, sort_keys=False), encoding="utf-8")
    run = subprocess.run([courseplay, "--check", str(course), "--scene",
                          str(source / "content/scene.yaml")],
                         capture_output=True, text=True, timeout=120)
    return run.returncode != 0, run.stdout


def list_mismatches(validator, courseplay, source, demo):
    """Where the schema and the loader differ on an empty or missing list."""
    out = []
    with tempfile.TemporaryDirectory() as folder:
        refused, said = checker_refuses(courseplay, source, demo, pathlib.Path(folder))
        if refused:
            return [f"the intact demo course, written again, is refused: {said.strip()}"]
        for path, holder in REQUIRED_LISTS:
            for how, mutate in (("empty", set_in(path, [])), ("left out", delete_in(path))):
                data = copy.deepcopy(demo)
                mutate(data)
                schema_refuses = any(True for _ in validator.iter_errors(data))
                loader_refuses, said = checker_refuses(courseplay, source, data,
                                                       pathlib.Path(folder))
                if schema_refuses != loader_refuses:
                    out.append(f"the '{path[-1]}' of {holder} {how}: the schema "
                               f"{'refuses' if schema_refuses else 'accepts'} it, the loader "
                               f"{'refuses' if loader_refuses else 'accepts'} it ({said.strip()})"
                               " - mend docs/course.schema.json")
                elif not schema_refuses:
                    out.append(f"the '{path[-1]}' of {holder} {how}: neither refuses it")
                else:
                    print(f"ok  the '{path[-1]}' of {holder} {how}: both refuse it")
    return out


PROBE = "zzzProbe"  # a key no course format knows


def probe_course(demo):
    """The demo course with the unknown key PROBE in each of its mappings, a text box and a
    case of the unknown kind PROBE: the loader then names the keys (and kinds) it allows at
    each place."""
    data = copy.deepcopy(demo)
    data.setdefault("textBoxes", {"title": {"fontSize": 40}})
    data["languages"][0]["chapters"][0]["subchapters"][0]["cases"].insert(0, {PROBE: {}})

    def add(node, wrapper=False):
        # A case or a survey entry is a mapping with one key, its kind: PROBE goes inside.
        if isinstance(node, dict):
            for key, value in list(node.items()):
                if key in ("cases", "entries") and isinstance(value, list):
                    for item in value:
                        add(item, wrapper=True)
                else:
                    add(value)
            if not wrapper:
                node[PROBE] = 0
        elif isinstance(node, list):
            for item in node:
                add(item)

    add(data)
    return data


def probe_paths(root, path=(), out=None):
    """The line of each PROBE key of a composed document, with the path of its mapping."""
    out = {} if out is None else out
    if isinstance(root, yaml.MappingNode):
        for key, value in root.value:
            if key.value == PROBE:
                out.setdefault(key.start_mark.line + 1, "/" + "/".join(map(str, path)))
            probe_paths(value, path + (key.value,), out)
    elif isinstance(root, yaml.SequenceNode):
        for i, value in enumerate(root.value):
            probe_paths(value, path + (i,), out)
    return out


def loader_keys(courseplay, source, text, folder):
    """{path: (what, keys)}: the keys the player's loader allows in each probed mapping, from
    its load errors ("unknown key '...' in a chapter (keys: ...)", "unknown case kind ...")."""
    course = folder / "probe.yaml"
    course.write_text(text, encoding="utf-8")
    run = subprocess.run([courseplay, "--offscreen", "--scene", str(source / "content/scene.yaml"),
                          "--course", str(course), "--data-dir", str(folder / "data")],
                         capture_output=True, text=True, timeout=120)
    lines = probe_paths(yaml.compose(text))
    found = {}
    pattern = (rf"probe\.yaml:(\d+): (?:error: )?unknown (?:key '{PROBE}' in (.+?) \(keys|"
               rf"(case kind) '{PROBE}' \(kinds): ([^)]*)\)")
    for line, what, kind, keys in re.findall(pattern, run.stdout + run.stderr):
        path = lines.get(int(line))
        if path is not None:
            found[path] = (what or kind, set(keys.split(", ")) if keys else set())
    return found, run.stdout + run.stderr


def schema_keys(validator, data):
    """{path: keys}: the keys the schema allows in each mapping where it refuses PROBE."""
    found = {}

    def visit(errors):
        for error in errors:
            if error.validator == "additionalProperties" and f"'{PROBE}'" in error.message:
                path = "/" + "/".join(map(str, error.absolute_path))
                found[path] = set(error.schema.get("properties", {}))
            visit(error.context or [])

    visit(validator.iter_errors(data))
    return found


def key_mismatches(loader, schema):
    """What the schema gets wrong about the loader's keys: one line per mistake, with the
    first place it shows at."""
    places = {}
    for path, (what, keys) in sorted(loader.items()):
        if path not in schema:
            problem = f"{what}: the schema accepts any key; the loader allows {', '.join(sorted(keys))}"
        else:
            lacks, extra = keys - schema[path], schema[path] - keys
            if not lacks and not extra:
                continue
            problem = (f"{what}: the schema lacks {', '.join(sorted(lacks)) or '-'} and has "
                       f"{', '.join(sorted(extra)) or '-'} that the loader does not know")
        places.setdefault(problem, []).append(path)
    return [f"{problem} (at {paths[0]}" + (f" and {len(paths) - 1} more places)" if len(paths) > 1
                                          else ")") + " - mend docs/course.schema.json"
            for problem, paths in places.items()]


def undescribed(schema):
    """The paths of the keys an editor would show without a description."""
    definitions = schema["definitions"]

    def described(sub):
        while "description" not in sub and "$ref" in sub:
            sub = definitions[sub["$ref"].rsplit("/", 1)[-1]]
        return "description" in sub

    out = []

    def walk(sub, path):
        if isinstance(sub, dict):
            for key, value in sub.get("properties", {}).items():
                if not described(value):
                    out.append(f"{path}/properties/{key}")
            for key, value in sub.items():
                walk(value, f"{path}/{key}")
        elif isinstance(sub, list):
            for i, value in enumerate(sub):
                walk(value, f"{path}/{i}")

    walk(schema, "#")
    return out


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    source, courseplay = pathlib.Path(sys.argv[1]), sys.argv[2]
    schema_file = source / "docs" / "course.schema.json"
    demo_file = source / "content" / "demo" / "course.yaml"
    failures = []

    schema = json.loads(schema_file.read_text(encoding="utf-8"))
    jsonschema.Draft7Validator.check_schema(schema)
    validator = jsonschema.Draft7Validator(schema)
    for path in undescribed(schema):
        failures.append(f"{path} has no description for editors to show")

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
                            ("; ".join(m for m, _ in found[:3]) or "none"))
            continue
        line = int(hits[0].split(":")[1])
        if on_line not in text.splitlines()[line - 1]:
            failures.append(f"{what}: '{hits[0]}' names line {line}, which has no '{on_line}'")
        print(f"ok  {what}: {hits[0]}")

    # Both refuse a list a learner would be stuck on.
    failures += list_mismatches(validator, courseplay, source, demo)

    # The schema knows every key and case kind the loader knows, and no other, at each
    # place of the demo course; a kind left out is caught.
    probe = probe_course(demo)
    with tempfile.TemporaryDirectory() as folder:
        loader, output = loader_keys(courseplay, source,
                                     yaml.safe_dump(probe, allow_unicode=True, sort_keys=False),
                                     pathlib.Path(folder))
    schema_side = schema_keys(validator, probe)
    kinds = next((keys for what, keys in loader.values() if what == "case kind"), None)
    if kinds is None or len(loader) < 10:
        failures.append("the player did not name the keys and case kinds it allows; it said:\n" +
                        output)
    else:
        mismatches = key_mismatches(loader, schema_side)
        failures += mismatches
        if not mismatches:
            print(f"ok  the loader's keys at {len(loader)} places; case kinds: "
                  f"{', '.join(sorted(kinds))}")
        kinds_path = next(p for p, (what, _) in loader.items() if what == "case kind")
        short = dict(schema_side, **{kinds_path: schema_side.get(kinds_path, set()) - {min(kinds)}})
        if not key_mismatches(loader, short):
            failures.append("a schema without a case kind the loader knows is not reported")

    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
