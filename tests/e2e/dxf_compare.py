#!/usr/bin/python3
"""Check that DXF drawing B keeps everything of DXF drawing A (A -> round trip -> B).

Usage: /usr/bin/python3 dxf_compare.py [--ignore-header] [--allow-extra] A.dxf B.dxf

Prints one line per difference and exits 1, or prints "same" and exits 0.
Exits 2 when a file cannot be read.
"""
import argparse
import math
import re
import sys
from collections import defaultdict

import ezdxf
from ezdxf.entities import DXFGraphic, Dictionary
from ezdxf.filemanagement import dxf_file_info
from ezdxf.lldxf.loader import load_dxf_structure
from ezdxf.lldxf.tagger import ascii_tags_loader, tag_compiler
from ezdxf.lldxf.tagwriter import TagCollector
from ezdxf.lldxf.validator import is_binary_dxf_file
from ezdxf.sections.header import HeaderSection

from dxfraw import scan

REL_TOL = 1e-9
# Values that are zero up to rounding (cos 90° = 6e-17) have no usable relative error.
ABS_TOL = 1e-12

# Header variables that a save legitimately rewrites.
IGNORED_HEADER = {
    "$TDUPDATE", "$TDUUPDATE", "$DWGCODEPAGE", "$LASTSAVEDBY", "$TDINDWG",
    "$VERSIONGUID", "$TDUSRTIMER",
}
R12 = "AC1009"
R2013 = "AC1027"

TABLE_NAMES = ("layers", "linetypes", "styles", "dimstyles", "ucs", "appids",
               "views", "viewports", "block_records")
TABLE_TYPES = {"TABLE", "LAYER", "LTYPE", "STYLE", "DIMSTYLE", "UCS", "APPID",
               "VIEW", "VPORT", "BLOCK_RECORD"}


def is_pointer(code: int) -> bool:
    """Group codes holding handles: own handle, owner and pointers."""
    return code in (5, 105, 480, 481, 1005) or 320 <= code <= 369 or 390 <= code <= 399


UNICODE_ESCAPE = re.compile(r"\\U\+([0-9A-Fa-f]{4})")


def unescape(text: str) -> str:
    """Files before R2007 write characters outside their code page as \\U+XXXX."""
    return UNICODE_ESCAPE.sub(lambda m: chr(int(m.group(1), 16)), text)


def same(a, b) -> bool:
    if isinstance(a, str) and isinstance(b, str):
        return unescape(a) == unescape(b)
    if isinstance(a, str) or isinstance(b, str):
        return a == b
    if isinstance(a, float) or isinstance(b, float):
        if not (isinstance(a, (int, float)) and isinstance(b, (int, float))):
            return False
        return math.isclose(a, b, rel_tol=REL_TOL, abs_tol=ABS_TOL)
    if hasattr(a, "__iter__") and hasattr(b, "__iter__"):  # points, tuples, lists
        a, b = list(a), list(b)
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    return a == b


def fmt(value) -> str:
    if hasattr(value, "__iter__") and not isinstance(value, str):
        value = tuple(value)
    text = repr(value)
    return text if len(text) <= 100 else text[:97] + "..."


