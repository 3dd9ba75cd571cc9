#!/usr/bin/env python3
"""Share of the Han characters of the stand-in's sample chapters whose traditional form, converted
through a ts.tab one character at a time (the last pair of a character deciding, as the reader
does), differs from OpenCC's phrase-level s2tw conversion of the same text.

    measure.py [--build DIR] [TABLE ...]      (default: resources/ts.tab)

Needs the opencc command (Debian package opencc) and a build of moye_sample_text. Prints, for each
table, the share and the characters that differ most, as "simplified: ours → OpenCC's".
"""
import argparse
import collections
import os
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def read_table(path):
    """The simplified-to-traditional map of a ts.tab: UTF-16 units two at a time, last pair wins."""
    data = open(path, "rb").read().decode("utf-8").encode("utf-16-le")
    units = [int.from_bytes(data[i : i + 2], "little") for i in range(0, len(data), 2)]
    st = {}
    for t, s in zip(units[0::2], units[1::2]):
        if not (0xD800 <= t <= 0xDFFF or 0xD800 <= s <= 0xDFFF):
            st[chr(s)] = chr(t)
    return st


def is_han(c):
    o = ord(c)
    return 0x3400 <= o <= 0x4DBF or 0x4E00 <= o <= 0x9FFF or 0xF900 <= o <= 0xFAFF or 0x20000 <= o <= 0x3FFFF


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "test"))
    parser.add_argument("tables", nargs="*", default=[os.path.join(ROOT, "resources", "ts.tab")])
    args = parser.parse_args()

    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
    with tempfile.TemporaryDirectory() as tmp:
        simplified_path = os.path.join(tmp, "simplified.txt")
        opencc_path = os.path.join(tmp, "s2tw.txt")
        with open(simplified_path, "wb") as out:
            subprocess.run([os.path.join(args.build, "bin", "moye_sample_text")], stdout=out, env=env, check=True)
        subprocess.run(["opencc", "-c", "s2tw", "-i", simplified_path, "-o", opencc_path], check=True)
        simplified = open(simplified_path, encoding="utf-8").read()
        reference = open(opencc_path, encoding="utf-8").read()
    if len(simplified) != len(reference):
        sys.exit("OpenCC changed the length of the text; the characters cannot be compared one by one")

    han = collections.Counter(c for c in simplified if is_han(c))
    total = sum(han.values())
    print(f"{total} Han characters ({len(han)} different) in the sample chapters")
    for table in args.tables:
        st = read_table(table)
        differ = collections.Counter()
        for s, r in zip(simplified, reference):
            if is_han(s) and st.get(s, s) != r:
                differ[(s, st.get(s, s), r)] += 1
        count = sum(differ.values())
        print(f"\n{table}: {count} differ, {100.0 * count / total:.2f} %")
        for (s, ours, theirs), n in differ.most_common(20):
            print(f"  {s}: {ours} → {theirs}  {n} ({100.0 * n / total:.2f} %)")


if __name__ == "__main__":
    main()
