#!/usr/bin/env python3
"""Writes the command dictionary's resources from its source tables.

  commands.tsv  one row per command number: kind (core or private), name, theme, result letter,
                parameter list, flags, function, and for private commands their exact prototype
  themes.tsv    theme number and name
  keywords.tsv  the 16 localizable control-flow keywords, in token order
  strings.tsv   the program's other English strings: a group's ID (a string-list number, or
                empty for a group known by name only), its resname, the item's ID (a number, or a
                name: a unit found by that key) and its text

Outputs, in the folder given:
  gram.zqsyntax   line n is the prototype of command n (1 to 1781), LF between lines and none after
                  the last (every line end starts a line), UTF-8 without BOM; numbers
                  without a function and private numbers (declared with their own prototype at
                  start-up) get an empty line
  Language.xlf    string groups 4 (theme names), 8 (command names, equal to the file's), 34
                  (keywords), the help prototypes "cmd"+number, and the groups of strings.tsv

Command names become part of method text, so the checks below refuse any table that would make a
name unreachable or ambiguous; the build stops with the reason.
"""
import argparse
import os
import sys
import unicodedata
from xml.sax.saxutils import escape

LAST_FILE_NUMBER = 1781
MAX_LINE_BYTES = 255
KEYWORDS_COUNT = 16
# Themes that private prototypes name must have a theme name.
HIGHEST_PRIVATE_THEME = 74
# Words the parser reads as declaration types or keywords besides group 34.
TYPE_NAMES = ["Integer", "Text", "Real", "Picture", "Pointer", "Boolean", "Time", "Date", "Blob", "Object",
              "Collection", "Variant", "Zq", "cs"]
FIXED_KEYWORDS = ["Function", "Class extends", "Class constructor", "var", "#DECLARE"]
# Commands whose name is on purpose also a type name or the name of a private command: 1706 is
# reached by "Super" like private 1705 (a later entry wins in the name index), 1709 and 1710 are
# the declarations of the "Zq" and "cs" types.
SHARED_NAMES = {1706: "super", 1709: "zq", 1710: "cs"}

WORDS = {
    "L": "number", "l": "number", "R": "real", "a": "text", "A": "text", "S": "text", "D": "date",
    "B": "boolean", "T": "time", "o": "object", "U": "pointer", "e": "expression", "E": "expression",
    "j": "collection", "p": "picture", "b": "blob", "V": "variable", "C": "field", "Y": "variable",
    "F": "table", "f": "table", "$": "parameter", "W": "field", "y": "variable", "v": "variable",
    "Z": "formula", "X": "", "*": "*",
}


def fail(message):
    sys.stderr.write("dictionary: " + message + "\n")
    sys.exit(1)


def loose(text):
    """The name as the dictionary's index compares it: without case and diacritics."""
    decomposed = unicodedata.normalize("NFD", text)
    return "".join(c for c in decomposed if not unicodedata.combining(c)).casefold()


def string_groups(path):
    """The XLIFF groups of the other strings, in the table's order; items keep their IDs."""
    groups = {}
    order = []
    for number, row in read_table(path):
        if len(row) != 4:
            fail("strings.tsv line %d: a group ID, a resname, an item ID and a text are needed" % number)
        group, resname, item, text = row
        # An item is a number, or a name: a unit found by key (its resname).
        keyed = not item.isdigit()
        if (group and not group.isdigit()) or (not keyed and int(item) < 1) or not item or not resname:
            fail("strings.tsv line %d: bad group or item" % number)
        key = (group, resname)
        if key not in groups:
            groups[key] = {}
            order.append(key)
        item = item if keyed else int(item)
        if item in groups[key]:
            fail("strings.tsv line %d: item %s of %s given twice" % (number, item, resname))
        groups[key][item] = text
    parts = []
    for group, resname in order:
        parts.append('  <group%s resname="%s">\n' % (' id="%s"' % group if group else "", escape(resname)))
        units = groups[(group, resname)]
        for item in sorted(i for i in units if isinstance(i, int)) + [i for i in units if not isinstance(i, int)]:
            text = escape(units[item])
            unit = ('id="%d"' % item) if isinstance(item, int) else ('resname="%s"' % escape(item))
            parts.append('    <trans-unit %s><source>%s</source><target>%s</target></trans-unit>\n' % (
                unit, text, text))
        parts.append('  </group>\n')
    return parts