class Comparer:
    def __init__(self, a, b, allow_extra: bool):
        self.a, self.b = a, b
        self.allow_extra = allow_extra
        # R12 handles are optional (ezdxf invents them on load): match entities by order.
        self.by_handle = a.dxfversion > R12
        self.diffs = []
        self.dict_paths = {}

    def add(self, msg: str) -> None:
        self.diffs.append(msg)

    # ---- labels -------------------------------------------------------------

    def label(self, e) -> str:
        text = f"{e.dxftype()} #{e.dxf.handle}"
        if e.dxf.is_supported("tag") and e.dxftype() in ("ATTRIB", "ATTDEF"):
            text += f" tag={e.dxf.get('tag')!r}"
        if e.dxf.is_supported("name") and e.dxf.hasattr("name"):
            text += f" {e.dxf.name!r}"
        return text + self.dict_paths.get(e.dxf.handle, "")

    # ---- generic pieces -----------------------------------------------------

    def tags(self, label: str, ta, tb) -> None:
        """Tag lists (XDATA, XRECORD): report the first mismatch and any length change."""
        ta, tb = list(ta), list(tb)
        for i, (x, y) in enumerate(zip(ta, tb)):
            if x.code != y.code or not same(x.value, y.value):
                self.add(f"{label}: tag {i} ({x.code}, {fmt(x.value)}) != ({y.code}, {fmt(y.value)})")
                break
        if len(ta) != len(tb):
            self.add(f"{label}: {len(ta)} tags != {len(tb)} tags")

    def entity(self, ea, eb, label: str) -> None:
        if ea.dxftype() != eb.dxftype():
            self.add(f"{label}: type changed to {eb.dxftype()}")
            return
        before = len(self.diffs)
        names = set(ea.dxf.all_existing_dxf_attribs()) | set(eb.dxf.all_existing_dxf_attribs())
        for name in sorted(names):
            if not self.by_handle and is_pointer(ea.DXFATTRIBS.get(name).code):
                continue  # handles are not matched in R12 mode
            # An omitted attribute equals its DXF default, so compare with defaults filled in.
            va, vb = ea.dxf.get_default(name), eb.dxf.get_default(name)
            if va is None:
                self.add(f"{label}: {name} added in B: {fmt(vb)}")
            elif vb is None:
                self.add(f"{label}: {name} missing in B (A: {fmt(va)})")
            elif not same(va, vb):
                self.add(f"{label}: {name} {fmt(va)} != {fmt(vb)}")
        self.xdata(ea, eb, label)
        if self.by_handle:
            self.xdict_and_reactors(ea, eb, label)
        check = getattr(self, "check_" + ea.dxftype(), None)
        if check:
            check(ea, eb, label)
        # Dictionaries may gain keys, which their exported tags would show.
        if len(self.diffs) == before and not isinstance(ea, Dictionary):
            self.exported_tags(ea, eb, label)

    def xdata(self, ea, eb, label: str) -> None:
        xa = ea.xdata.data if ea.xdata else {}
        xb = eb.xdata.data if eb.xdata else {}
        for appid, tags in xa.items():
            if appid not in xb:
                self.add(f"{label}: XDATA {appid} missing in B")
            else:
                self.tags(f"{label} XDATA {appid}", tags, xb[appid])
        for appid in xb.keys() - xa.keys():
            self.add(f"{label}: XDATA {appid} added in B")

    def xdict_and_reactors(self, ea, eb, label: str) -> None:
        ha = ea.extension_dict.handle if ea.has_extension_dict else None
        hb = eb.extension_dict.handle if eb.has_extension_dict else None
        if ha != hb:
            self.add(f"{label}: extension dictionary #{ha} != #{hb}")
        # The dictionary's entries are compared with the dictionary object itself.
        ra = set(ea.reactors.get()) if ea.reactors else set()
        rb = set(eb.reactors.get()) if eb.reactors else set()
        if ra != rb:
            self.add(f"{label}: reactors {sorted(ra)} != {sorted(rb)}")

    def exported_tags(self, ea, eb, label: str) -> None:
        """Backstop for data not exposed as DXF attributes (MLEADER context, hatch
        edges, viewport layer lists, unknown objects...): compare what ezdxf would
        write for each entity, using A's DXF version for both."""
        def export(e):
            tw = TagCollector(dxfversion=self.a.dxfversion)
            e.export_entity(tw)
            return [t for t in tw.tags if self.by_handle or not is_pointer(t.code)]
        try:
            ta = export(ea)
        except Exception:
            return  # ezdxf cannot export A's entity itself: nothing to hold B to
        try:
            tb = export(eb)
        except Exception as exc:
            self.add(f"{label}: cannot be exported by ezdxf: {exc}")
            return
        self.tags(f"{label} data", ta, tb)

    def sequence(self, what: str, la: list, lb: list) -> None:
        """Ordered child entities: by handle the entities themselves are compared
        elsewhere, so only membership and order are checked here."""
        if self.by_handle:
            ha = [e.dxf.handle for e in la]
            hb = [e.dxf.handle for e in lb]
            in_b, in_a = set(hb), set(ha)
            for h in ha:
                if h not in in_b and h in self.b.entitydb:
                    self.add(f"{what}: #{h} is not there in B")
            common_a = [h for h in ha if h in in_b]
            common_b = [h for h in hb if h in in_a]
            if common_a != common_b:
                i = next(i for i, (x, y) in enumerate(zip(common_a, common_b)) if x != y)
                self.add(f"{what}: order differs at {i}: #{common_a[i]} != #{common_b[i]}")
            return
        for i, (ea, eb) in enumerate(zip(la, lb)):
            self.entity(ea, eb, f"{what}[{i}] {ea.dxftype()}")
        if len(la) > len(lb) or (len(lb) > len(la) and not self.allow_extra):
            self.add(f"{what}: {len(la)} entities != {len(lb)} entities")

    # ---- type specific checks (called as check_<DXFTYPE>) -------------------

    def check_LWPOLYLINE(self, ea, eb, label):
        pa, pb = list(ea.get_points("xyseb")), list(eb.get_points("xyseb"))
        if len(pa) != len(pb):
            self.add(f"{label}: {len(pa)} vertices != {len(pb)} vertices")
        for i, (x, y) in enumerate(zip(pa, pb)):
            if not same(x, y):
                self.add(f"{label}: vertex {i} {fmt(x)} != {fmt(y)}")

    def check_POLYLINE(self, ea, eb, label):
        self.sequence(f"{label} vertices", list(ea.vertices), list(eb.vertices))

    def check_INSERT(self, ea, eb, label):
        self.sequence(f"{label} attributes", list(ea.attribs), list(eb.attribs))

    def check_MTEXT(self, ea, eb, label):
        if ea.text != eb.text:
            self.add(f"{label}: text {fmt(ea.text)} != {fmt(eb.text)}")

    def check_ATTRIB(self, ea, eb, label):
        if ea.has_embedded_mtext_entity != eb.has_embedded_mtext_entity:
            self.add(f"{label}: multi-line (embedded MTEXT) {ea.has_embedded_mtext_entity} "
                     f"!= {eb.has_embedded_mtext_entity}")
        elif ea.has_embedded_mtext_entity:
            self.check_MTEXT(ea.virtual_mtext_entity(), eb.virtual_mtext_entity(),
                             label + " embedded MTEXT")

    check_ATTDEF = check_ATTRIB

    def check_HATCH(self, ea, eb, label):
        def shape(hatch):
            return [(type(p).__name__, len(getattr(p, "vertices", None) or getattr(p, "edges", [])))
                    for p in hatch.paths]
        sa, sb = shape(ea), shape(eb)
        if len(sa) != len(sb):
            self.add(f"{label}: {len(sa)} boundary paths != {len(sb)}")
        elif sa != sb:
            self.add(f"{label}: boundary paths {sa} != {sb}")

    def check_SPLINE(self, ea, eb, label):
        for what in ("control_points", "fit_points", "knots", "weights"):
            va, vb = list(getattr(ea, what)), list(getattr(eb, what))
            if not same(va, vb):
                self.add(f"{label}: {what} {fmt(va)} != {fmt(vb)}")

    def check_DICTIONARY(self, ea, eb, label):
        ka, kb = dict(entries(ea)), dict(entries(eb))
        for key, ha in ka.items():
            if key not in kb:
                self.add(f"{label}: key {key!r} missing in B")
            elif self.by_handle and ha != kb[key]:
                self.add(f"{label}: key {key!r} -> #{ha} != #{kb[key]}")
        # Keys B adds are new objects, which B may add.

    check_ACDBDICTIONARYWDFLT = check_DICTIONARY

    def check_XRECORD(self, ea, eb, label):
        self.tags(label, ea.tags, eb.tags)

    # ---- document level -----------------------------------------------------

    def header(self) -> None:
        ha, hb = raw_header(self.a), raw_header(self.b)
        ignored = set(IGNORED_HEADER)
        if self.a.dxfversion < R2013:
            ignored.add("$ACADVER")  # an older drawing may be saved as a newer version
        for name in ha.varnames():
            if name in ignored:
                continue
            if name not in hb:
                self.add(f"header {name} missing in B (A: {fmt(ha[name])})")
            elif name == "$HANDSEED":
                if int(hb[name], 16) < int(ha[name], 16):
                    self.add(f"header $HANDSEED {ha[name]} > {hb[name]}: handles may be reused")
            elif not same(ha[name], hb[name]):
                self.add(f"header {name} {fmt(ha[name])} != {fmt(hb[name])}")
        ca, cb = list(ha.custom_vars), list(hb.custom_vars)
        if ca != cb:
            self.add(f"header custom properties {fmt(ca)} != {fmt(cb)}")

    def tables(self) -> None:
        for table in TABLE_NAMES:
            ta, tb = records(getattr(self.a, table)), records(getattr(self.b, table))
            for key, la in ta.items():
                lb = tb.get(key, [])
                for i, ea in enumerate(la):
                    label = f"{ea.dxftype()} {key!r}" + (f" [{i}]" if len(la) > 1 else "")
                    if i < len(lb):
                        self.entity(ea, lb[i], label)
                    else:
                        self.add(f"{label}: missing in B")
            if not self.allow_extra:
                for key in tb.keys() - ta.keys():
                    self.add(f"{tb[key][0].dxftype()} {key!r}: added in B")

    def blocks_and_layouts(self) -> None:
        for name in self.a.layouts.names():
            if name not in self.b.layouts:
                self.add(f"layout {name!r} missing in B")
                continue
            self.sequence(f"layout {name!r}", list(self.a.layouts.get(name)),
                          list(self.b.layouts.get(name)))
        for block in self.a.blocks:
            if block.is_any_layout:
                continue  # compared as a layout
            other = self.b.blocks.get(block.name)
            if other is None:
                self.add(f"block {block.name!r} missing in B")
                continue
            if not self.by_handle:  # otherwise BLOCK/ENDBLK are compared by handle
                self.entity(block.block, other.block, f"block {block.name!r} BLOCK")
            self.sequence(f"block {block.name!r}", list(block), list(other))

    def by_handles(self) -> None:
        (ra, _), (rb, _) = scan(self.a.filename), scan(self.b.filename)

        def in_file(raw, handle):
            # ezdxf makes some entities on load (e.g. SEQEND gets a new handle):
            # only what the file holds is compared. Binary DXF is not scanned.
            return not raw or handle.upper() in raw

        for handle, ea in self.a.entitydb.items():
            if ea.dxftype() in TABLE_TYPES or not in_file(ra, handle):
                continue  # table records are matched by name
            if handle == written_by_ezdxf(self.a):
                continue  # ezdxf's own save stamp, like $LASTSAVEDBY
            eb = self.b.entitydb.get(handle)
            if eb is None:
                self.add(f"{self.label(ea)}: missing in B")
                continue
            self.entity(ea, eb, self.label(ea))
            # ezdxf re-links entities to their layouts on load, which hides wrong
            # owners in B: compare the owners as written too.
            if handle in rb and rb[handle][1] != ra[handle][1] and ea.dxf.get("owner") == eb.dxf.get("owner"):
                self.add(f"{self.label(ea)}: owner written as #{rb[handle][1]}, A has #{ra[handle][1]}")
        for handle, eb in self.b.entitydb.items():
            # B may add objects; added graphical entities need --allow-extra
            if (handle not in self.a.entitydb and isinstance(eb, DXFGraphic)
                    and in_file(rb, handle) and not self.allow_extra):
                self.add(f"{eb.dxftype()} #{handle}: added in B")
        if self.a.rootdict.dxf.handle != self.b.rootdict.dxf.handle:
            self.add(f"root dictionary #{self.a.rootdict.dxf.handle} != #{self.b.rootdict.dxf.handle}")

    def run(self, ignore_header: bool) -> list:
        if self.by_handle:
            self.dict_paths = dictionary_paths(self.a)
        if not ignore_header:
            self.header()
        self.tables()
        self.blocks_and_layouts()
        if self.by_handle:
            self.by_handles()
        return self.diffs


