"""Reading the reference texts the table checks compare the program with: Markdown files whose
sections start with "# <number>: <title>" lines and hold pipe tables."""
import glob
import os
import re


def find_section(folder, title):
    """The text of the first section whose heading ends with title, or None (also when the folder
    is missing)."""
    if not os.path.isdir(folder):
        return None
    for path in sorted(glob.glob(os.path.join(folder, "*.md"))):
        text = open(path, encoding="utf-8").read()
        m = re.search(r"^# [^\n]*" + re.escape(title) + r"\n", text, re.M)
        if m:
            end = text.find("\n# ", m.end())
            return text[m.end():end if end >= 0 else None]
    return None


def table_rows(section, header_start):
    """The rows of every table whose header line starts with header_start, as lists of cells."""
    out = []
    lines = section.splitlines()
    for i, line in enumerate(lines):
        if line.startswith(header_start):
            j = i + 2
            while j < len(lines) and lines[j].startswith("|"):
                out.append([c.strip() for c in lines[j].strip().strip("|").split("|")])
                j += 1
    return out
