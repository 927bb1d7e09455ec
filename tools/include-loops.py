#!/usr/bin/env python3
"""Checks the shape of the program's sources: four checks, each failing with a line per fault.

1. Include loops. A header and its source count as one module (X.h with X.cpp), so a
   source that includes a header whose own source includes it back is a loop too.
2. The layer table. Each library target of the program (the `add_library` lists of the
   program folders' CMakeLists.txt) may include and link only the targets and Qt modules
   its row in the layer table of HACKING.md names, and whatever those rows name in turn.
   A target in no row, or a row naming no target, is a fault too.
3. Raw instrument types. A decision on the instrument type is asked of the family table
   (engine/FamilyTables.*): outside it, code that compares a type with a number, switches
   on a type with numbered cases, compares a type with a two-digit code, defines a type
   constant as a number ("constexpr int kPelionType = 5"), or spells a type
   name ("Kostra ver.1") in a string fails. A type is any name ending in "type"/"Type" or
   DEV_TYPE; "type >= 0" and "type < 0" (was an index found) pass. Comments may name
   types. Tests, benchmarks and fuzz targets are left out: they feed the program raw bytes,
   stored type names and settings texts on purpose.
4. Rows written by the data module only. Outside store/ and platform/ (the data module and
   the datasets and grids it rests on), no code edits, posts or deletes a row
   (`.edit()`, `.post()`, `.remove()`, `postOrCancel(`, `setAsString(`): a
   window calls the data module's operation (renameTrace, setTicked, deleteCurrentRow, ...).

Tests, benches, fuzz targets and tools are not part of the program and are left out of the
first two checks; the instrument emulator (tools/emulator/) is in the third.
Usage: include-loops.py <source folder> [<Qt header folder, which holds QtCore/ ...>]
Without the Qt header folder the Qt modules are not checked.
"""
import os
import re
import sys

FOLDERS = ["platform", "engine", "store", "link", "import", "report", "app"]
TYPE_FOLDERS = FOLDERS + ["tools/emulator"]
INCLUDE = re.compile(r'\s*#\s*include\s+([<"])([^">]+)[">]')

# --- 1. include loops --------------------------------------------------------------


def program_files(root):
    files = {}
    for folder in FOLDERS:
        for here, _, names in os.walk(os.path.join(root, folder)):
            for name in names:
                if name.endswith((".h", ".cpp")):
                    files[name] = os.path.relpath(os.path.join(here, name), root)
    return files


def includes(root, path):
    """(quoted?, name, line number) of each include of a file."""
    found = []
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as text:
        for number, line in enumerate(text, 1):
            match = INCLUDE.match(line)
            if match:
                found.append((match.group(1) == '"', match.group(2), number))
    return found


def modules(root, files):
    edges = {}
    for path in files.values():
        module = os.path.splitext(path)[0]
        edges.setdefault(module, set())
        for quoted, name, _ in includes(root, path):
            included = quoted and files.get(os.path.basename(name))
            if included and os.path.splitext(included)[0] != module:
                edges[module].add(os.path.splitext(included)[0])
    return edges


