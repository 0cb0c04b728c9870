#!/usr/bin/env python3
"""Writes the program's documentation from scripts/refpages_table.py and the
interface file: a reference page (<page>.kivref.xml) and a help patcher
(<page>.kivhelp) for each built-in class in resources/docs/refpages, and the
pages of Help > Documentation, Key Commands and Shortcuts in
resources/docs/unibrowser/docs/pages.js. Run it after changing the table or
the interface file's shortcuts; its output is checked in."""
import html
import json
import os
import sys
from xml.sax.saxutils import escape, quoteattr

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
from refpages_table import PAGE_NAMES, T  # noqa: E402

REFPAGES = os.path.join(ROOT, "resources", "docs", "refpages")
PAGESJS = os.path.join(ROOT, "resources", "docs", "unibrowser", "docs", "pages.js")
INTERFACE = os.path.join(ROOT, "resources", "interfaces", "kivinterface.json")


# Boxes that are their own class in a document rather than an object box's text.
UI_BOXES = {"button", "number", "flonum", "comment"}


def page_of(name):
    return PAGE_NAMES.get(name, name)


def xml_page(name, e):
    out = ['<?xml version="1.0" encoding="UTF-8"?>', f"<kivref name={quoteattr(name)} category={quoteattr(e['cat'])}>",
           f"  <digest>{escape(e['digest'])}</digest>", f"  <description>{escape(e['desc'])}</description>"]

    def category(tag, rows):
        if not rows:
            return
        out.append(f"  <{tag}>")
        for r in rows:
            attrs = "".join(f" {k}={quoteattr(str(v))}" for k, v in r[1].items())
            out.append(f"    <entry name={quoteattr(r[0])}{attrs}>{escape(r[2])}</entry>" if r[2]
                       else f"    <entry name={quoteattr(r[0])}{attrs}/>")
        out.append(f"  </{tag}>")

    category("objargs", [(a, {"type": t, "optional": o}, d) for a, t, o, d in e["args"]])
    category("methods", [(m, {}, d) for m, d in e["msgs"].items()])
    if e["ex"]:
        category("examples", [(page_of(name) + ".kivhelp", {}, "")])
    category("seealsos", [(a, {}, "") for a in e["also"] if a != name])
    out.append("</kivref>")
    return "\n".join(out) + "\n"


def help_patcher(name, e):
    """The example: a comment, then the boxes top to bottom, each feeding the
    next unless cords are given."""
    boxes = [{"box": {"kivclass": "comment", "id": "obj-c", "text":
                      f"{name}: {e['digest']}. Opened, this patch runs: the console shows \"{e['expect']}\".",
                      "patching_rect": [20.0, 10.0, 420.0, 20.0]}}]
    for i, text in enumerate(e["ex"]):
        cls = text if text in UI_BOXES else "newobj"
        if text.startswith("m:"):
            cls, text = "message", text[2:]
        boxes.append({"box": {"kivclass": cls, "text": text, "id": f"obj-{i + 1}",
                              "patching_rect": [40.0, 45.0 + 40.0 * i, max(40.0, 8.0 * len(text) + 16), 22.0]}})
    cords = e["cords"] or [(i, 0, i + 1, 0) for i in range(len(e["ex"]) - 1)]
    lines = [{"patchline": {"source": [f"obj-{a + 1}", o], "destination": [f"obj-{b + 1}", n]}}
             for a, o, b, n in cords]
    height = 80.0 + 40.0 * len(e["ex"])
    return json.dumps({"patcher": {"fileversion": 1, "classnamespace": "box",
                                   "rect": [120.0, 120.0, 460.0, height], "boxes": boxes, "lines": lines}},
                      indent=1) + "\n"


