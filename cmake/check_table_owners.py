#!/usr/bin/env python3
"""Each user table has one owner: the store file that holds every statement
on it, the backup's part included. This check names any other file whose SQL
names a table, so a new statement goes to the table's store instead of
beside its caller. It reads the string literals of the C++ sources under
src/, app/ and platform/ (adjacent literals joined, as the compiler joins
them) and looks for a table after FROM, JOIN, INTO, UPDATE, TABLE or ON, or
inside a pragma function such as pragma_index_list('tasks').

Usage: check_table_owners.py [SOURCE_ROOT]; exits 1 and prints one line per
finding when any file breaks the rule.
"""
import os
import re
import sys

# Table -> the one file that holds its SQL.
OWNERS = {
    "projects": "src/commands/projects/store/project_store.cpp",
    "tasks": "src/commands/tasks/store/task_store.cpp",
    "settings": "src/commands/settings/settings_store.cpp",
    "analysis_reports": "src/commands/analysis/analysis_store.cpp",
    "ai_logs": "src/commands/ai/store/review_log_store.cpp",
    "profile": "src/commands/profile/profile_store.cpp",
    "soul_notes": "src/commands/soul_notes/soul_notes_store.cpp",
    "soul_notes_config": "src/commands/soul_notes/soul_notes_store.cpp",
    "system_achievements": "src/commands/achievements/achievement_store.cpp",
    "ai_personalization": "src/commands/personalization/personalization_store.cpp",
    "webdav_config": "src/commands/webdav/webdav_config_store.cpp",
    "work_schedule": "src/commands/work_schedule/work_schedule_store.cpp",
}

# The schema names every table: its versioned steps and the indexes made at
# every start.
SCHEMA = ("src/db/migrations.cpp", "src/db/read_indexes.cpp")

# (file, table) -> why that file may name that table as well.
ALSO_ALLOWED = {
    ("src/commands/tasks/store/task_store.cpp", "projects"):
        "task lists read their project's name and state in the same query",
}

FOLDERS = ("src", "app", "platform")
SUFFIXES = (".cpp", ".hpp", ".h", ".cc")

_REFERENCES = (
    re.compile(r"\b(?:FROM|JOIN|INTO|UPDATE|TABLE|ON)\s+[\"`]?(\w+)", re.IGNORECASE),
    re.compile(r"\bpragma_\w+\(\s*'(\w+)'", re.IGNORECASE),
)
_RAW_OPEN = re.compile(r'(?:u8|[uUL])?R"([^()\\\s]{0,16})\(')
_PLAIN_OPEN = re.compile(r'(?:u8|[uUL])?"')
_WORD = re.compile(r"\w+")
_ESCAPES = {"n": "\n", "t": "\t", "r": "\r"}


def string_literals(text):
    """(line, text) of each string literal of a C++ source, comments
    skipped. Literals with only white space or comments between them are one
    literal, as the compiler joins them, given at the line where it starts."""
    out = []
    i, n, line = 0, len(text), 1
    joinable = False  # only white space or comments since the last literal
    while i < n:
        c = text[i]
        if c.isspace():
            line += c == "\n"
            i += 1
            continue
        if text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            line += text.count("\n", i, end)
            i = end
            continue
        raw = _RAW_OPEN.match(text, i)
        plain = _PLAIN_OPEN.match(text, i)
        if raw or plain:
            start, start_line = i, line
            if raw:
                close = ")" + raw.group(1) + '"'
                end = text.find(close, raw.end())
                end = n if end < 0 else end
                body = text[raw.end():end]
                i = min(n, end + len(close))
            else:
                j = plain.end()
                while j < n and text[j] not in '"\n':
                    j += 2 if text[j] == "\\" else 1
                body = re.sub(r"\\(.)", lambda m: _ESCAPES.get(m.group(1), m.group(1)),
                              text[plain.end():j])
                i = j + 1
            line += text.count("\n", start, i)
            if joinable:
                out[-1] = (out[-1][0], out[-1][1] + body)
            else:
                out.append((start_line, body))
            joinable = True
            continue
        joinable = False
        if c == "'":
            j = i + 1
            while j < n and text[j] not in "'\n":
                j += 2 if text[j] == "\\" else 1
            i = j + 1
        elif c.isalnum() or c == "_":
            i = _WORD.match(text, i).end()
        else:
            i += 1
    return out


def tables_named(sql, tables):
    """Those of `tables` that `sql` refers to, each once."""
    found = []
    for pattern in _REFERENCES:
        for m in pattern.finditer(sql):
            if m.group(1) in tables and m.group(1) not in found:
                found.append(m.group(1))
    return found


def source_files(root):
    for folder in FOLDERS:
        for here, dirs, names in os.walk(os.path.join(root, folder)):
            dirs.sort()
            for name in sorted(names):
                if name.endswith(SUFFIXES):
                    yield os.path.relpath(os.path.join(here, name), root).replace(os.sep, "/")


def check(root, owners=None, also_allowed=None):
    """The findings of the rule under `root`, one text each."""
    owners = OWNERS if owners is None else owners
    also_allowed = ALSO_ALLOWED if also_allowed is None else also_allowed
    problems = []
    for table, owner in sorted(owners.items()):
        if not os.path.isfile(os.path.join(root, owner)):
            problems.append(f"{owner}: named as the owner of `{table}`, but there is no such file")
    for rel in source_files(root):
        if rel in SCHEMA:
            continue
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for line, literal in string_literals(text):
            for table in tables_named(literal, owners):
                if owners.get(table) == rel or (rel, table) in also_allowed:
                    continue
                problems.append(f"{rel}:{line}: SQL on `{table}` belongs in {owners[table]}")
    return problems


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    problems = check(root)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
