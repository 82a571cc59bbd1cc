#!/usr/bin/env python3
"""Checks the includes between folders against cmake/include_rules.txt.

usage: check_include_rules.py SOURCE_ROOT RULES [STAMP]

Every C and C++ file under the folders of the table is read; an include in
double quotes that names a file of another folder of the table must be
allowed by the including folder's line. Prints each stray include as
"file:line: ..." and ends with 1 when there is one; touches STAMP when all
is well.
"""

import os
import re
import sys

SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".h")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def read_rules(path):
    """{folder: (allowed, allowed in tests)} from the rules file."""
    rules = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            folder, sep, rest = line.partition(":")
            if not sep:
                sys.exit(f"{path}:{number}: no ':' after the folder")
            sources, _, tests = rest.partition("|")
            rules[folder.strip()] = (sources.split(), tests.split())
    return rules


def folder_of(path, folders):
    """The longest folder of the table that holds `path`, or None."""
    best = None
    for folder in folders:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def is_test(path):
    return "test" in os.path.basename(path) or "/testdata/" in path


def allows(entries, included):
    return any(entry == "*" or included == entry or
               included.startswith(entry + "/") for entry in entries)


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    root, rules_path = sys.argv[1], sys.argv[2]
    rules = read_rules(rules_path)
    folders = list(rules)
    stray = []
    for top in sorted({folder.split("/")[0] for folder in folders}):
        for directory, subdirs, files in os.walk(os.path.join(root, top)):
            subdirs.sort()
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.relpath(os.path.join(directory, name), root)
                own = folder_of(path, folders)
                if own is None:
                    stray.append(f"{path}: its folder has no line in "
                                 f"{rules_path}")
                    continue
                allowed, test_extra = rules[own]
                if is_test(path):
                    allowed = allowed + test_extra + ["tests"]
                with open(os.path.join(root, path), encoding="utf-8",
                          errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        included = match.group(1)
                        other = folder_of(included, folders)
                        if other is None or other == own:
                            continue
                        if not allows(allowed, included):
                            stray.append(
                                f"{path}:{number}: includes {included}, which "
                                f"{own}/ may not include (see {rules_path})")
    for line in stray:
        print(line)
    if stray:
        return 1
    if len(sys.argv) == 4:
        with open(sys.argv[3], "w", encoding="utf-8"):
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