def loops(edges):
    """The strongly connected parts of more than one module (Tarjan, iterative)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    for start in sorted(edges):
        if start in index:
            continue
        work = [(start, iter(sorted(edges[start])))]
        index[start] = low[start] = len(index)
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = len(index)
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges.get(child, ())))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                part = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    part.append(member)
                    if member == node:
                        break
                if len(part) > 1:
                    found.append(sorted(part))
    return found


# --- 2. the layer table --------------------------------------------------------------

# A Qt module that a row names brings the modules it is built on.
QT_BRINGS = {"Widgets": {"Gui"}, "PrintSupport": {"Gui", "Widgets"}}
QT_NAME = re.compile(r"\bQt (Core|Gui|Widgets|Sql|SerialPort|PrintSupport)\b")
TICKED = re.compile(r"`([^`]+)`")


def layer_table(root):
    """{target: (targets its row names, Qt modules its row names)} from HACKING.md."""
    rows = {}
    in_layers = False
    with open(os.path.join(root, "HACKING.md"), encoding="utf-8") as text:
        for line in text:
            if line.startswith("## "):
                in_layers = line.strip() == "## Layers"
                continue
            cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
            if not in_layers or not line.startswith("|") or len(cells) < 3 or cells[0].startswith("---"):
                continue
            targets = TICKED.findall(cells[0])
            uses = set(TICKED.findall(cells[2]))
            qt = set(QT_NAME.findall(cells[2]))
            for target in targets:
                rows[target] = (uses, qt)
    return rows


SOURCE_DIR = "${CMAKE_CURRENT_SOURCE_DIR}"


def without_comments(cmake_text):
    return re.sub(r"#[^\n]*", "", cmake_text)


def cmake_targets(root):
    """{target: (folder, [files], {linked names}, is_executable, interface include folders)}."""
    targets = {}
    for folder in FOLDERS:
        path = os.path.join(root, folder, "CMakeLists.txt")
        if not os.path.exists(path):
            continue
        with open(path, encoding="utf-8") as text:
            body = without_comments(text.read())
        for kind, args in re.findall(r"\b(add_library|add_executable)\s*\(([^)]*)\)", body):
            words = args.split()
            name, rest = words[0], words[1:]
            files = [os.path.normpath(os.path.join(folder, w)) for w in rest if w.endswith((".h", ".cpp"))]
            targets[name] = {"folder": folder, "files": files, "links": set(), "exe": kind == "add_executable",
                             "interface": "INTERFACE" in rest[:1], "dirs": []}
        for name, args in re.findall(r"\btarget_link_libraries\s*\(\s*(\S+)([^)]*)\)", body):
            if name in targets:
                targets[name]["links"] |= {w for w in args.split() if w not in ("PUBLIC", "PRIVATE", "INTERFACE")}
        for name, args in re.findall(r"\btarget_include_directories\s*\(\s*(\S+)([^)]*)\)", body):
            if name in targets:
                for w in args.split():
                    if w.startswith(SOURCE_DIR):
                        below = w[len(SOURCE_DIR):].lstrip("/")
                        targets[name]["dirs"].append(os.path.normpath(os.path.join(folder, below)))
    return targets


def closure(start, rows):
    seen, todo = set(), list(start)
    while todo:
        target = todo.pop()
        if target in seen:
            continue
        seen.add(target)
        todo.extend(rows.get(target, (set(), set()))[0])
    return seen


def qt_module(qt_headers, name):
    """The Qt module a <QFoo> or <QtFoo/QBar> header belongs to, or None."""
    if not qt_headers:
        return None
    if "/" in name:
        first = name.split("/", 1)[0]
        return first[2:] if first.startswith("Qt") else None
    if not name.startswith("Q"):
        return None
    for folder in sorted(os.listdir(qt_headers)):
        if folder.startswith("Qt") and os.path.isfile(os.path.join(qt_headers, folder, name)):
            return folder[2:]
    return None


def layer_faults(root, files, qt_headers):
    rows = layer_table(root)
    targets = cmake_targets(root)
    faults = []
    owner = {}
    for name, target in targets.items():
        for path in target["files"]:
            owner[path] = name
        if target["interface"]:
            for folder in target["dirs"]:
                for entry in os.listdir(os.path.join(root, folder)):
                    if entry.endswith(".h"):
                        owner[os.path.join(folder, entry)] = name
    libraries = {name for name, t in targets.items() if not t["exe"]}
    for name in sorted(libraries - set(rows)):
        faults.append(f"layer: target {name} ({targets[name]['folder']}/) has no row in HACKING.md's layer table")
    for name in sorted(set(rows) - libraries):
        faults.append(f"layer: HACKING.md's layer table has a row for {name}, which no CMakeLists.txt builds")
    for path in sorted(files.values()):
        if path not in owner:
            faults.append(f"layer: {path} belongs to no target of its folder's CMakeLists.txt")

    def allowed(name):
        target = targets[name]
        if target["exe"]:
            below = closure([w for w in target["links"] if w in libraries], rows)
            qt = {w.split("::")[1] for w in target["links"] if w.startswith("Qt6::")}
        else:
            below = closure(rows.get(name, (set(), set()))[0], rows)
            qt = set(rows.get(name, (set(), set()))[1])
        for other in below:
            qt |= rows.get(other, (set(), set()))[1]
        for module in list(qt):
            qt |= QT_BRINGS.get(module, set())
        return below | {name}, qt | {"Core"}

    for name in sorted(targets):
        if name not in rows and not targets[name]["exe"]:
            continue
        below, qt = allowed(name)
        if not targets[name]["exe"]:
            for linked in sorted(targets[name]["links"]):
                if linked.startswith("Qt6::"):
                    if linked.split("::")[1] not in qt:
                        faults.append(f"layer: {name} links {linked}, which its row in HACKING.md's layer table "
                                      f"does not allow")
                elif linked in libraries and linked not in below:
                    faults.append(f"layer: {name} links {linked}, which its row in HACKING.md's layer table "
                                  f"does not allow")
        for path in targets[name]["files"]:
            if not os.path.exists(os.path.join(root, path)):
                continue
            for quoted, included, number in includes(root, path):
                if quoted:
                    found = files.get(os.path.basename(included))
                    other = owner.get(found)
                    if other and other not in below:
                        faults.append(f"layer: {path}:{number} ({name}) includes {found} ({other}), which its row "
                                      f"in HACKING.md's layer table does not allow")
                else:
                    module = qt_module(qt_headers, included)
                    if module and module not in qt:
                        faults.append(f"layer: {path}:{number} ({name}) includes <{included}> (Qt {module}), which "
                                      f"its row in HACKING.md's layer table does not allow")
    return faults


# --- 3. raw instrument types -----------------------------------------------------------

FAMILY_TABLE = {"engine/FamilyTables.h", "engine/FamilyTables.cpp"}
# Files that must spell a type name, with the names they may spell and why. Every other
# name the program shows or stores comes from Family::TypeName.
SPELT_BY_NECESSITY = {
    # The report's title for a type the family table does not know is this given text,
    # spelt as it is, not the name of any type in the table.
    "report/ReportText.cpp": {"Varnel   v.4"},
}

TYPE = r"(?:\bDEV_TYPE\b|\b\w*[tT]ype\b(?:\s*\(\s*\))?)"
COMPARE = r"(?:==|!=|<=|>=|<|>)"
NUMBER = r"\b\d\w*"
CONVERSION = r"(?:\w+\s*(?:<\s*\w+\s*>)?\s*(?=\())?"
# "type >= 0" and "type < 0" only ask whether an index was found, which needs no type knowledge.
FOUND_TEST = re.compile(r"(?:>=|<)\s*0$|^0\s*(?:<=|>)")
RAW_CHECKS = [
    # A type in parentheses, converted or cast is still the type.
    (re.compile(TYPE + r"\s*\)*\s*" + COMPARE + r"\s*" + NUMBER), "compares a type with a number"),
    (re.compile(NUMBER + r"\s*" + COMPARE + r"\s*" + CONVERSION + r"\(*\s*" + TYPE), "compares a type with a number"),
    (re.compile(TYPE + r"\s*[!=]=\s*(?:\w+\s*\(\s*)?\"[0-9A-Fa-f]{2}\"\)?"), "compares a type with a two-digit code"),
    (re.compile(r"\b(?:constexpr|const)\s[^;=(){}]*?\b\w*[tT]ype\s*=\s*" + NUMBER), "names a type by its number"),
]
SWITCH = re.compile(r"\bswitch\s*\(\s*(" + TYPE + r")\s*\)\s*\{")
NUMBERED_CASE = re.compile(r"\bcase\s+\d")
TYPE_NAME = re.compile(r"\b(?:Varnel|Kostra|Pelion)(?:-2)?\s*v(?:er)?\.\s*\d")


def split_source(text):
    """The code with comments and string contents blanked, the code with only the comments
    blanked (lines kept in both), and the string literals with their line numbers."""
    code, uncommented, strings = [], [], []
    i, n, line = 0, len(text), 1

    def blank(chunk):
        return re.sub(r"[^\n]", " ", chunk)

    while i < n:
        c = text[i]
        if text.startswith("//", i) or text.startswith("/*", i):
            if text[i + 1] == "/":
                end = text.find("\n", i)
                end = n if end < 0 else end
            else:
                end = text.find("*/", i + 2)
                end = n if end < 0 else end + 2
            chunk = text[i:end]
            code.append(blank(chunk))
            uncommented.append(blank(chunk))
        elif text.startswith('R"', i) and not (i and (text[i - 1].isalnum() or text[i - 1] == "_")):
            open_paren = text.find("(", i)
            delimiter = ")" + text[i + 2:open_paren] + '"'
            end = text.find(delimiter, open_paren)
            end = n if end < 0 else end + len(delimiter)
            chunk = text[i:end]
            strings.append((line, chunk))
            code.append(blank(chunk))
            uncommented.append(chunk)
        elif c in "\"'":
            end = i + 1
            while end < n and text[end] != c and text[end] != "\n":
                end += 2 if text[end] == "\\" else 1
            end = min(end + 1, n)
            chunk = text[i:end]
            if c == '"':
                strings.append((line, chunk[1:-1]))
            code.append(c + blank(chunk[1:-1]) + c if len(chunk) >= 2 else chunk)
            uncommented.append(chunk)
        else:
            end = i + 1
            chunk = c
            code.append(c)
            uncommented.append(c)
        line += chunk.count("\n")
        i = end
    return "".join(code), "".join(uncommented), strings


def raw_type_faults(root):
    faults = []
    for folder in TYPE_FOLDERS:
        for here, _, names in os.walk(os.path.join(root, folder)):
            for name in sorted(names):
                path = os.path.relpath(os.path.join(here, name), root)
                if not name.endswith((".h", ".cpp")) or path in FAMILY_TABLE:
                    continue
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as text:
                    source = text.read()
                code, uncommented, strings = split_source(source)
                for pattern, what in RAW_CHECKS:
                    # A two-digit code is a string: it is looked for with the strings kept.
                    searched = uncommented if "code" in what else code
                    for match in pattern.finditer(searched):
                        if FOUND_TEST.search(match.group(0)):
                            continue
                        at = searched.count("\n", 0, match.start()) + 1
                        faults.append(f"raw type: {path}:{at}: {what}: {match.group(0).strip()}")
                for match in SWITCH.finditer(code):
                    depth, j = 1, match.end()
                    while j < len(code) and depth:
                        depth += {"{": 1, "}": -1}.get(code[j], 0)
                        j += 1
                    if NUMBERED_CASE.search(code, match.end(), j):
                        at = code.count("\n", 0, match.start()) + 1
                        faults.append(f"raw type: {path}:{at}: switches on {match.group(1)} with numbered cases")
                allowed = SPELT_BY_NECESSITY.get(path, set())
                for at, literal in strings:
                    for match in TYPE_NAME.finditer(literal):
                        if match.group(0) not in allowed:
                            faults.append(f"raw type: {path}:{at}: spells the type name \"{match.group(0)}\"")
    return faults


# --- 4. rows written by the data module only ----------------------------------------

ROW_WRITERS = {"store", "platform"}
ROW_WRITE = re.compile(r"(?:\.|->)(?:edit|post|remove)\(\s*\)|\bpostOrCancel\s*\(|(?:\.|->)setAsString\s*\(")


def row_write_faults(root):
    faults = []
    for folder in FOLDERS:
        if folder in ROW_WRITERS:
            continue
        for here, _, names in os.walk(os.path.join(root, folder)):
            for name in sorted(names):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.relpath(os.path.join(here, name), root)
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as text:
                    code, _, _ = split_source(text.read())
                for match in ROW_WRITE.finditer(code):
                    at = code.count("\n", 0, match.start()) + 1
                    faults.append(f"row write: {path}:{at}: writes a row itself ({match.group(0).strip()}); "
                                  f"call the data module's operation")
    return faults


def all_faults(root, qt_headers=None):
    """Every fault of the four checks, one line each."""
    files = program_files(root)
    faults = ["include loop: " + " <-> ".join(part) for part in loops(modules(root, files))]
    faults += layer_faults(root, files, qt_headers)
    raw = raw_type_faults(root)
    if raw:
        raw.append("raw type: ask engine/FamilyTables.h what the type does (Family::LinkModeOf, LayoutOf, TypeName, ...)")
    return faults + raw + row_write_faults(root)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    qt_headers = sys.argv[2] if len(sys.argv) > 2 else None
    if qt_headers and not os.path.isdir(os.path.join(qt_headers, "QtCore")):
        print(f"no Qt headers in {qt_headers}: the Qt modules cannot be checked")
        return 1
    faults = all_faults(root, qt_headers)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
