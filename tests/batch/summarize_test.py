#!/usr/bin/env python3
"""scripts/batch/summarize.py on small inline reports: attempts merged per
drawing, drawings missing from the reports, lines that are no report, the
counts a reader that skips entities adds, and --pending, which decides what
the recipe runs again."""

import json
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "batch",
                      "summarize.py")


def line(source, status, **fields):
    r = {"source": source, "target": source[:-4] + ".ZRG", "status": status,
         "exit_code": {"converted": 0, "failed": 1}.get(status, 143), "error": None,
         "message": None, "lines": None, "records": 0}
    r.update(fields)
    return json.dumps(r)


class Summarize(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.cwd = os.getcwd()
        os.chdir(self.dir.name)

    def tearDown(self):
        os.chdir(self.cwd)
        self.dir.cleanup()

    def run_script(self, *args, text=None):
        with open("r.jsonl", "w") as f:
            f.write(text)
        return subprocess.run([sys.executable, SCRIPT, *args, "r.jsonl"], capture_output=True,
                              text=True)

    def test_attempts_merge_into_one_verdict_per_drawing(self):
        report = "\n".join([
            line("a.dxf", "interrupted"), line("a.dxf", "converted", records=5),
            line("b.dxf", "failed", error=19, message="Error 19:\nIncomplete entity definition\n"
                 "in lines 5-10", lines={"first": 5, "last": 10}),
            line("c.dxf", "interrupted"),
            line("d.dxf", "converted", records=2,
                 entities={"LINE": {"converted": 2, "approximated": 0, "skipped": {},
                                    "not_drawn": 1},
                           "MLINE": {"converted": 0, "approximated": 0,
                                     "skipped": {"unsupported": 3, "fault": 1}, "not_drawn": 0}},
                 not_drawn={"paper space": 1}, replaced_characters=4),
            '{"source": "e.dxf", "sta',  # cut short by a lost host
        ]) + "\n"
        with open("list", "w") as f:
            f.write("a.dxf\nb.dxf\tout/b.zrg\nc.dxf\nd.dxf\nnever.dxf\n")
        r = self.run_script("--json", "--list", "list", text=report)
        self.assertEqual(r.returncode, 1, r.stderr)
        s = json.loads(r.stdout)
        expected = {"drawings": 4, "attempts": 5, "converted": 2, "failed": 1, "interrupted": 1,
                    "missing": 1, "records": 7, "failed_by_error":
                    {"Error 19: Incomplete entity definition": 1},
                    "skipped_entities": {"MLINE": 4}, "not_drawn": {"paper space": 1},
                    "replaced_characters": 4, "interrupted_drawings": ["c.dxf"],
                    "missing_drawings": ["never.dxf"], "unreadable_lines": ["r.jsonl:6: not a "
                                                                           "drawing's report"]}
        for key, value in expected.items():
            self.assertEqual(s[key], value, key)
        self.assertEqual(s["failures"][0]["lines"], {"first": 5, "last": 10})

        text = self.run_script("--list", "list", text=report).stdout
        self.assertIn("skipped entities: 4 MLINE\n", text)
        self.assertIn("  b.dxf: Error 19: Incomplete entity definition in lines 5-10\n", text)

    def test_a_complete_batch_exits_0_and_reads_report_documents(self):
        with open("doc.json", "w") as f:
            f.write(json.dumps([json.loads(line("a.dxf", "converted"))], indent=2))
        r = subprocess.run([sys.executable, SCRIPT, "doc.json"], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        r = subprocess.run([sys.executable, SCRIPT, "missing.jsonl"], capture_output=True,
                           text=True)
        self.assertEqual(r.returncode, 2)

    def test_pending_is_what_still_needs_a_run(self):
        os.mkdir("p")
        open("p/here.ZRG", "w").close()
        report = "\n".join([
            line("p/here.dxf", "converted"),          # done: its target is there
            line("p/lost.dxf", "converted"),          # its host went before the copy back
            line("p/bad.dxf", "failed", error=5),     # a final verdict
            line("p/stopped.dxf", "interrupted"),
        ]) + "\n"
        entries = ["p/here.dxf", "p/lost.dxf", "p/bad.dxf", "p/stopped.dxf", "p/never.dxf"]
        for nul in (False, True):
            with self.subTest(nul=nul):
                sep = "\0" if nul else "\n"
                with open("list", "w") as f:
                    f.write(sep.join(entries) + sep)
                r = self.run_script("--pending", "--list", "list", *(["-0"] if nul else []),
                                    text=report)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(r.stdout.split(sep)[:-1],
                                 ["p/lost.dxf", "p/stopped.dxf", "p/never.dxf"])


if __name__ == "__main__":
    unittest.main()
