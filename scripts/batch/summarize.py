#!/usr/bin/env python3
"""Merges the reports of a dxf2zrg batch into one summary.

    summarize.py [--list LIST [-0]] [--json] [--failures N] REPORT...
    summarize.py --pending --list LIST [-0] REPORT...

Each REPORT (or "-" for standard input) is what dxf2zrg wrote with
--report-append (JSON lines) or --report (one object, or an array). A
drawing may have several lines: a batch engine tries again after an
interrupt or a lost host. A drawing counts as converted if any attempt
converted it, else as failed if any attempt failed, else as interrupted.
With --list, every drawing of the batch's list that no report names is
listed as missing.

With --pending, prints instead the entries of LIST that still need a run,
in LIST's own form: those whose drawing is not failed, unless it was
converted and its target is there (a host lost after converting a drawing
but before its ZRG file was copied back leaves a report that says
"converted" and no file).

Prints the counts (converted, failed by error number, interrupted, missing,
skipped entities by type where the reports count them) and the failures; with
--json the same as one JSON object. Exit status 0 when every drawing
converted and every report line could be read, 1 otherwise, 2 when a file
cannot be read.
"""

import argparse
import collections
import json
import os
import sys

RANK = {"converted": 3, "failed": 2, "interrupted": 1}


def cannot_read(path, error):
    sys.stderr.write(f"summarize: cannot read {path}: {error.strerror}\n")
    sys.exit(2)


def read_reports(path, problems):
    """The report objects of one file, in the order written."""
    try:
        if path == "-":
            text = sys.stdin.buffer.read().decode("utf-8", "replace")
        else:
            with open(path, "rb") as f:
                text = f.read().decode("utf-8", "replace")
    except OSError as e:
        cannot_read(path, e)
    try:  # a --report document
        doc = json.loads(text)
        if isinstance(doc, dict):
            return [doc]
        if isinstance(doc, list):
            return [r for r in doc if isinstance(r, dict)]
    except ValueError:
        pass
    reports = []
    for number, line in enumerate(text.splitlines(), 1):
        if not line.strip():
            continue
        try:
            r = json.loads(line)
        except ValueError:
            r = None
        if isinstance(r, dict) and "source" in r and "status" in r:
            reports.append(r)
        else:  # a line cut short by a lost host, or not a report at all
            problems.append(f"{path}:{number}: not a drawing's report")
    return reports


def read_list(path, nul):
    """The list's entries as (source, the entry as written)."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        cannot_read(path, e)
    if nul:
        entries = [(e, e) for e in data.split(b"\0")]
    else:
        entries = [e[:-1] if e.endswith(b"\r") else e for e in data.split(b"\n")]
        entries = [(e.split(b"\t", 1)[0], e) for e in entries]
    return [(source.decode("utf-8", "replace"), entry) for source, entry in entries if source]


def final_attempts(reports):
    """The attempt that counts for each (source, target), and the number of attempts."""
    final = {}
    attempts = collections.Counter()
    for r in reports:
        key = (r.get("source"), r.get("target"))
        attempts[key] += 1
        kept = final.get(key)
        if kept is None or RANK.get(r.get("status"), 0) >= RANK.get(kept.get("status"), 0):
            final[key] = r
    return final, attempts


def pending(reports, listed, nul):
    """The list's entries that are neither failed nor converted with their target there."""
    final, _ = final_attempts(reports)
    by_source = collections.defaultdict(list)
    for (source, _), r in final.items():
        by_source[source].append(r)
    out = []
    for source, entry in listed:
        rs = by_source.get(source, [])
        done = rs and all(r.get("status") == "failed" or
                          (r.get("status") == "converted" and os.path.isfile(r.get("target") or ""))
                          for r in rs)
        if not done:
            out.append(entry)
    sys.stdout.buffer.write(b"".join(e + (b"\0" if nul else b"\n") for e in out))


def error_title(report):
    """'Error 19: Incomplete entity definition', or the message's first line."""
    lines = (report.get("message") or "").split("\n")
    number = report.get("error")
    if number is not None:
        for i, line in enumerate(lines):
            if line == f"Error {number}:":
                text = lines[i + 1] if i + 1 < len(lines) else ""
                return f"Error {number}: {text}".rstrip()
        return f"Error {number}"
    return lines[0] if lines[0] else "no message"


def one_line(message):
    return " ".join(part for part in (message or "").split("\n") if part)