def entries(d):
    """Dictionary entries as key -> handle (unresolved entries are handle strings)."""
    for key, value in d.items():
        yield key, value if isinstance(value, str) else value.dxf.handle


def written_by_ezdxf(doc):
    meta = doc.rootdict.get("EZDXF_META")
    var = meta.get("WRITTEN_BY_EZDXF") if isinstance(meta, Dictionary) else None
    return var.dxf.handle if var is not None and not isinstance(var, str) else None


def records(table) -> dict:
    """Table records grouped by upper-case name (DXF names ignore case); a list
    because VPORT may hold several records of one name."""
    groups = defaultdict(list)
    for e in table:
        name = e.dxf.get("name") or f"<font {e.dxf.get('font')}>"  # nameless SHX styles
        groups[name.upper()].append(e)
    return groups


def dictionary_paths(doc) -> dict:
    """handle -> ' /KEY/SUBKEY' for dictionaries and their entries, for readable labels."""
    paths = {}

    def walk(d, path):
        paths[d.dxf.handle] = f" {path or '/'}"
        for key, value in d.items():
            if isinstance(value, Dictionary) and value.dxf.handle not in paths:
                walk(value, f"{path}/{key}")
            elif not isinstance(value, str):
                paths.setdefault(value.dxf.handle, f" {path}/{key}")
    walk(doc.rootdict, "")
    for e in doc.entitydb.values():
        if e.has_extension_dict:
            walk(e.extension_dict.dictionary, f"<xdict of {e.dxftype()} #{e.dxf.handle}>")
    return paths


