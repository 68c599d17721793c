"""Every built-in picture parses: SVG as XML with an svg root, PNG as an image ImageMagick reads."""
import pathlib
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

folder = pathlib.Path(sys.argv[1])
failures = []
for path in sorted(folder.iterdir()):
    if path.suffix == ".svg":
        try:
            root = ElementTree.parse(path).getroot()
            if not root.tag.endswith("svg"):
                failures.append(f"{path.name}: root {root.tag}")
        except ElementTree.ParseError as error:
            failures.append(f"{path.name}: {error}")
    elif path.suffix == ".png":
        result = subprocess.run(["/usr/bin/identify", str(path)], capture_output=True, text=True)
        if result.returncode != 0 or " PNG " not in result.stdout:
            failures.append(f"{path.name}: {result.stderr.strip() or result.stdout.strip()}")
for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
