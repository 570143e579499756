#!/usr/bin/env python3
"""Checks the documentation's links: every relative link in README.md, docs/*.md and bench/*.md
points at a file or folder of the tree, and a link's #anchor at a heading of the file it names
(GitHub's anchors: the heading in lower case, punctuation left out, spaces as hyphens)."""
import pathlib
import re
import sys
import unicodedata

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else '.').resolve()
pages = [root / 'README.md', *sorted((root / 'docs').glob('*.md')),
         *sorted((root / 'bench').glob('*.md'))]


def prose(text):
    """The text without fenced blocks, indented code blocks and code spans."""
    text = re.sub(r'^```.*?^```', '', text, flags=re.S | re.M)
    text = re.sub(r'^(?: {4}|\t).*$', '', text, flags=re.M)
    return re.sub(r'`[^`]*`', '', text)


def anchor(heading):
    kept = ''.join(c for c in heading.strip().lower()
                   if c in ' -_' or unicodedata.category(c)[0] in 'LMN')
    return kept.replace(' ', '-')


def anchors(page):
    found, seen = set(), {}
    text = re.sub(r'^```.*?^```', '', page.read_text(), flags=re.S | re.M)
    for heading in re.findall(r'^#{1,6} (.*)$', text, flags=re.M):
        name = anchor(heading)
        found.add(name if name not in seen else f'{name}-{seen[name]}')
        seen[name] = seen.get(name, 0) + 1
    return found


faults, links = [], 0
for page in pages:
    for target in re.findall(r'\]\(([^)\s]+)\)', prose(page.read_text())):
        if re.match(r'[a-z]+:', target):
            continue
        links += 1
        path, _, fragment = target.partition('#')
        linked = (page.parent / path).resolve() if path else page
        where = f'{page.relative_to(root)}: {target}'
        if not linked.exists():
            faults.append(f'{where}: no such file')
        elif fragment and linked.suffix == '.md' and fragment not in anchors(linked):
            faults.append(f'{where}: no such heading')
for fault in faults:
    print(fault)
print(f'{links} links in {len(pages)} pages checked, {len(faults)} broken')
sys.exit(1 if faults else 0)
