#!/usr/bin/env python3
"""Kestrel's batch output and site summary, opened by a real LibreOffice with German, French
and English import settings: every number Kestrel adds must read as a number of the same
value, and the site names must arrive intact.

Usage: spreadsheet_roundtrip.py KESTREL_EIRP WORK_DIR
"""
import csv
import io
import os
import subprocess
import sys
import xml.etree.ElementTree as ET

NS = {
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
}
SITES = ["Château d'Eau", "Zürich Süd", "Łódź – dach", "東京タワー", "Hilltop"]
# Added columns that hold numbers, in the rows and in the site summary.
NUMBER_COLUMNS = {
    "eirp_public_w", "eirp_occupational_w", "exposure_ratio_public",
    "exposure_ratio_occupational", "min_h_public_m", "min_h_occupational_m",
    "total_exposure_ratio_public", "total_exposure_ratio_occupational", "transmitters",
}
# name, delimiter, LibreOffice language id
DIALECTS = [("German", ";", 1031), ("French", ";", 1036), ("English", ",", 1033)]


def input_csv(delimiter):
    rows = [["site", "range", "acc", "dir", "f", "h", "h2", "d", "asl", "eirp"]]
    for i, site in enumerate(SITES):
        rows.append([site, "2", str(1 + i % 3), "1", "900", str(12 + i), "7", "25", "", str(1500 + 700 * i)])
    rows.append(["Hilltop", "1", "1", "1", "", "15.5", "", "", "", "900"])
    text = io.StringIO()
    csv.writer(text, delimiter=delimiter, lineterminator="\n").writerows(rows)
    return text.getvalue()


def cell_text(cell):
    parts = []
    for p in cell.findall("text:p", NS):
        parts.append("".join(p.itertext()))
    return "\n".join(parts)


def read_fods(path):
    """The first sheet's rows as lists of (type, value, text)."""
    sheet = ET.parse(path).getroot().find(".//table:table", NS)
    rows = []
    for row in sheet.findall("table:table-row", NS):
        cells = []
        for cell in row:
            repeat = int(cell.get(f"{{{NS['table']}}}number-columns-repeated", "1"))
            kind = cell.get(f"{{{NS['office']}}}value-type", "")
            value = cell.get(f"{{{NS['office']}}}value")
            cells.extend([(kind, value, cell_text(cell))] * min(repeat, 64))
        rows.append(cells)
    return rows


def open_in_libreoffice(csv_path, delimiter, language, out_dir, profile):
    options = f"CSV:{ord(delimiter)},34,76,1,,{language}"
    subprocess.run(
        ["soffice", "--headless", f"-env:UserInstallation=file://{profile}",
         f"--infilter={options}", "--convert-to", "fods", "--outdir", out_dir, csv_path],
        check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    return os.path.join(out_dir, os.path.splitext(os.path.basename(csv_path))[0] + ".fods")


def check(kestrel_csv, sheet, delimiter, what):
    """Compares Kestrel's CSV, as Python's csv module reads it, with LibreOffice's sheet."""
    failures = []
    text = open(kestrel_csv, encoding="utf-8-sig", newline="").read()
    rows = list(csv.reader(io.StringIO(text), delimiter=delimiter))
    header = rows[0]
    numbers = 0
    for r, row in enumerate(rows[1:], start=1):
        for c, name in enumerate(header):
            field = row[c] if c < len(row) else ""
            kind, value, shown = sheet[r][c] if c < len(sheet[r]) else ("", None, "")
            if name in NUMBER_COLUMNS and field:
                expected = float(field.replace(",", "."))
                numbers += 1
                if kind != "float" or value is None:
                    failures.append(f"{what}: row {r} {name} {field!r} read as {kind or 'empty'} {shown!r}")
                elif abs(float(value) - expected) > 1e-12 * max(1.0, abs(expected)):
                    failures.append(f"{what}: row {r} {name} {field!r} read as {value}")
            if name == "site" and shown != field:
                failures.append(f"{what}: row {r} site {field!r} arrived as {shown!r}")
    if numbers == 0:
        failures.append(f"{what}: no numbers were checked")
    return failures, numbers


def main():
    kestrel, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    profile = os.path.join(os.path.abspath(work), "profile")
    failures = []
    for name, delimiter, language in DIALECTS:
        folder = os.path.join(work, name)
        os.makedirs(folder, exist_ok=True)
        source = os.path.join(folder, "sites.csv")
        with open(source, "w", encoding="utf-8", newline="") as f:
            f.write(input_csv(delimiter))
        rows_csv = os.path.join(folder, "rows.csv")
        summary_csv = os.path.join(folder, "summary.csv")
        with open(rows_csv, "wb") as out:
            run = subprocess.run([kestrel, "--batch", source, "--solve", "h",
                                  "--site-summary", summary_csv], stdout=out,
                                 stderr=subprocess.PIPE, timeout=300)
        if run.returncode not in (0, 1):
            failures.append(f"{name}: kestrel-eirp failed: {run.stderr.decode()}")
            continue
        for what, path in (("rows", rows_csv), ("summary", summary_csv)):
            sheet = read_fods(open_in_libreoffice(path, delimiter, language, folder, profile))
            found, numbers = check(path, sheet, delimiter, f"{name} {what}")
            failures += found
            print(f"{name} {what}: {numbers} numbers read back as numbers of the same value"
                  if not found else f"{name} {what}: {len(found)} problems")
    for f in failures:
        print("FAIL:", f)
    failed = len({f.split(":")[0] for f in failures})
    print(f"{2 * len(DIALECTS) - failed} passed, {failed} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
