#!/usr/bin/env python3
"""How the code hangs together, from its #include lines alone.

Prints the data members of the controller class TProjFm, the files that
include its header, and the include cycles between the folders of src/.
Run from anywhere: tools/structure.py [--quiet] [TREE]
TREE is another checkout to measure (an older commit in a git worktree);
this one by default.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(next((a for a in sys.argv[1:] if not a.startswith("--")), pathlib.Path(__file__).resolve().parent.parent)).resolve()
SRC = ROOT / "src"
CONTROLLER = "app/TProjFm.h"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCES = (".h", ".hpp", ".cpp")


def code_files():
    for top in ("src", "tests", "bench", "fuzz"):
        for path in sorted((ROOT / top).rglob("*")):
            if path.suffix in SOURCES:
                yield path


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


def class_body(text, name):
    start = re.search(r"\bclass\s+" + name + r"\b[^;{]*\{", text)
    if not start:
        return ""
    depth, i = 1, start.end()
    while depth and i < len(text):
        depth += {"{": 1, "}": -1}.get(text[i], 0)
        i += 1
    return text[start.end():i - 1]


def data_members(body):
    """Names of the data members declared at the top level of a class body."""
    names, statement, depth = [], "", 0
    for ch in body:
        if depth == 0 and ch in ";":
            names += declared_names(statement)
            statement = ""
            continue
        if ch == "{":
            depth += 1
        elif ch == "}":
            depth -= 1
            # the end of an inline function body ends its statement
            if depth == 0 and "(" in statement.split("{")[0]:
                statement = ""
                continue
        statement += ch
    return names


def declared_names(statement):
    statement = re.sub(r"\b(public|private|protected)\s*:", "", statement).strip()
    head = statement.split("{")[0]
    if not statement or "(" in head or statement.startswith(("using", "friend", "enum", "struct", "class")):
        return []
    match = re.search(r"(\w+)\s*$", head.split("=")[0].strip())
    return [match.group(1)] if match else []


def folder_of(path):
    rel = path.relative_to(ROOT)
    return rel.parts[1] if rel.parts[0] == "src" and len(rel.parts) > 2 else None


def folder_graph():
    edges = {}
    for path in code_files():
        source = folder_of(path)
        if source is None:
            continue
        for target in INCLUDE.findall(path.read_text(errors="replace")):
            folder = target.split("/")[0]
            if "/" in target and folder != source and (SRC / target).exists():
                edges.setdefault(source, {}).setdefault(folder, []).append(
                    f"{path.relative_to(SRC)} -> {target}")
    return edges


def cycles(edges):
    """Strongly connected groups of folders (Tarjan), each with the includes that tie it."""
    index, low, stack, on, groups, counter = {}, {}, [], set(), [], [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in edges.get(v, {}):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    for v in sorted(edges):
        if v not in index:
            visit(v)
    return groups


def main():
    quiet = "--quiet" in sys.argv
    header = strip_comments((SRC / CONTROLLER).read_text())
    members = data_members(class_body(header, "TProjFm"))
    controls = data_members(re.search(r"struct TMainControls\s*\{(.*?)\n\};", header, re.S).group(1)) \
        if "struct TMainControls" in header else []
    includers = [str(p.relative_to(ROOT)) for p in code_files()
                 if re.search(r'#\s*include\s+"' + re.escape(CONTROLLER) + '"', p.read_text(errors="replace"))]
    edges = folder_graph()
    groups = cycles(edges)

    print(f"TProjFm data members: {len(members)}")
    if not quiet:
        print("  " + " ".join(members))
    print(f"TMainControls declarations (the window's controls as state): {len(controls)}")
    print(f"files including {CONTROLLER}: {len(includers)}")
    by_folder = {}
    for name in includers:
        parts = name.split("/")
        key = "/".join(parts[:2]) if parts[0] == "src" else parts[0]
        by_folder[key] = by_folder.get(key, 0) + 1
    print("  " + ", ".join(f"{k} {v}" for k, v in sorted(by_folder.items())))
    front = ("src/app/", "src/ui/", "src/cli/", "tests/", "bench/", "fuzz/")
    print(f"  of them in the subsystems (outside app, the front ends, tests, benches and fuzz targets): "
          f"{sum(1 for name in includers if not name.startswith(front))}")
    print("folder includes: " + ", ".join(f"{s}->{t}" for s in sorted(edges) for t in sorted(edges[s])))
    print(f"include cycles between folders: {len(groups)}")
    for group in groups:
        print("  " + " <-> ".join(group))
        if not quiet:
            for s in group:
                for t in group:
                    for line in edges.get(s, {}).get(t, [])[:3]:
                        print("    " + line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
