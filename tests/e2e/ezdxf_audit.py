#!/usr/bin/python3
"""Load a DXF file strictly with ezdxf, audit it and summarise its content.

Usage: /usr/bin/python3 ezdxf_audit.py [--strict-fixes] FILE.dxf

Exit 0: readable, no audit errors (fixes are listed but tolerated).
Exit 1: unreadable, audit errors, or fixes with --strict-fixes.
"""
import argparse
import sys
from collections import Counter

import ezdxf

from dxfraw import scan


def summary(doc) -> list:
    lines = [f"version {doc.dxfversion} ({doc.acad_release}), encoding {doc.output_encoding}"]
    for layout in doc.layouts:
        counts = Counter(e.dxftype() for e in layout)
        lines.append(f"layout {layout.name!r}: {len(layout)} entities {dict(sorted(counts.items()))}")
    blocks = [b for b in doc.blocks if not b.is_any_layout]
    lines.append(f"blocks: {len(blocks)}, entities in blocks: {sum(len(b) for b in blocks)}")
    if doc.dxfversion > "AC1009":  # R12 has no OBJECTS section
        counts = Counter(o.dxftype() for o in doc.objects)
        lines.append(f"objects: {len(doc.objects)} {dict(sorted(counts.items()))}")
    return lines


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("file")
    ap.add_argument("--strict-fixes", action="store_true",
                    help="fail when the audit had to fix anything")
    args = ap.parse_args()
    try:
        # strict decoding: bytes invalid for the file's encoding are a writer fault
        doc = ezdxf.readfile(args.file, errors="strict")
    except Exception as exc:  # any reader failure means the file is broken
        print(f"{args.file}: cannot read: {type(exc).__name__}: {exc}")
        return 1
    # Summarise before the audit: the audit may delete invalid entities.
    info = summary(doc)
    auditor = doc.audit()
    raw = scan(args.file)[1]  # ezdxf repairs wrong owners on load, so look at the file
    for msg in raw:
        print(f"error {msg}")
    for e in auditor.errors:
        print(f"error [{e.code}] {e.entity or ''}: {e.message}")
    for e in auditor.fixes:
        print(f"fixed [{e.code}] {e.entity or ''}: {e.message}")
    print("\n".join(info))
    print(f"{len(auditor.errors) + len(raw)} errors, {len(auditor.fixes)} fixes")
    failed = auditor.has_errors or raw or (args.strict_fixes and auditor.has_fixes)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
