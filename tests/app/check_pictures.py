"""Every built-in picture parses: SVG as XML with an svg root, PNG as an image ImageMagick reads.

With a table (lines of "file name<TAB>view box"), each picture it names must exist and have exactly
that view box (a PNG's is "0 0 width height"): the views lay these pictures out by their size."""
import pathlib
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

folder = pathlib.Path(sys.argv[1])
table = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else None
failures = []
view_boxes = {}
for path in sorted(folder.iterdir()):
    if path.suffix == ".svg":
        try:
            root = ElementTree.parse(path).getroot()
            if not root.tag.endswith("svg"):
                failures.append(f"{path.name}: root {root.tag}")
            view_boxes[path.name] = " ".join(root.get("viewBox", "").split())
        except ElementTree.ParseError as error:
            failures.append(f"{path.name}: {error}")
    elif path.suffix == ".png":
        result = subprocess.run(["/usr/bin/identify", str(path)], capture_output=True, text=True)
        if result.returncode != 0 or " PNG " not in result.stdout:
            failures.append(f"{path.name}: {result.stderr.strip() or result.stdout.strip()}")
        else:
            width, height = result.stdout.split(" PNG ")[1].split()[0].split("x")
            view_boxes[path.name] = f"0 0 {width} {height}"
if table is not None:
    for line in table.read_text(encoding="utf-8").splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        name, expected = line.split("\t")
        if name not in view_boxes:
            failures.append(f"{name}: missing from {folder}")
        elif view_boxes[name] != expected.strip():
            failures.append(f"{name}: view box '{view_boxes[name]}', the table says '{expected.strip()}'")
for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