def class_html(name, e):
    h = [f"<h2>{html.escape(name)}</h2><p><b>{html.escape(e['digest'])}</b></p><p>{html.escape(e['desc'])}</p>"]
    if e["args"]:
        h.append("<h3>Arguments</h3><ul>")
        for a, t, o, d in e["args"]:
            h.append(f"<li><code>{html.escape(a)}</code> ({html.escape(t)}{', optional' if o else ''}): "
                     f"{html.escape(d)}</li>")
        h.append("</ul>")
    if e["msgs"]:
        h.append("<h3>Messages</h3><ul>")
        for m, d in e["msgs"].items():
            h.append(f"<li><code>{html.escape(m)}</code>: {html.escape(d)}</li>")
        h.append("</ul>")
    if e["ex"]:
        h.append(f'<h3>Example</h3><p><a href="kiv:openhelp {html.escape(name)}">Open the example patch</a> '
                 "(Object &gt; Open Help on a box of this class opens it too).</p>")
    also = [a for a in e["also"] if a != name]
    if also:
        h.append("<h3>See Also</h3><p>" + " ".join(
            f'<a href="#kivobject/{html.escape(page_of(a))}">{html.escape(a)}</a>' for a in also) + "</p>")
    return "".join(h)


def interface():
    with open(INTERFACE, encoding="utf-8") as f:
        d = json.load(f)["interface"]
    commands = {c["name"]: c for c in d["commands"]}
    menus = {m["name"]: m for m in d["menus"]}
    rows = []
    for menu in d["menubar"]["menus"]:
        m = menus.get(menu)
        for item in m["items"] if m else []:
            c = commands.get(item) if isinstance(item, str) else None
            if c and c.get("shortcut"):
                rows.append((m["label"], c["label"].rstrip("."), c["shortcut"]))
    return rows


def key_table(rows):
    return "<table><tr><th>Menu</th><th>Command</th><th>Keys</th></tr>" + "".join(
        f"<tr><td>{html.escape(m)}</td><td>{html.escape(l)}</td><td><kbd>{html.escape(k)}</kbd></td></tr>"
        for m, l, k in rows) + "</table>"


FIRST_PATCH = """<h2>Your first patch</h2>
<p>A patch is boxes joined by patch cords: messages leave a box's outlets (its bottom edge) and reach the inlets
(its top edge) of the boxes they are joined to.</p>
<ol>
<li>File &gt; New Patcher (<kbd>Ctrl+N</kbd>) opens an empty patcher window.</li>
<li>A new patcher opens unlocked, ready for editing; View &gt; Edit (<kbd>Ctrl+E</kbd>) locks and
unlocks it (the examples open locked).</li>
<li>Point at an empty spot and press <kbd>N</kbd>: a new object box opens under the pointer. Type
<code>+ 4</code> and press <kbd>Return</kbd>.</li>
<li>Click an empty spot, press <kbd>M</kbd> for a message box and type <code>3</code>; click an empty spot
again and make an object box <code>print sum</code> (<kbd>N</kbd>) below the <code>+</code>.</li>
<li>Drag from the message box's outlet to the left inlet of <code>+ 4</code>, and from the outlet of
<code>+ 4</code> to <code>print sum</code>: each drag makes a patch cord.</li>
<li>Lock the patcher (<kbd>Ctrl+E</kbd>) and click the message box: the console (Window &gt; Console,
<kbd>Ctrl+M</kbd>) shows <code>sum • 7</code>.</li>
<li>File &gt; Save (<kbd>Ctrl+S</kbd>) saves it as a .kivpat file.</li>
</ol>
<p>Help &gt; Examples opens the patches that come with the program; Object &gt; Open Help (<kbd>Ctrl+Shift+H</kbd>)
on a box opens its class's example patch, and Object &gt; Open Reference its reference.</p>"""

WINDOWS = """<h2>The windows</h2>
<table><tr><th>Window</th><th>How it opens</th></tr>
<tr><td>Console: what the program and the print boxes post</td><td>Window &gt; Console, <kbd>Ctrl+M</kbd></td></tr>
<tr><td>Patcher: a patch's canvas</td><td>File &gt; New Patcher (<kbd>Ctrl+N</kbd>), File &gt; Open
(<kbd>Ctrl+O</kbd>), Open Recent, Help &gt; Examples</td></tr>
<tr><td>Sidebar of a patcher: inspector, reference, console, lessons, snapshots, mappings, search</td>
<td>View &gt; Show Sidebar, <kbd>Ctrl+Shift+R</kbd></td></tr>
<tr><td>Inspector: the selected box's attributes</td><td>Object &gt; Inspector, <kbd>Ctrl+I</kbd></td></tr>
<tr><td>File Browser</td><td>Window &gt; File Browser, <kbd>Ctrl+Shift+O</kbd></td></tr>
<tr><td>Package Manager</td><td>Window &gt; Package Manager</td></tr>
<tr><td>Lessons</td><td>Window &gt; Lessons</td></tr>
<tr><td>Clue Window: what is under the pointer</td><td>Window &gt; Clue Window</td></tr>
<tr><td>Preferences</td><td>File &gt; Preferences, <kbd>Ctrl+,</kbd></td></tr>
<tr><td>File Preferences: the search path</td><td>Options &gt; File Preferences</td></tr>
<tr><td>MIDI Setup</td><td>Options &gt; MIDI Setup</td></tr>
<tr><td>Interface Colors</td><td>Options &gt; Interface Colors</td></tr>
<tr><td>Documentation, Key Commands, Shortcuts</td><td>the Help menu</td></tr>
</table>"""