def read_table(path):
    rows = []
    with open(path, encoding="utf-8") as handle:
        for number, line in enumerate(handle, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            rows.append((number, line.split("\t")))
    return rows


def prototype_line(number, name, theme, result, parameters):
    line = (result + " <== " if result else "") + name + " : " + str(theme)
    if parameters:
        line += " : " + parameters
    if len(line.encode("utf-8")) > MAX_LINE_BYTES:
        fail("command %d: prototype longer than %d bytes" % (number, MAX_LINE_BYTES))
    return line


def help_text(name, result, parameters):
    words = []
    for item in parameters.split(";"):
        item = item.strip()
        if not item:
            continue
        choices = []
        for choice in item.replace("{", " ").replace("}", " ").replace("(", " ").replace(")", " ").split("|"):
            choice = choice.strip()
            optional = choice.endswith("'")
            letter = choice.rstrip("'").strip()
            word = WORDS.get(letter, letter)
            if word:
                choices.append(word + ("*" if optional and word != "*" else ""))
        if choices:
            words.append(" | ".join(choices))
    text = name + " ( " + " ; ".join(words) + " )" if words else name
    if result:
        text += " -> " + WORDS.get(result, result)
    return text


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()

    themes = {}
    for line_number, fields in read_table(os.path.join(args.source, "themes.tsv")):
        if len(fields) != 2 or not fields[1]:
            fail("themes.tsv line %d: number and name expected" % line_number)
        themes[int(fields[0])] = fields[1]
    if sorted(themes) != list(range(1, len(themes) + 1)) or len(themes) < HIGHEST_PRIVATE_THEME:
        fail("themes must be numbered 1, 2, 3 ... up to at least %d" % HIGHEST_PRIVATE_THEME)
    if len({loose(n) for n in themes.values()}) != len(themes):
        fail("two themes share a name")

    keywords = [fields[1] for _, fields in read_table(os.path.join(args.source, "keywords.tsv"))]
    if len(keywords) != KEYWORDS_COUNT or not all(keywords):
        fail("keywords.tsv must hold the %d keywords" % KEYWORDS_COUNT)
    reserved = {loose(w) for w in keywords + FIXED_KEYWORDS + TYPE_NAMES}

    lines = [""] * LAST_FILE_NUMBER
    names = [""] * LAST_FILE_NUMBER
    helps = {}
    seen = {}
    for line_number, fields in read_table(os.path.join(args.source, "commands.tsv")):
        if len(fields) != 9:
            fail("commands.tsv line %d: 9 columns expected" % line_number)
        number_text, kind, name, theme, result, parameters, flags, function, prototype = fields
        number = int(number_text)
        if kind not in ("core", "private") or not name or not function:
            fail("command %d: kind, name and function expected" % number)
        key = loose(name)
        if key in seen and SHARED_NAMES.get(number) != key:
            fail("command %d: name \"%s\" already names command %d" % (number, name, seen[key]))
        seen[key] = number
        if kind == "private":
            if not prototype or flags not in ("0", "2"):
                fail("private command %d: its prototype and flags 0 or 2 expected" % number)
            continue
        if number < 1 or number > LAST_FILE_NUMBER:
            fail("core command %d outside 1 to %d" % (number, LAST_FILE_NUMBER))
        if int(flags) not in (0, 2, 8, 10, 24, 26):
            fail("core command %d: flags %s" % (number, flags))
        if name[0] in "_@" or ":" in name or "//" in name or name != name.strip():
            fail("core command %d: name \"%s\" would be hidden or cut" % (number, name))
        if key in reserved and SHARED_NAMES.get(number) != key:
            fail("core command %d: name \"%s\" is a keyword or a type" % (number, name))
        if ":" in parameters or "//" in parameters or (result and len(result) != 1 and not result.startswith("a")):
            fail("core command %d: malformed result or parameters" % number)
        lines[number - 1] = prototype_line(number, name, int(theme), result, parameters)
        names[number - 1] = name
        helps[number] = help_text(name, result, parameters)

    os.makedirs(args.output, exist_ok=True)
    with open(os.path.join(args.output, "gram.zqsyntax"), "w", encoding="utf-8", newline="\n") as out:
        out.write("\n".join(lines))

    def unit(index, text):
        if not text:
            return '    <trans-unit id="%d"/>\n' % index
        return '    <trans-unit id="%d"><source>%s</source><target>%s</target></trans-unit>\n' % (
            index, escape(text), escape(text))

    parts = ['<?xml version="1.0" encoding="UTF-8"?>\n',
             '<xliff version="1.2">\n',
             '<file original="Language" source-language="en" target-language="en" datatype="plaintext">\n',
             '<body>\n',
             '  <group id="4" resname="themes">\n']
    parts += [unit(n, themes[n]) for n in sorted(themes)]
    parts.append('  </group>\n  <group id="8" resname="commands">\n')
    parts += [unit(n + 1, names[n]) for n in range(LAST_FILE_NUMBER)]
    parts.append('  </group>\n  <group id="34" resname="keywords">\n')
    parts += [unit(i + 1, k) for i, k in enumerate(keywords)]
    parts.append('  </group>\n  <group resname="help">\n')
    for number in sorted(helps):
        parts.append('    <trans-unit resname="cmd%d"><source>%s</source><target>%s</target></trans-unit>\n' % (
            number, escape(helps[number]), escape(helps[number])))
    parts.append('  </group>\n')
    parts += string_groups(os.path.join(args.source, "strings.tsv"))
    parts.append('</body>\n</file>\n</xliff>\n')
    with open(os.path.join(args.output, "Language.xlf"), "w", encoding="utf-8", newline="\n") as out:
        out.write("".join(parts))


if __name__ == "__main__":
    main()
