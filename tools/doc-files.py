#!/usr/bin/python3
"""Every file of the repository that README.md and HACKING.md name is in it.

Looks at the targets of links and pictures, and at the paths below the source
folders named anywhere in the text (`store/schema.sql`, `sh tools/sanitize.sh`). Paths
the build or the program make (`build/...`, `~/.local/...`) are not the repository's
and are left alone. In a git checkout a file counts only when git holds it, so that a
file kept out by .gitignore is found missing on the machine that made it.

Usage: doc-files.py <source folder>
"""
import pathlib
import re
import subprocess
import sys

DOCUMENTS = ("README.md", "HACKING.md")
FOLDERS = ("app", "bench", "docs", "engine", "fuzz", "import", "link", "package", "platform", "report", "store",
           "tests", "tools")
LINK = re.compile(r"\]\(([^)\s#]+)")
PATH = re.compile(r"(?<![\w./~-])((?:%s)/[\w./-]*\w)" % "|".join(FOLDERS))


def named(text):
    names = {m.group(1) for m in LINK.finditer(text) if "://" not in m.group(1)}
    names |= {m.group(1) for m in PATH.finditer(text)}
    return names


def held(source):
    """The repository's files and their folders, or None outside a git checkout."""
    done = subprocess.run(["git", "-C", str(source), "ls-files", "-z"], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL)
    if done.returncode != 0:
        return None
    files = set(done.stdout.decode().split("\0")) - {""}
    folders = {str(parent) for f in files for parent in pathlib.PurePosixPath(f).parents}
    return files | folders


def main():
    source = pathlib.Path(sys.argv[1])
    repository = held(source)
    missing = []
    for document in DOCUMENTS:
        for name in sorted(named((source / document).read_text(encoding="utf-8"))):
            path = name.rstrip("/")
            there = path in repository if repository is not None else (source / path).exists()
            if not there:
                missing.append(f"{document} names {name}, which the repository lacks")
    for line in missing:
        print(line, file=sys.stderr)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
