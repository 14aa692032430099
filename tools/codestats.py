#!/usr/bin/env python3
"""Counts what makes the tree hard to change: mutable file-scope globals, function-local
statics, functions over 60 lines and files over 600 lines, in the program's own C++ (not
tests, tools, benchmarks or the web server's third-party headers).

    tools/codestats.py            totals and the worst files
    tools/codestats.py --list     every global and static with its place

It reads declarations through Universal Ctags and judges mutability from the declaration's
own text, so it errs on the side of counting: a `const` pointer to mutable data counts as
constant, a `static` object with a constructor counts as a global.
"""
import json
import os
import re
import subprocess
import sys
from collections import Counter

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SKIP_DIRS = {"tests", "tools", "build", "dist", "scripts", "docs", "packaging", ".git", "third_party"}
SOURCE_EXT = (".cpp", ".h")


def sources():
    for top in sorted(os.listdir(ROOT)):
        path = os.path.join(ROOT, top)
        if top in SKIP_DIRS or not os.path.isdir(path) or top.startswith("."):
            continue
        for dirpath, dirnames, files in os.walk(path):
            dirnames[:] = [d for d in dirnames if d not in SKIP_DIRS]
            for f in sorted(files):
                if f.endswith(SOURCE_EXT):
                    yield os.path.relpath(os.path.join(dirpath, f), ROOT)


def ctags(files):
    out = subprocess.run(
        ["ctags", "--output-format=json", "--languages=C++", "--language-force=C++",
         "--kinds-C++=+lv", "--fields=+neKZS", "--extras=-q", "-o", "-"] + list(files),
        cwd=ROOT, capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        try:
            yield json.loads(line)
        except ValueError:
            continue


CONST_RE = re.compile(r"\b(const|constexpr|constinit)\b")
TYPE_ONLY_RE = re.compile(r"^\s*(extern\s+)?(struct|class|enum|using|typedef)\b")


def declaration(lines, n):
    # the declaration up to its '=' or ';' or '{', joined over a few lines
    text = ""
    for i in range(n - 1, min(n + 3, len(lines))):
        text += lines[i] + " "
        if re.search(r"[=;{(]", lines[i]):
            break
    return re.split(r"[=;{]", text, 1)[0]


def is_mutable(decl, name):
    head = decl.split(name, 1)[0] if name in decl else decl
    # `T* const p` is a constant pointer; `const T* p` points at constants. Both count as
    # constant: the question is whether this name's own value changes.
    return not CONST_RE.search(head + (decl.split(name, 1)[1] if name in decl else ""))\
        and not CONST_RE.search(head)


def main():
    files = list(sources())
    texts = {f: open(os.path.join(ROOT, f), encoding="utf-8", errors="replace").read().split("\n")
             for f in files}
    globals_, statics, long_funcs = [], [], []
    for tag in ctags(files):
        if tag.get("_type") != "tag":
            continue
        f, n, kind, name = tag["path"], tag.get("line", 0), tag.get("kind"), tag["name"]
        lines = texts.get(f)
        if lines is None or n <= 0:
            continue
        decl = declaration(lines, n)
        if kind == "variable" and tag.get("scopeKind") not in ("class", "struct", "union"):
            if TYPE_ONLY_RE.match(decl) or "extern" in decl.split(name)[0]:
                continue  # the header's declaration of a global defined elsewhere
            if is_mutable(decl, name) and "thread_local" not in decl:
                globals_.append((f, n, name))
        elif kind == "local":
            if re.search(r"\bstatic\b", decl) and is_mutable(decl, name) and "thread_local" not in decl:
                statics.append((f, n, name))
        elif kind == "function" and "end" in tag:
            length = tag["end"] - n + 1
            if length > 60:
                long_funcs.append((f, n, name, length))
    long_files = [(f, len(t)) for f, t in texts.items() if f.endswith(".cpp") and len(t) > 600]
    code_lines = sum(len(t) for t in texts.values())

    print(f"program C++: {len(files)} files, {code_lines} lines")
    print(f"mutable file-scope globals: {len(globals_)} in {len({g[0] for g in globals_})} files")
    print(f"function-local mutable statics: {len(statics)}")
    print(f"functions over 60 lines: {len(long_funcs)}")
    print(f"files over 600 lines: {len(long_files)}")
    if "--list" in sys.argv:
        for f, n, name in globals_:
            print(f"  global  {f}:{n}  {name}")
        for f, n, name in statics:
            print(f"  static  {f}:{n}  {name}")
        for f, n, name, length in sorted(long_funcs, key=lambda x: -x[3]):
            print(f"  long    {f}:{n}  {name} ({length} lines)")
        for f, length in sorted(long_files, key=lambda x: -x[1]):
            print(f"  big     {f} ({length} lines)")
    else:
        worst = Counter(g[0] for g in globals_).most_common(10)
        print("most globals: " + ", ".join(f"{f} {c}" for f, c in worst))


if __name__ == "__main__":
    main()
