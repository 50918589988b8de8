#!/usr/bin/env python3
"""MTEXT plain text as ezdxf reads it, for the differential tests of
entities/mtext_format.

    mtext_ezdxf.py [CASES]            prints CASES (a file, or standard input)
                                      with ezdxf's lines
    mtext_ezdxf.py --corpus DIR       every MTEXT of DIR/*.dxf as CASES

CASES is the format of tests/entities/data/mtext_cases.txt: "# " comment
lines, then per case a line "> NAME", its chunks in order ("3 TEXT" for each
group 3, "1 TEXT" for the group 1) and its expected lines ("= LINE"), all
UTF-8; the two-character prefix is followed by the value exactly as it
stands.

ezdxf's reading, from its own MTEXT parser (ezdxf.tools.text.MTextParser, the
one behind plain_mtext and MText.plain_text), with two rules of ours applied
around it, both of which the header of the generated file states:
  - escapes first, on the joined chunks: \\U+XXXX with hex digits of either
    case (ezdxf's loader takes upper case only, chunk by chunk), \\M+NXXXX as
    U+FFFD;
  - a stacked fraction is numerator "/" denominator whatever its divider
    (^, / or #; ezdxf keeps the divider), and a tab is one blank.
Exit status 3 when ezdxf cannot be imported.
"""
import glob
import os
import re
import sys

try:
    import ezdxf  # noqa: F401
    from ezdxf.tools.text import MTextParser, TokenType
except ImportError:
    sys.stderr.write("python3-ezdxf is not installed\n")
    sys.exit(3)

ESCAPE = re.compile(r"\\U\+([0-9A-Fa-f]{4})|\\M\+[1-5][0-9A-Fa-f]{4}")


def decode_escapes(text):
    def one(m):
        return chr(int(m.group(1), 16)) if m.group(1) else "\ufffd"
    return ESCAPE.sub(one, text)


def ezdxf_lines(text):
    lines, line = [], []
    for token in MTextParser(decode_escapes(text)):
        t = token.type
        if t == TokenType.WORD:
            line.append(token.data)
        elif t in (TokenType.SPACE, TokenType.NBSP, TokenType.TABULATOR):
            line.append(" ")
        elif t in (TokenType.NEW_PARAGRAPH, TokenType.NEW_COLUMN):
            lines.append("".join(line))
            line = []
        elif t == TokenType.STACK:
            upper, lower, divider = token.data
            line.append(upper + "/" + lower if divider else upper)
    if line:
        lines.append("".join(line))
    return lines


def read_cases(stream):
    """Yields (name, chunks) in the order of the input."""
    name, chunks = None, []
    for raw in stream:
        line = raw.rstrip("\n")
        if line.startswith("> "):
            if name is not None:
                yield name, chunks
            name, chunks = line[2:], []
        elif line.startswith(("3 ", "1 ")):
            chunks.append((line[0], line[2:]))
    if name is not None:
        yield name, chunks


def write_case(out, name, chunks):
    out.write("> %s\n" % name)
    for code, value in chunks:
        out.write("%s %s\n" % (code, value))
    for line in ezdxf_lines("".join(value for _, value in chunks)):
        out.write("= %s\n" % line)


def dxf_encoding(pairs):
    version, codepage = "", ""
    for i, (code, value) in enumerate(pairs):
        if code == "9" and value.strip() == b"$ACADVER" and i + 1 < len(pairs):
            version = pairs[i + 1][1].strip().decode("ascii", "replace")
        if code == "9" and value.strip() == b"$DWGCODEPAGE" and i + 1 < len(pairs):
            codepage = pairs[i + 1][1].strip().decode("ascii", "replace")
    if version >= "AC1021":
        return "utf-8"
    m = re.fullmatch(r"(?i)ANSI_(\d+)", codepage)
    return "cp%s" % m.group(1) if m else "cp1252"


def corpus_cases(directory, licences):
    """Every MTEXT of the drawings in directory, its chunks as they stand."""
    for path in sorted(glob.glob(os.path.join(directory, "*.dxf"))):
        data = open(path, "rb").read().replace(b"\r\n", b"\n")
        lines = data.split(b"\n")
        pairs = [(lines[i].strip().decode("ascii", "replace"), lines[i + 1])
                 for i in range(0, len(lines) - 1, 2)]
        encoding = dxf_encoding(pairs)
        base = os.path.basename(path)
        number = 0
        i = 0
        while i < len(pairs):
            if pairs[i][0] == "0" and pairs[i][1].strip() == b"MTEXT":
                number += 1
                chunks = []
                i += 1
                while i < len(pairs) and pairs[i][0] != "0":
                    if pairs[i][0] in ("1", "3"):
                        chunks.append((pairs[i][0], pairs[i][1].decode(encoding, "replace")))
                    i += 1
                yield "%s MTEXT %d (%s)" % (base, number, licences.get(base, "?")), chunks
            else:
                i += 1


def main():
    sys.stdin.reconfigure(encoding="utf-8", newline="\n")
    sys.stdout.reconfigure(encoding="utf-8", newline="\n")
    out = sys.stdout
    if len(sys.argv) == 3 and sys.argv[1] == "--corpus":
        directory = sys.argv[2]
        licences = {}
        manifest = os.path.join(directory, "..", "MANIFEST.tsv")
        if os.path.exists(manifest):
            for row in open(manifest, encoding="utf-8").read().splitlines()[1:]:
                cols = row.split("\t")
                licences[os.path.basename(cols[0])] = "%s, %s" % (cols[1], cols[4])
        out.write("# Every MTEXT of the modern test drawings (shared corpus, modern/), its group 3\n"
                  "# and group 1 chunks as the drawing has them, decoded from the drawing's\n"
                  "# encoding to UTF-8; each case names its drawing, origin and licence.\n"
                  "# Expected lines: ezdxf %s (MTextParser) after two rules of ours: \\U+XXXX in\n"
                  "# either case and \\M+NXXXX decoded first, stacks as a/b, tab as one blank.\n"
                  "# Made by: python3 tests/entities/mtext_ezdxf.py --corpus DIR\n"
                  % ezdxf.__version__)
        for name, chunks in corpus_cases(directory, licences):
            write_case(out, name, chunks)
    else:
        source = open(sys.argv[1], encoding="utf-8", newline="\n") if len(sys.argv) == 2 else sys.stdin
        for name, chunks in read_cases(source):
            write_case(out, name, chunks)


if __name__ == "__main__":
    main()
