#!/usr/bin/env python3
"""Refuses an #include that runs against the layers of the tree.

The table (written by cmake/layers.cmake once every target is known) holds a rule for each
library and program of the build:

    rule NAME            kind library | program | foreign
    folder FOLDER        files FILE...
    uses NAME...         public NAME...       (what it links; what it hands on to its users)
    system any | plain [header.h ...]

A file belongs to the targets that compile it; a header to those that name it, or else to
those that compile the source file of the same name, or else, having neither, it is part of
each program that includes it (a fixture, a benchmark's clock), checked as theirs. Each file
may include, with quotes, only files of its own target and of the targets it uses:

- a library made with aq_library uses exactly what it names, and every library it names
  must be included somewhere in it (an interface library stands for what it links, and a
  backend under platform/ is used through the port headers it implements);
- any other target uses everything it links, with what those hand on in turn.

A plain library includes of the system's headers only the standard library's (<cstdint>,
<vector>, ...) and those it names, so that no toolkit, no operating system and no file
system call reaches it except through the port headers. Files that no target of this build
compiles (the other system's programs, a project of its own) have a foreign rule: the
folders they may include from. With --whole-tree every .h and .cpp file of the tree must
have a rule. Last, no file may include, directly or through others, a file that includes
it: the header and the source file of one name count as one.

Every break is named with its file, line and rule, and the build fails.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
CODE = (".h", ".cpp")
WHERE = "(cmake/layers.cmake)"


def read_table(path):
    rules = {}
    rule = None
    with open(path, encoding="utf-8") as table:
        for line in table:
            key, _, value = line.strip().partition(" ")
            if not key:
                continue
            if key == "rule":
                rule = {"name": value, "files": [], "uses": [], "public": [],
                        "system": ["any"], "folders": [], "folder": "", "path": ""}
            elif key == "end":
                rules[rule["name"]] = rule
                rule = None
            elif key in ("files", "uses", "public", "system", "folders"):
                rule[key] = value.split()
            else:
                rule[key] = value
    return rules


def tree_files(root, binary):
    """Every .h and .cpp file of the source tree, build folders left out."""
    found = []
    for directory, subdirectories, names in os.walk(root):
        relative = os.path.relpath(directory, root)
        keep = []
        for sub in subdirectories:
            path = os.path.join(directory, sub)
            top = relative == "."
            if (sub.startswith(".") or (top and sub.startswith(("build", "fuzz-")))
                    or os.path.samefile(path, binary)
                    or os.path.exists(os.path.join(path, "CMakeCache.txt"))):
                continue
            keep.append(sub)
        subdirectories[:] = sorted(keep)
        for name in sorted(names):
            if name.endswith(CODE):
                found.append(os.path.normpath(os.path.join(relative, name)))
    return found


def owners_of(rules, files):
    owners = {}
    for rule in rules.values():
        for f in rule["files"]:
            owners.setdefault(f, set()).add(rule["name"])
    for f in files:
        if f.endswith(".h") and f not in owners:
            source = f[:-2] + ".cpp"
            if source in owners:
                owners[f] = set(owners[source])
    return owners


def expand(rules, names, follow_public):
    """The targets `names` stand for: interface libraries and, for programs, everything
    handed on through them, by name."""
    seen = set()
    stack = list(names)
    while stack:
        name = stack.pop()
        if name in seen or name not in rules:
            continue
        seen.add(name)
        rule = rules[name]
        if follow_public or not rule["files"]:
            stack.extend(rule["public"])
    return seen


def resolve(including, name, root):
    """The tree's file that a quoted include names: beside the including file first, as
    the compiler looks, then from the top of the tree."""
    for candidate in (os.path.join(os.path.dirname(including), name), name):
        candidate = os.path.normpath(candidate)
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def includes_of(root, path):
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, 1):
            match = INCLUDE.match(line)
            if match:
                yield number, match.group(1), match.group(2)


def standard(name):
    return "." not in name and "/" not in name and not name.startswith("Q")


def module(path):
    return os.path.splitext(path)[0]


def find_circles(edges):
    """Each circle of modules once, as a list that starts and ends with the same module."""
    index, low, stack, on_stack, circles = {}, {}, [], set(), []
    counter = [0]

    def visit(start):
        work = [(start, iter(sorted(edges.get(start, ()))))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter[0]
                    counter[0] += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges.get(child, ())))))
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            else:
                work.pop()
                if work:
                    low[work[-1][0]] = min(low[work[-1][0]], low[node])
                if low[node] == index[node]:
                    component = []
                    while True:
                        member = stack.pop()
                        on_stack.discard(member)
                        component.append(member)
                        if member == node:
                            break
                    if len(component) > 1:
                        circles.append(shortest_circle(edges, set(component), min(component)))

    for node in sorted(edges):
        if node not in index:
            visit(node)
    return circles


def shortest_circle(edges, members, start):
    paths = {start: [start]}
    queue = [start]
    while queue:
        node = queue.pop(0)
        for child in sorted(edges.get(node, ())):
            if child == start:
                return paths[node] + [start]
            if child in members and child not in paths:
                paths[child] = paths[node] + [child]
                queue.append(child)
    return [start, start]


def main():
    arguments = sys.argv[1:]
    if len(arguments) != 3 or arguments[0] not in ("--whole-tree", "--built-files"):
        sys.exit("usage: check_layers.py --whole-tree|--built-files TABLE SOURCE_DIR")
    scope, table, root = arguments
    rules = read_table(table)
    targets = {n: r for n, r in rules.items() if r["kind"] != "foreign"}
    foreign = [r for r in rules.values() if r["kind"] == "foreign"]
    files = tree_files(root, os.path.dirname(os.path.abspath(table)))
    owners = owners_of(targets, files)
    problems = []

    # What each target may include, and which rule each file of the tree keeps to.
    allowed = {}
    for name, rule in targets.items():
        program = rule["kind"] != "library"
        allowed[name] = expand(targets, rule["uses"], program) | {name}
    foreign_of = {}
    for f in files:
        if f in owners:
            continue
        for rule in foreign:
            path = rule["path"]
            if f == path or f.startswith(path.rstrip("/") + "/"):
                foreign_of[f] = rule
                break

    # A header that no target names and that has no source file of its name is part of the
    # programs that include it, and is checked as theirs; a library names all of its own.
    files_of = {name: set() for name in targets}
    for f, names in owners.items():
        for name in names:
            files_of[name].add(f)
    inlined = set()
    for name, rule in targets.items():
        if rule["kind"] == "library":
            continue
        work = sorted(files_of[name])
        while work:
            f = work.pop()
            if not os.path.isfile(os.path.join(root, f)):
                continue
            for _, kind, included_name in includes_of(root, f):
                target = resolve(f, included_name, root) if kind == '"' else None
                if (target and target.endswith(".h") and target not in owners
                        and target not in foreign_of and target not in files_of[name]):
                    files_of[name].add(target)
                    inlined.add(target)
                    work.append(target)
    if scope == "--whole-tree":
        for f in files:
            if f not in owners and f not in foreign_of and f not in inlined:
                problems.append(f"{f}: belongs to no library or program of the build: name "
                                f"it among the sources or HEADERS of one {WHERE}")

    included = {name: set() for name in targets}  # the targets each target's files include

    # Each checked file's includes, read once: the quoted ones with the file they name. An
    # include also makes an edge between the modules (a header and its source file) for the
    # search for circles.
    checked = set(foreign_of)
    for names in files_of.values():
        checked |= names
    includes = {}
    edges = {}
    for f in sorted(checked):
        if not os.path.isfile(os.path.join(root, f)):
            continue
        found = []
        for number, kind, name in includes_of(root, f):
            target = resolve(f, name, root) if kind == '"' else None
            if kind == '"' and target is None:
                problems.append(f'{f}:{number}: #include "{name}" names no file of the tree')
                continue
            if target is not None and module(target) != module(f):
                edges.setdefault(module(f), set()).add(module(target))
            found.append((number, kind, name, target))
        includes[f] = found

    for f, rule in sorted(foreign_of.items()):
        own = os.path.dirname(rule["path"]) if rule["path"].endswith(CODE) else rule["path"]
        for number, kind, name, target in includes.get(f, ()):
            if kind == "<":
                continue
            home = os.path.dirname(target)
            if not (home == own or home.startswith(own + "/") or home in rule["folders"]):
                problems.append(
                    f'{f}:{number}: #include "{name}" runs against the layers: '
                    f"{rule['path']} may include only from "
                    f"{', '.join([own] + rule['folders'])} {WHERE}")

    for owner, rule in sorted(targets.items()):
        system = rule["system"]
        plain = bool(system) and system[0] == "plain"
        for f in sorted(files_of[owner]):
            for number, kind, name, target in includes.get(f, ()):
                if kind == "<":
                    if plain and not standard(name) and name not in system[1:]:
                        problems.append(
                            f"{f}:{number}: #include <{name}> in {owner}, which is plain C++: "
                            f"the system is reached only through the port headers {WHERE}")
                    continue
                if target in files_of[owner]:
                    continue
                homes = owners.get(target, set())
                included[owner] |= homes
                if homes & allowed[owner]:
                    continue
                uses = [u for u in rule["uses"] if u in targets]
                what = ("what it links, and what those hand on" if rule["kind"] != "library"
                        else "the libraries it names")
                found = ("belongs to " + ", ".join(sorted(homes)) if homes
                         else "belongs to no library")
                problems.append(
                    f'{f}:{number}: #include "{name}" runs against the layers: {owner} '
                    f"({rule['folder']}/) may include only its own files and those of {what}: "
                    f"{', '.join(uses) if uses else 'none'}; {target} {found} {WHERE}")

    # A library names nothing it does not include.
    for name, rule in sorted(targets.items()):
        if rule["kind"] != "library" or not rule["files"]:
            continue
        ports = "aqport" in included[name]
        for used in rule["uses"]:
            stands_for = expand(targets, [used], False)
            if not any(targets[s]["files"] for s in stands_for):
                continue  # nothing of the tree's own: a system library, a toolkit
            if stands_for & included[name]:
                continue
            if targets[used]["folder"].startswith("platform/") and ports:
                continue  # a backend, which the port headers it implements reach
            problems.append(
                f"{name} ({rule['folder']}/) uses {used}, but none of its files includes a "
                f"header of it: take it out of the library's USES {WHERE}")

    for circle in find_circles(edges):
        shown = " -> ".join(circle)
        problems.append(f"{circle[0]}: a circle of includes, {shown}: a file must not "
                        f"include, directly or through others, a file that includes it {WHERE}")

    for problem in problems:
        print(problem, file=sys.stderr)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
