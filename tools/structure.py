#!/usr/bin/env python3
"""How the code hangs together, from its #include lines alone.

Prints the data members of the controller class TProjFm, the files that
include its header, the include cycles between the folders of src/, and how
closed the protocol engine is: its public data members, the references to
its fields from outside src/protocol, the text conversions of image cells,
the controller's public methods and the longest functions.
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
ENGINE = "protocol/ProtocolEngine.h"
# What turns an image cell into text or back.
CELL_CONVERSION = re.compile(r"\b(CellValue|CellText)\s*\(")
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


def public_parts(body, default_public=False):
    """The top-level text of a class body that lies under public access."""
    parts, public, depth, start = [], default_public, 0, 0
    for match in re.finditer(r"[{}]|\b(public|private|protected)\s*:", body):
        token = match.group(0)
        if token == "{":
            depth += 1
        elif token == "}":
            depth -= 1
        elif depth == 0:
            if public:
                parts.append(body[start:match.start()])
            public, start = match.group(1) == "public", match.end()
    if public:
        parts.append(body[start:])
    return "".join(parts)


def engine_fields():
    """All data members of the engine (public or not), and the public ones."""
    path = SRC / ENGINE
    if not path.exists():
        return [], []
    body = class_body(strip_comments(path.read_text()), "TProtocolEngine")
    return data_members(body), data_members(public_parts(body))


def engine_references(fields):
    """Uses of an engine field, `Engine.FStep` or `engine->Chip`, outside src/protocol."""
    if not fields:
        return {}
    use = re.compile(r"\b[Ee]ngine\s*(?:\.|->)\s*(" + "|".join(map(re.escape, fields)) + r")\b(?!\s*\()")
    found = {}
    for path in code_files():
        rel = str(path.relative_to(ROOT))
        if rel.startswith("src/protocol/"):
            continue
        count = len(use.findall(strip_comments(path.read_text(errors="replace"))))
        if count:
            found[rel] = count
    return found


def by_area(found):
    """Counts per file summed per src folder, tests, benches and fuzz targets."""
    areas = {}
    for name, n in found.items():
        parts = name.split("/")
        key = "/".join(parts[:2]) if parts[0] == "src" else parts[0]
        areas[key] = areas.get(key, 0) + n
    return ", ".join(f"{k} {v}" for k, v in sorted(areas.items()))


def cell_conversions():
    found = {}
    for path in code_files():
        count = len(CELL_CONVERSION.findall(strip_comments(path.read_text(errors="replace"))))
        if count:
            found[str(path.relative_to(ROOT))] = count
    return found


def public_methods(header_text, name):
    body = public_parts(class_body(header_text, name))
    # Declarations at the top level: a name followed by its parameter list.
    names, depth = [], 0
    for statement in re.split(r";|\}", re.sub(r"\{[^{}]*\}", ";", body)):
        match = re.search(r"(~?\w+)\s*\([^()]*(\([^()]*\)[^()]*)*\)\s*(const)?\s*(override)?\s*(=\s*\w+)?\s*$",
                          statement.strip())
        if match and match.group(1) not in ("operator", name, "~" + name, "if", "return"):
            names.append(match.group(1))
    return names


FUNCTION_START = re.compile(r"^(?!\s)(?!(?:namespace|class|struct|enum|extern|static_assert)\b)[^;#/{}][^;]*\)\s*(?:const)?\s*(?:override)?\s*\{\s*$")


def longest_functions(count=8):
    """Function definitions that start at the margin, with their lengths in lines."""
    found = []
    for path in sorted(SRC.rglob("*.cpp")):
        lines = path.read_text(errors="replace").splitlines()
        i = 0
        while i < len(lines):
            if FUNCTION_START.match(lines[i]):
                j = i + 1
                while j < len(lines) and not lines[j].startswith("}"):
                    j += 1
                name = re.search(r"([\w:~]+)\s*\(", lines[i])
                found.append((j - i + 1, f"{path.relative_to(SRC)}:{i + 1} {name.group(1) if name else '?'}"))
                i = j
            i += 1
    return sorted(found, reverse=True)[:count]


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

    fields, public = engine_fields()
    print(f"engine public data members: {len(public)}")
    if not quiet and public:
        print("  " + " ".join(public))
    references = engine_references(fields)
    print(f"references to engine fields outside src/protocol: {sum(references.values())} in {len(references)} files")
    print("  " + by_area(references))
    if not quiet:
        for name, n in sorted(references.items(), key=lambda item: -item[1])[:12]:
            print(f"  {n:3} {name}")
    conversions = cell_conversions()
    print(f"image cell text conversions (CellValue/CellText): {sum(conversions.values())} in {len(conversions)} files")
    print("  " + by_area(conversions))
    if not quiet:
        for name, n in sorted(conversions.items(), key=lambda item: -item[1]):
            print(f"  {n:3} {name}")
    methods = public_methods(header, "TProjFm")
    print(f"TProjFm public methods: {len(methods)}")
    print("longest functions (lines):")
    for length, where in longest_functions():
        print(f"  {length:4} {where}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
