#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that every relative link and image in README.md and docs/*.md leads
# to a file that exists, and every #anchor to a heading of its page (as GitHub
# makes the anchors). Links to other sites are not followed.
# Usage: tools/check_links.sh [SOURCE_TREE]   (the repository by default)
# Ends with 1 and names each broken link when there is one.
set -euo pipefail
root=${1:-$(dirname "$0")/..}
exec python3 - "$root" <<'PY'
import os
import re
import sys
from urllib.parse import unquote

root = os.path.realpath(sys.argv[1])

def pages():
    found = [os.path.join(root, "README.md")]
    docs = os.path.join(root, "docs")
    if os.path.isdir(docs):
        found += sorted(os.path.join(docs, n) for n in os.listdir(docs) if n.endswith(".md"))
    return [p for p in found if os.path.isfile(p)]

FENCE = re.compile(r"^\s*(```|~~~)")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")
INLINE_LINK = re.compile(r"!?\[(?:[^\[\]]|\[[^\]]*\])*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
REFERENCE = re.compile(r"^\s{0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s+.*)?$")
HTML_LINK = re.compile(r"<(?:a|img)\b[^>]*\b(?:href|src)=\"([^\"]+)\"", re.I)
CODE_SPAN = re.compile(r"(`+)(?:(?!\1).)+?\1")

def prose_lines(path):
    """The page's lines outside fenced and indented code blocks."""
    inside = False
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if FENCE.match(line):
                inside = not inside
                continue
            if inside or line.startswith("    ") or line.startswith("\t"):
                continue
            yield number, line

def slug(text):
    """GitHub's anchor for a heading's text."""
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", text)  # a link keeps its words
    text = re.sub(r"<[^>]+>", "", text)
    text = text.strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")

anchors_of = {}
def anchors(path):
    if path not in anchors_of:
        seen = {}
        result = set()
        for _, line in prose_lines(path):
            m = HEADING.match(line)
            if not m:
                continue
            base = slug(m.group(2))
            n = seen.get(base, 0)
            seen[base] = n + 1
            result.add(base if n == 0 else f"{base}-{n}")
        with open(path, encoding="utf-8") as f:  # explicit anchors
            result.update(re.findall(r"<a\s+(?:name|id)=\"([^\"]+)\"", f.read()))
        anchors_of[path] = result
    return anchors_of[path]

broken = 0
checked = 0
for page in pages():
    for number, line in prose_lines(page):
        bare = CODE_SPAN.sub("", line)
        targets = INLINE_LINK.findall(bare) + HTML_LINK.findall(bare)
        m = REFERENCE.match(bare)
        if m:
            targets.append(m.group(1))
        for target in targets:
            if re.match(r"^[a-z][a-z0-9+.-]*:", target, re.I):  # http:, mailto: ...
                continue
            checked += 1
            where = f"{os.path.relpath(page, root)}:{number}: {target}"
            file_part, _, anchor = target.partition("#")
            if file_part:
                dest = os.path.normpath(os.path.join(os.path.dirname(page), unquote(file_part)))
                if not os.path.exists(dest):
                    print(f"{where}: no such file")
                    broken += 1
                    continue
                if not dest.startswith(root + os.sep):
                    print(f"{where}: outside the repository")
                    broken += 1
                    continue
            else:
                dest = page
            if anchor:
                if not dest.endswith(".md") or not os.path.isfile(dest):
                    print(f"{where}: an anchor into a file that is not a page")
                    broken += 1
                elif unquote(anchor).lower() not in anchors(dest):
                    print(f"{where}: no heading with that anchor in {os.path.relpath(dest, root)}")
                    broken += 1

print(f"{checked} links checked in {len(pages())} pages, {broken} broken")
sys.exit(1 if broken else 0)
PY
