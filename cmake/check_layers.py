#!/usr/bin/env python3
"""Refuses an #include that runs against the layers of the tree.

The table (written by cmake/layers.cmake from the libraries' USES) holds a line a folder:

    folder: folder folder ... [| plain header.h ...]

A file directly in the folder may include its own folder's headers and those of the
folders listed. A plain folder is plain C++: of the system's headers it includes only the
standard library's (<cstdint>, <vector>, ...) and the headers named behind "plain", so
that no toolkit, no operating system and no file system call reaches it except through
the platform headers. Every file that breaks a rule is named with its line, and the build
fails.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def read_table(path):
    rules = {}
    with open(path, encoding="utf-8") as table:
        for line in table:
            line = line.strip()
            if not line:
                continue
            folder, rest = line.split(":", 1)
            uses, _, plain = rest.partition("|")
            rule = rules.setdefault(folder.strip(), {"uses": set(), "plain": None})
            rule["uses"].update(uses.split())
            plain = plain.split()
            if plain and plain[0] == "plain":
                rule["plain"] = set(plain[1:])
    return rules


def check_file(path, shown, folder, rule):
    problems = []
    allowed = {folder} | rule["uses"]
    with open(path, encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            kind, name = match.groups()
            if kind == '"':
                home = os.path.dirname(name)
                if home not in allowed:
                    problems.append(
                        f'{shown}:{number}: #include "{name}" runs against the layers: '
                        f"{folder}/ may include only from "
                        f"{', '.join(sorted(allowed))} (cmake/layers.cmake)")
            elif rule["plain"] is not None:
                standard = "." not in name and "/" not in name and not name.startswith("Q")
                if not standard and name not in rule["plain"]:
                    problems.append(
                        f"{shown}:{number}: #include <{name}> in {folder}/, which is plain "
                        f"C++: the system is reached only through the platform headers "
                        f"(cmake/layers.cmake)")
    return problems


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: check_layers.py TABLE SOURCE_DIR")
    rules = read_table(sys.argv[1])
    root = sys.argv[2]
    problems = []
    for folder, rule in sorted(rules.items()):
        directory = os.path.join(root, folder)
        if not os.path.isdir(directory):
            problems.append(f"{folder}/: listed in the layer table but not in the tree")
            continue
        for name in sorted(os.listdir(directory)):
            path = os.path.join(directory, name)
            if os.path.isfile(path) and name.endswith((".h", ".cpp")):
                problems += check_file(path, os.path.join(folder, name), folder, rule)
    for problem in problems:
        print(problem, file=sys.stderr)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
