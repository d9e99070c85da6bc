#!/usr/bin/env python3
"""Fails when README.md names a repository file that does not exist.

    readme_facts_test.py SOURCE_DIR

Read are the README's code spans, fenced blocks and link targets, and any
`dev/` word of its prose. In them,
every word that starts with a top-level folder of the repository (`dev/demo`,
`support/owners.h`, `docs/screenshots/tray-menu.png`, `.ci/run`) names a file
or folder that must exist. Where a word holds a pattern it must match at least
one file: `*` and `?` as in a shell glob, `{a,b}` as either word, and a
placeholder in angle brackets (`fuzz/corpus/<target>/`) as any one name.
Not checked: words under `build/` and `out/` (made by the build), Windows and
registry paths (they hold backslashes and start with no repository folder),
URLs, and paths relative to a folder a code map names (`engine/ping_thread.cpp`
starts with no top-level folder)."""
import glob
import os
import re
import sys

# Spans of text the README quotes: fenced blocks, code spans, link targets.
FENCE = re.compile(r"^```.*?^```", re.S | re.M)
CODE_SPAN = re.compile(r"`([^`\n]+)`")
LINK = re.compile(r"\]\(([^)\s]+)\)")
# A word: what may stand in a path, placeholders and patterns included.
WORD = re.compile(r"[A-Za-z0-9_.\-/*?<>{},]+")
DEV_SCRIPT = re.compile(r"(?<![\w/])dev/[\w./-]*\w")
GENERATED = ("build", "out")


def quoted_texts(readme):
    for block in FENCE.findall(readme):
        yield block
    prose = FENCE.sub("", readme)
    yield from CODE_SPAN.findall(prose)
    yield from LINK.findall(prose)
    # The scripts are named in plain prose too.
    yield from DEV_SCRIPT.findall(prose)


def top_folders(root):
    return {name for name in os.listdir(root)
            if os.path.isdir(os.path.join(root, name)) and name not in GENERATED and name != ".git"}


def expand_braces(word):
    match = re.search(r"\{([^{}]*)\}", word)
    if not match:
        return [word]
    words = []
    for choice in match.group(1).split(","):
        words.extend(expand_braces(word[:match.start()] + choice + word[match.end():]))
    return words


def named_paths(readme, folders):
    """Every repository path a quoted text names, once, in order of first mention."""
    seen = []
    for text in quoted_texts(readme):
        for start, word in ((m.start(), m.group()) for m in WORD.finditer(text)):
            if start > 0 and text[start - 1] in ":\\":  # part of a URL or a Windows path
                continue
            word = word.rstrip(".,")
            if "/" not in word or word.split("/", 1)[0] not in folders:
                continue
            if word not in seen:
                seen.append(word)
    return seen


def exists(root, word):
    pattern = re.sub(r"<[^<>/]*>", "*", word)
    for candidate in expand_braces(pattern):
        path = os.path.join(root, candidate)
        if any(c in candidate for c in "*?"):
            if not glob.glob(path):
                return False
        elif not os.path.exists(path):
            return False
    return True


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    root = sys.argv[1]
    with open(os.path.join(root, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    paths = named_paths(readme, top_folders(root))
    missing = [word for word in paths if not exists(root, word)]
    for word in missing:
        print(f"README.md names `{word}`, which does not exist")
    print(f"{len(paths)} repository paths named, {len(missing)} missing")
    return 1 if missing or not paths else 0


if __name__ == "__main__":
    sys.exit(main())