def main():
    # One digest per class: the object catalogue's, where it lists the class.
    with open(os.path.join(ROOT, "resources", "interfaces", "obj-qlookup.json"), encoding="utf-8") as f:
        for name, entry in json.load(f).items():
            if name in T and entry.get("digest"):
                T[name]["digest"] = entry["digest"]
    os.makedirs(REFPAGES, exist_ok=True)
    wanted = set()
    for name, e in sorted(T.items()):
        page = page_of(name)
        for suffix, text in ((".kivref.xml", xml_page(name, e)),
                             (".kivhelp", help_patcher(name, e) if e["ex"] else None)):
            if text is None:
                continue
            wanted.add(page + suffix)
            with open(os.path.join(REFPAGES, page + suffix), "w", encoding="utf-8") as f:
                f.write(text)
    for stale in set(os.listdir(REFPAGES)) - wanted:
        os.remove(os.path.join(REFPAGES, stale))

    rows = interface()
    keyed = [r for r in rows if "+" in r[2]]
    single = [r for r in rows if "+" not in r[2]]
    by_cat = {}
    for name, e in T.items():
        by_cat.setdefault(e["cat"], []).append(name)
    objects = ["<h2>Built-in classes</h2><p>Type a class's name into an object box (<kbd>N</kbd>); each name "
               "opens its reference.</p>"]
    for cat in sorted(by_cat):
        objects.append(f"<h3>{html.escape(cat)}</h3><ul>")
        for name in sorted(by_cat[cat]):
            objects.append(f'<li><a href="#kivobject/{html.escape(page_of(name))}">{html.escape(name)}</a>: '
                           f"{html.escape(T[name]['digest'])}</li>")
        objects.append("</ul>")
    pages = {
        "": ("Documentation", "<h2>Kiv</h2><p>Kiv is a visual programming environment: a program is a patch of "
             "boxes joined by patch cords, and it runs while you edit it.</p><ul>"
             '<li><a href="#documentation/firstpatch">Your first patch</a></li>'
             '<li><a href="#documentation/windows">The windows</a></li>'
             '<li><a href="#documentation/objects">Built-in classes</a></li>'
             '<li><a href="#documentation/keycommands">Key Commands</a></li>'
             '<li><a href="#documentation/shortcuts">Shortcuts</a></li></ul>'),
        "firstpatch": ("Your first patch", FIRST_PATCH),
        "windows": ("The windows", WINDOWS),
        "objects": ("Built-in classes", "".join(objects)),
        "keycommands": ("Key Commands", "<h2>Key Commands</h2><p>The menus' commands and their keys "
                        "(<kbd>Ctrl</kbd> stands for the command key).</p>" + key_table(keyed)),
        "shortcuts": ("Shortcuts", "<h2>Shortcuts</h2><p>Single keys on an unlocked patcher's canvas, "
                      "with no box being typed into.</p>" + key_table(single)),
    }
    for name, e in T.items():
        pages["kivobject/" + page_of(name)] = (name + " Reference", class_html(name, e))
    with open(PAGESJS, "w", encoding="utf-8") as f:
        f.write("// Written by scripts/make-refpages.py: the documentation's pages by place.\n")
        f.write("var KIV_PAGES = " + json.dumps({k: {"title": t, "html": h} for k, (t, h) in pages.items()},
                                                indent=0, sort_keys=True) + ";\n")


if __name__ == "__main__":
    main()