def summarize(reports, listed):
    final, attempts = final_attempts(reports)
    status = collections.Counter(r.get("status") for r in final.values())
    by_error = collections.Counter()
    skipped = collections.Counter()
    not_drawn = collections.Counter()
    records = input_bytes = replaced = 0
    failures = []
    for (source, target), r in sorted(final.items(), key=lambda kv: (str(kv[0][0]), str(kv[0][1]))):
        if r.get("status") == "converted":
            records += r.get("records") or 0
            input_bytes += r.get("input_bytes") or 0
        elif r.get("status") == "failed":
            by_error[error_title(r)] += 1
            failures.append({"source": source, "target": target, "error": r.get("error"),
                             "message": r.get("message"), "lines": r.get("lines"),
                             "host": r.get("host")})
        for kind, counts in (r.get("entities") or {}).items():
            skipped[kind] += sum((counts.get("skipped") or {}).values())
        for reason, count in (r.get("not_drawn") or {}).items():
            not_drawn[reason] += count
        replaced += r.get("replaced_characters") or 0
    sources = {source for source, _ in final}
    missing = [s for s, _ in listed if s not in sources] if listed is not None else []
    return {
        "drawings": len(final),
        "attempts": sum(attempts.values()),
        "converted": status["converted"],
        "failed": status["failed"],
        "interrupted": status["interrupted"],
        "missing": len(missing),
        "failed_by_error": dict(sorted(by_error.items(), key=lambda kv: (-kv[1], kv[0]))),
        "records": records,
        "input_bytes": input_bytes,
        "skipped_entities": {k: v for k, v in sorted(skipped.items()) if v},
        "not_drawn": dict(sorted(not_drawn.items())),
        "replaced_characters": replaced,
        "failures": failures,
        "interrupted_drawings": sorted(str(s) for (s, _), r in final.items()
                                       if r.get("status") == "interrupted"),
        "missing_drawings": missing,
    }


def print_text(s, problems, shown):
    out = sys.stdout
    retried = s["attempts"] - s["drawings"]
    out.write(f"drawings: {s['drawings']}" + (f" ({retried} tried again)" if retried else "") + "\n")
    out.write(f"converted: {s['converted']} ({s['records']} records from "
              f"{s['input_bytes']} bytes)\n")
    out.write(f"failed: {s['failed']}\n")
    for title, count in s["failed_by_error"].items():
        out.write(f"  {count:6d}  {title}\n")
    out.write(f"interrupted: {s['interrupted']}\n")
    if s["missing_drawings"] or s["missing"]:
        out.write(f"missing from the reports: {s['missing']}\n")
    if s["skipped_entities"]:
        out.write("skipped entities: " +
                  ", ".join(f"{v} {k}" for k, v in s["skipped_entities"].items()) + "\n")
    if s["not_drawn"]:
        out.write("not drawn: " + ", ".join(f"{v} {k}" for k, v in s["not_drawn"].items()) + "\n")
    if s["replaced_characters"]:
        out.write(f"replaced characters: {s['replaced_characters']}\n")
    if problems:
        out.write(f"unreadable report lines: {len(problems)}\n")
        for p in problems[:shown]:
            out.write(f"  {p}\n")
    if s["failures"]:
        out.write("failures:\n")
        for f in s["failures"][:shown]:
            out.write(f"  {f['source']}: {one_line(f['message'])}\n")
        if len(s["failures"]) > shown:
            out.write(f"  ... and {len(s['failures']) - shown} more (--failures N)\n")
    for title, names in (("interrupted", s["interrupted_drawings"]),
                         ("missing", s["missing_drawings"])):
        if names:
            out.write(f"{title}:\n")
            for n in names[:shown]:
                out.write(f"  {n}\n")


def main():
    parser = argparse.ArgumentParser(
        description="Merges dxf2zrg reports (JSON lines or --report documents) into counts.")
    parser.add_argument("reports", nargs="+", metavar="REPORT", help='report file, "-": stdin')
    parser.add_argument("--list", help="the batch's list of drawings: report the missing ones")
    parser.add_argument("-0", dest="nul", action="store_true", help="the list is NUL-separated")
    parser.add_argument("--json", action="store_true", help="print the summary as JSON")
    parser.add_argument("--failures", type=int, default=50, metavar="N",
                        help="list at most N failures (default 50)")
    parser.add_argument("--pending", action="store_true",
                        help="print the entries of --list that still need a run")
    args = parser.parse_args()
    if args.pending and not args.list:
        parser.error("--pending needs --list")
    problems = []
    reports = []
    for path in args.reports:
        reports.extend(read_reports(path, problems))
    listed = read_list(args.list, args.nul) if args.list else None
    if args.pending:
        pending(reports, listed, args.nul)
        return 0
    s = summarize(reports, listed)
    if args.json:
        s["unreadable_lines"] = problems
        json.dump(s, sys.stdout, indent=2, ensure_ascii=False)
        sys.stdout.write("\n")
    else:
        print_text(s, problems, args.failures)
    complete = s["converted"] == s["drawings"] and not s["missing"] and not problems
    return 0 if complete else 1


if __name__ == "__main__":
    sys.exit(main())
