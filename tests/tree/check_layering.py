#!/usr/bin/env python3
"""Checks that src/ keeps its layers: every #include "folder/file.h" and every link between the
mirabend_* targets goes from a folder to one it may depend on.

usage: check_layering.py SRC_DIR

A folder may include and link the folders LAYERS lists for it, and what those may in turn
(the table is read transitively). A folder not in the table fails the check: a new folder
takes its place in the layering here first. Links between targets are PRIVATE, so that what a
target may use is what it names itself.
"""

import os
import re
import sys

# folder -> the folders it stands on directly.
LAYERS = {
    "app": {"run", "ui/qt", "host/embedded", "host/libreoffice"},
    "run": {"selection", "accumulator", "result", "ui"},
    "selection": {"host", "ui"},
    "result": {"host", "accumulator", "selection", "ui"},
    "accumulator": {"host"},
    "ui/qt": {"ui"},
    "ui": {"host"},
    "host/libreoffice": {"host", "host/embedded"},
    # The extension's component: the UNO headers of host/libreoffice, nothing of the program.
    "host/libreoffice/extension": {"host/libreoffice"},
    "host/embedded": {"host", "engine/model", "engine/ooxml", "engine/odf", "engine/layout", "engine/render"},
    "host": set(),
    "engine/render": {"engine/layout", "engine/common"},
    # The print system's client, a module the program loads when it prints.
    "engine/render/cups": {"engine/render"},
    "engine/layout": {"engine/model", "engine/common"},  # the threads paragraphs are measured on
    "engine/ooxml": {"engine/model", "engine/common"},
    "engine/odf": {"engine/model", "engine/ooxml", "engine/common"},  # the OOXML package's zip, XML escaping, read errors
    "engine/model": set(),
    # The writers' error type, atomic file write, the threads of independent work, loading the
    # program's modules.
    "engine/common": set(),
    # The fixture notation and the dump, for tests, benchmarks and the example's maker.
    "engine/model/testing": {"engine/model"},
}

# Single includes (file, header) and links (CMakeLists.txt, target) that cross the layering
# today, each with the reason it stays for now.
EXCEPTIONS = {}

SOURCE = (".cc", ".cpp", ".cxx")
CODE = (".h", ".hh", ".hpp", ".hxx") + SOURCE
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
TARGET = re.compile(r"\badd_(?:library|executable)\(\s*([A-Za-z0-9_-]+)")
LINK = re.compile(r"\btarget_link_libraries\(\s*([A-Za-z0-9_-]+)([^)]*)\)", re.DOTALL)


def reachable(folder):
    seen, todo = set(), [folder]
    while todo:
        for below in LAYERS.get(todo.pop(), ()):
            if below not in seen:
                seen.add(below)
                todo.append(below)
    return seen


def check_table():
    problems = []
    for folder in LAYERS:
        if folder in reachable(folder):
            problems.append(f"layering table: {folder} depends on itself through {sorted(LAYERS[folder])}")
        for below in LAYERS[folder]:
            if below not in LAYERS:
                problems.append(f"layering table: {folder} stands on {below}, which has no row")
    return problems


def sources(src):
    for root, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            yield os.path.relpath(os.path.join(root, name), src).replace(os.sep, "/")


def folder_of(path):
    return os.path.dirname(path)


def check_includes(src, files):
    problems = []
    for path in files:
        if not path.endswith(CODE):
            continue
        here = folder_of(path)
        if here not in LAYERS:
            problems.append(f"src/{path}: folder {here or '.'} is not in the layering table")
            continue
        with open(os.path.join(src, path), encoding="utf-8") as f:
            text = f.read()
        for m in INCLUDE.finditer(text):
            name = m.group(1)
            line = text.count("\n", 0, m.start()) + 1
            if "/" not in name and os.path.isfile(os.path.join(src, here, name)):
                problems.append(f'src/{path}:{line}: #include "{name}": name its folder ("{here}/{name}")')
                continue
            if not os.path.isfile(os.path.join(src, name)):
                continue  # not ours (a package's, or made by the build)
            there = folder_of(name)
            if there == here or there in reachable(here) or (path, name) in EXCEPTIONS:
                continue
            problems.append(f'src/{path}:{line}: #include "{name}": {here} may not depend on {there}'
                            f" (it stands on {', '.join(sorted(reachable(here))) or 'nothing'})")
    return problems


def check_links(src, files):
    """The mirabend_* targets of each folder's CMakeLists.txt link PRIVATE, within the layering."""
    problems = []
    lists = [p for p in files if os.path.basename(p) == "CMakeLists.txt"]
    folder_of_target, texts = {}, {}
    for path in lists:
        with open(os.path.join(src, path), encoding="utf-8") as f:
            texts[path] = re.sub(r"#[^\n]*", "", f.read())
        for target in TARGET.findall(texts[path]):
            folder_of_target[target] = folder_of(path)
    code_folders = {folder_of(p) for p in files if p.endswith(SOURCE)}
    for folder in sorted(code_folders):
        if folder not in folder_of_target.values():
            problems.append(f"src/{folder}: holds code but no CMakeLists.txt makes a target of it")
    for path, text in texts.items():
        for m in LINK.finditer(text):
            target, words = m.group(1), m.group(2).split()
            here = folder_of_target.get(target, folder_of(path))
            scope = None
            for word in words:
                if word in ("PUBLIC", "PRIVATE", "INTERFACE"):
                    scope = word
                    continue
                if word not in folder_of_target:
                    continue  # a package, or a target made outside src/
                there = folder_of_target[word]
                if there != here and there not in reachable(here) and (path, word) not in EXCEPTIONS:
                    problems.append(f"src/{path}: {target} links {word}: {here} may not depend on {there}")
                if scope != "PRIVATE" and there != here:
                    problems.append(f"src/{path}: {target} links {word} {scope or 'without a scope'}: "
                                    "links between the folders' targets are PRIVATE")
    return problems


def main(argv):
    if len(argv) != 2 or not os.path.isdir(argv[1]):
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    src = argv[1]
    files = list(sources(src))
    problems = check_table() + check_includes(src, files) + check_links(src, files)
    for (path, what), why in EXCEPTIONS.items():
        with open(os.path.join(src, path), encoding="utf-8") as f:
            if what not in f.read():
                print(f"note: src/{path} no longer uses {what}: its row in EXCEPTIONS can go")
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} break(s) of the layering")
        return 1
    print(f"layering kept: {sum(1 for p in files if p.endswith(CODE))} files, "
          f"{len(LAYERS)} folders")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
