"""Handles and owners of an ASCII DXF file as the writer wrote them.

ezdxf re-links entities to their layouts on load and so silently repairs wrong
owner handles (330); the e2e tools read them here instead.
"""
from ezdxf.lldxf.tagger import ascii_tags_loader
from ezdxf.lldxf.validator import is_binary_dxf_file


def scan(path: str):
    """Returns ({handle: (type, owner handle or None)}, [problems]).

    Problems are duplicate handles and 330 pointers to handles that do not exist.
    Binary DXF is not scanned.
    """
    entities, problems, pointers = {}, [], []
    if is_binary_dxf_file(path):
        return entities, problems
    # latin-1 never fails and keeps the line structure; handles are ASCII
    with open(path, encoding="latin-1") as stream:
        tags = list(ascii_tags_loader(stream))
    section = kind = handle = None
    in_group = False  # inside a 102 {APP ... } group, e.g. reactors
    for code, value in tags:
        value = value.strip()
        if code == 0:
            kind, handle, in_group = value, None, False
            if kind == "SECTION":
                section = None
        elif code == 2 and kind == "SECTION" and section is None:
            section = value  # later code 2 tags in the HEADER are values
        elif section in ("HEADER", "CLASSES"):
            continue  # $HANDSEED uses code 5 but is not a handle
        elif code == (105 if kind == "DIMSTYLE" else 5):
            handle = value.upper()
            if handle in entities:
                problems.append(f"duplicate handle #{handle} ({entities[handle][0]} and {kind})")
            entities[handle] = (kind, None)
        elif code == 102:
            in_group = value.startswith("{")
        elif code == 330:
            target = value.upper()
            pointers.append((kind, handle, target))
            # the owner is the first 330 outside 102 groups
            if handle and not in_group and entities[handle][1] is None:
                entities[handle] = (kind, target)
    for kind, handle, target in pointers:
        if target != "0" and target not in entities:
            problems.append(f"{kind} #{handle}: 330 points to missing handle #{target}")
    return entities, problems
