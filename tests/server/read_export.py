#!/usr/bin/env python3
"""Reads a results export back with parsers independent of the server.

  read_export.py csv FILE    the CSV (which must open with a UTF-8 byte-order
                             mark) through Python's csv module
  read_export.py xlsx FILE   the workbook unzipped (unzip -p), its first
                             sheet's XML and shared strings parsed

Prints the rows as a JSON list of lists of strings. A formula cell in the
workbook is printed as "FORMULA:" + its formula.
"""
import csv
import io
import json
import subprocess
import sys
import xml.etree.ElementTree as ET

NS = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main"}


def read_csv(path):
    data = open(path, "rb").read()
    if not data.startswith(b"\xef\xbb\xbf"):
        sys.exit("no UTF-8 byte-order mark")
    text = data[3:].decode("utf-8")
    return [row for row in csv.reader(io.StringIO(text, newline=""))]


def column_index(ref):
    n = 0
    for ch in ref:
        if ch.isalpha():
            n = n * 26 + (ord(ch.upper()) - ord("A") + 1)
    return n - 1


def read_xlsx(path):
    def part(name):
        return subprocess.run(["unzip", "-p", path, name], check=True, capture_output=True).stdout

    strings = []
    shared = part("xl/sharedStrings.xml")
    if shared:
        for si in ET.fromstring(shared).findall("m:si", NS):
            strings.append("".join(t.text or "" for t in si.iter("{%s}t" % NS["m"])))
    sheet = ET.fromstring(part("xl/worksheets/sheet1.xml"))
    rows = []
    for row in sheet.find("m:sheetData", NS).findall("m:row", NS):
        cells = {}
        for c in row.findall("m:c", NS):
            formula = c.find("m:f", NS)
            value = c.find("m:v", NS)
            if formula is not None:
                text = "FORMULA:" + (formula.text or "")
            elif c.get("t") == "s":
                text = strings[int(value.text)]
            elif c.get("t") == "inlineStr":
                text = "".join(t.text or "" for t in c.iter("{%s}t" % NS["m"]))
            else:
                text = value.text if value is not None else ""
                if text.endswith(".0"):
                    text = text[:-2]
            cells[column_index(c.get("r"))] = text
        rows.append(cells)
    # Empty cells are not written: every row as wide as the header row.
    width = max(rows[0]) + 1 if rows and rows[0] else 0
    return [[cells.get(i, "") for i in range(width)] for cells in rows]


if __name__ == "__main__":
    kind, path = sys.argv[1], sys.argv[2]
    rows = read_csv(path) if kind == "csv" else read_xlsx(path)
    json.dump(rows, sys.stdout, ensure_ascii=False)
