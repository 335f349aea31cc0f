#!/usr/bin/env python3
# Usage: tools/function-lengths.py [--over N] [PATH ...]  lists C++ functions (in .cc/.h under PATHs, default src/) longer than N lines (default 80), longest first.
"""Finds function bodies by matching braces after comments, strings and character literals are
blanked out. A brace opens a function when its head (the text since the last ';', '{' or '}')
has a parameter list and is at namespace or class scope; lambdas and nested blocks count as part
of the function around them. A head with '=' outside parentheses (an initialiser) is not a
function."""

import argparse
import os
import re
import sys

CONTROL = {"if", "for", "while", "switch", "catch", "do", "else", "try", "return", "sizeof", "decltype", "alignof"}


def blank(text):
    """The text with comments, string and character literals replaced by spaces (newlines kept)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            k = text.find("(", i + 2)
            delim = ")" + text[i + 2:k] + '"'
            j = text.find(delim, k)
            j = n if j < 0 else j + len(delim)
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum():  # digit separator 1'000
                out.append(" ")
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == "#" and (i == 0 or text[i - 1] == "\n"):  # preprocessor line, with continuations
            j = i
            while True:
                e = text.find("\n", j)
                if e < 0:
                    e = n
                    break
                if text[e - 1] != "\\":
                    break
                j = e + 1
            out.append(re.sub(r"[^\n]", " ", text[i:e]))
            i = e
        else:
            out.append(c)
            i += 1
    return "".join(out)


def function_name(head):
    """The function's name from a head such as 'int Foo::Bar(int a) const', or None."""
    depth = 0
    flat = []
    for ch in head:  # parameters and template arguments only at depth 0 count
        if ch == "(":
            if depth == 0:
                flat.append("(")
            depth += 1
        elif ch == ")":
            depth -= 1
        elif depth == 0:
            flat.append(ch)
    flat = "".join(flat)
    if "(" not in flat:
        return None
    before = flat[: flat.index("(")]
    if re.search(r"=", re.sub(r"operator\s*\S+", "", before)):
        return None
    m = re.search(r"((?:[A-Za-z_][\w]*\s*(?:<[^()]*>)?\s*::\s*)*~?(?:operator\s*[^\s(]+|[A-Za-z_]\w*))\s*$", before)
    if not m:
        return None
    name = re.sub(r"\s+", "", m.group(1))
    if name.split("::")[-1] in CONTROL or "]" in before[-3:]:
        return None
    return name


def scan(path):
    text = blank(open(path, encoding="utf-8", errors="replace").read())
    found = []
    stack = []  # per open brace: 'scope' (namespace, class, extern), ('function', name, line), 'init' or 'block'
    last = 0
    line = 1
    for i, ch in enumerate(text):
        if ch == "\n":
            line += 1
        if ch not in "{};":
            continue
        in_function = any(isinstance(s, tuple) or s == "block" for s in stack)
        if ch == ";":
            last = i + 1
        elif ch == "{":
            head = text[last:i]
            kind = "block"
            if not in_function and re.search(r"\)\s*(noexcept\s*)?:.*\w\s*$", head, re.S):
                stack.append("init")  # a member's braces in a constructor's initialiser list
                continue
            if "init" in stack:
                stack.append("init")
                continue
            if not in_function:
                if re.match(r"\s*(namespace|extern)\b", head) or \
                        (re.search(r"\b(class|struct|union|enum)\b", head) and "(" not in head):
                    kind = "scope"
                else:
                    name = function_name(head)
                    if name:  # starts at the head's first line that is not blank
                        start = line - head.count("\n") + head[: len(head) - len(head.lstrip())].count("\n")
                        kind = ("function", name, start)
            stack.append(kind)
            last = i + 1
        else:  # '}'
            if stack:
                top = stack.pop()
                if top == "init":
                    continue  # the head goes on to the constructor's body
                if isinstance(top, tuple):
                    found.append((line - top[2] + 1, path, top[2], top[1]))
            last = i + 1
    return found


def main():
    ap = argparse.ArgumentParser(description="C++ functions longer than N lines")
    ap.add_argument("--over", type=int, default=80)
    ap.add_argument("paths", nargs="*", default=["src"])
    args = ap.parse_args()
    rows = []
    for root in args.paths:
        walk = [(root, [], [root])] if os.path.isfile(root) else os.walk(root)
        for d, _, files in walk:
            for f in files:
                p = f if os.path.isfile(root) else os.path.join(d, f)
                if p.endswith((".cc", ".h", ".cpp", ".hpp")):
                    rows.extend(scan(p))
    rows = sorted((r for r in rows if r[0] > args.over), reverse=True)
    for length, path, start, name in rows:
        print(f"{length:5d}  {path}:{start}  {name}")
    print(f"{len(rows)} functions over {args.over} lines", file=sys.stderr)


if __name__ == "__main__":
    main()