def raw_header(doc) -> HeaderSection:
    """The HEADER as written: loading a document through ezdxf rewrites $TDCREATE,
    $ACADVER and all-zero GUIDs."""
    path = doc.filename
    if is_binary_dxf_file(path):
        return doc.header
    with open(path, encoding=dxf_file_info(path).encoding, errors="strict") as fp:
        sections = load_dxf_structure(tag_compiler(ascii_tags_loader(fp)))
    return HeaderSection.load(sections["HEADER"][0]) if "HEADER" in sections else HeaderSection.new()


def load(path: str):
    try:
        # strict decoding: bytes invalid for the file's encoding are a writer fault
        return ezdxf.readfile(path, errors="strict")
    except Exception as exc:
        print(f"cannot read {path}: {type(exc).__name__}: {exc}")
        sys.exit(2)


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("a", metavar="A.dxf")
    ap.add_argument("b", metavar="B.dxf")
    ap.add_argument("--ignore-header", action="store_true", help="skip header variables")
    ap.add_argument("--allow-extra", action="store_true",
                    help="B may hold entities and table records that A lacks")
    args = ap.parse_args()
    diffs = Comparer(load(args.a), load(args.b), args.allow_extra).run(args.ignore_header)
    print("\n".join(diffs) if diffs else "same")
    return 1 if diffs else 0


if __name__ == "__main__":
    sys.exit(main())
