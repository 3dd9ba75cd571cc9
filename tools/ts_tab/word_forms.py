#!/usr/bin/env python3
"""For simplified characters with several traditional forms, the share of each form in running
text: jieba's dictionary words of two or more characters (Debian python3-jieba, dict.txt, with
their counts), each converted by OpenCC's phrase-level s2tw, counted by the form the character
takes there. The evidence behind choices.txt.

    word_forms.py [CHARACTERS]      (default: every character with several forms in STCharacters)

Needs the opencc and opencc_dict commands (Debian package opencc) and python3-jieba.
"""
import collections
import os
import subprocess
import sys
import tempfile

JIEBA = "/usr/lib/python3/dist-packages/jieba/dict.txt"
DICTS = os.environ.get("OPENCC_DICTS", "/usr/share/opencc")


def main():
    with tempfile.TemporaryDirectory() as tmp:
        st_path = os.path.join(tmp, "STCharacters.txt")
        subprocess.run(["opencc_dict", "-i", os.path.join(DICTS, "STCharacters.ocd2"), "-o", st_path,
                        "-f", "ocd2", "-t", "text"], check=True)
        forms = {}
        for line in open(st_path, encoding="utf-8"):
            key, values = line.rstrip("\n").split("\t")
            forms[key] = values.split(" ")
        entries = [line.split(" ")[:2] for line in open(JIEBA, encoding="utf-8")]
        entries = [(w, int(n)) for w, n in entries if len(w) >= 2]
        words_path = os.path.join(tmp, "words.txt")
        converted_path = os.path.join(tmp, "words_tw.txt")
        with open(words_path, "w", encoding="utf-8") as out:
            out.writelines(w + "\n" for w, _ in entries)
        subprocess.run(["opencc", "-c", "s2tw", "-i", words_path, "-o", converted_path], check=True)
        converted = open(converted_path, encoding="utf-8").read().split("\n")

    wanted = sys.argv[1] if len(sys.argv) > 1 else "".join(k for k, v in forms.items() if len(v) > 1)
    counts = collections.defaultdict(collections.Counter)
    examples = collections.defaultdict(lambda: collections.defaultdict(collections.Counter))
    for (word, n), tw in zip(entries, converted):
        if len(word) != len(tw):
            continue
        for s, t in zip(word, tw):
            if s in wanted:
                counts[s][t] += n
                examples[s][t][word] += n
    for s in wanted:
        total = sum(counts[s].values())
        if not total:
            continue
        shares = ", ".join(
            f"{t} {100.0 * n / total:.0f}% ({'、'.join(w for w, _ in examples[s][t].most_common(4))})"
            for t, n in counts[s].most_common())
        print(f"{s} [{' '.join(forms.get(s, [s]))}]: {shares}")


if __name__ == "__main__":
    main()
