#!/usr/bin/python3
"""Cuts the two fonts the client embeds whole from Debian's packages down to what it shows.

Fira Code (fonts-firacode) keeps the Latin ranges DM Sans and Urbanist ship with, and all its layout
features; Material Icons (fonts-material-design-icons-iconfont) keeps the ligatures whose names the
client's sources spell ("shield", "chevron_right", ...). Hinting and names stay, so what is drawn is the
glyph of the whole font. Needs Debian's python3-fonttools.

    tools/fonts/subset_fonts.py            write assets/fonts/{FiraCode-Regular,FiraCode-Medium,MaterialIcons-Regular}.ttf
                                           and the list of every icon name of the whole font
    tools/fonts/subset_fonts.py --check    fail when the sources name an icon the shipped font lacks

Writing needs Debian's fonts-firacode and fonts-material-design-icons-iconfont, installed for the run
and removed again: fonts of those families on the system would stand in for the client's own. The check
needs neither; it reads the list. Run it again after a new icon name appears in the sources; `--check`
(CTest `icon_font`) says so.
"""
import glob
import os
import re
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
ASSETS = os.path.join(ROOT, "assets", "fonts")
FIRA = "/usr/share/fonts/truetype/firacode"
MATERIAL = "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"
# Every icon name of the whole font, one a line, written with the font: what the check tells icon names by.
ALL_ICON_NAMES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "material-icons-names.txt")
# The ranges of fontsource's "latin" subset, which the DM Sans and Urbanist files were cut to.
LATIN = ("U+0000-00FF,U+0131,U+0152-0153,U+02BB-02BC,U+02C6,U+02DA,U+02DC,U+0304,U+0308,U+0329,"
         "U+2000-206F,U+2074,U+20AC,U+2122,U+2191,U+2193,U+2212,U+2215,U+FEFF,U+FFFD")


def options(layout_closure):
    o = subset.Options()
    o.layout_features = ["*"]
    o.layout_closure = layout_closure
    o.name_IDs = ["*"]
    o.name_languages = ["*"]
    o.notdef_outline = True
    o.hinting = True
    o.glyph_names = False
    return o


def ligatures(font):
    """Every ligature of the font, as its name and its glyph."""
    to_char = {glyph: chr(code) for code, glyph in font.getBestCmap().items()}
    found = {}
    for lookup in font["GSUB"].table.LookupList.Lookup:
        for table in lookup.SubTable:
            table = getattr(table, "ExtSubTable", table)
            for first, entries in getattr(table, "ligatures", {}).items():
                for entry in entries:
                    parts = [first] + entry.Component
                    if all(part in to_char for part in parts):
                        found["".join(to_char[part] for part in parts)] = entry.LigGlyph
    return found


def named_in_sources(names):
    """The names among `names` that the sources spell as a word of their own (also with "-" for "_")."""
    text = ""
    for path in glob.glob(os.path.join(ROOT, "src", "**", "*"), recursive=True):
        if path.endswith((".qml", ".cpp", ".h", ".js")):
            with open(path, encoding="utf-8", errors="replace") as source:
                text += source.read() + "\n"
    words = set(re.findall(r"[A-Za-z0-9_-]+", text))
    return sorted(n for n in names if n in words or n.replace("_", "-") in words)


def write():
    for style in ("Regular", "Medium"):
        font = TTFont(os.path.join(FIRA, "FiraCode-%s.ttf" % style), recalcTimestamp=False)
        cutter = subset.Subsetter(options(layout_closure=True))
        cutter.populate(unicodes=subset.parse_unicodes(LATIN))
        cutter.subset(font)
        font.save(os.path.join(ASSETS, "FiraCode-%s.ttf" % style))
    font = TTFont(MATERIAL, recalcTimestamp=False)
    all_ligatures = ligatures(font)
    with open(ALL_ICON_NAMES, "w", encoding="utf-8") as names:
        names.write("".join(name + "\n" for name in sorted(all_ligatures)))
    wanted = named_in_sources(all_ligatures)
    cutter = subset.Subsetter(options(layout_closure=False))
    cutter.populate(text="".join(sorted(set("".join(wanted)))), glyphs=[all_ligatures[n] for n in wanted])
    cutter.subset(font)
    font.save(os.path.join(ASSETS, "MaterialIcons-Regular.ttf"))
    print("Material Icons: %d of %d icons" % (len(wanted), len(all_ligatures)))


def check():
    with open(ALL_ICON_NAMES, encoding="utf-8") as names:
        wanted = named_in_sources(set(names.read().split()))
    shipped = ligatures(TTFont(os.path.join(ASSETS, "MaterialIcons-Regular.ttf")))
    missing = [n for n in wanted if n not in shipped]
    if missing:
        print("icon_font: the sources name icons the shipped font lacks: %s; run tools/fonts/subset_fonts.py"
              % " ".join(missing))
        return 1
    print("icon_font: all %d icon names the sources spell are in the shipped font" % len(wanted))
    return 0


if __name__ == "__main__":
    if "--check" in sys.argv[1:]:
        sys.exit(check())
    write()
