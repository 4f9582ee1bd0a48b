"""Runs the end-to-end tests of one module, as `python3 -m unittest -v` does,
with one allowance: a test whose page WebKit ended runs once more.

WebKit ends an automated page whose web process stops answering for a few
seconds, and the driver then loses the session. On a loaded machine that can
strike any test, and every later test of the class fails with it. Those tests,
and only those, run again, each class in a fresh copy of the program; the
first run's failures stay printed above with the program's last output. A
page lost twice, or any other failure, fails the run."""

import re
import sys
import unittest

LOST_PAGE = ("session deleted because of page crash or hang",
             "Could not parse script result",
             "invalid session id")


def lost_page(trace):
    return any(sign in trace for sign in LOST_PAGE)


def name_of(test):
    """The loader's name for a failed test, or for the class whose set-up failed."""
    found = re.search(r"\(([\w.]+)\)", str(test)) if not hasattr(test, "_testMethodName") else None
    return found.group(1) if found else test.id()


def run(names):
    suite = unittest.defaultTestLoader.loadTestsFromNames(names)
    return unittest.TextTestRunner(verbosity=2, stream=sys.stderr).run(suite)


def main(module):
    result = run([module])
    problems = result.failures + result.errors
    if result.wasSuccessful() or not problems:
        return 0 if result.wasSuccessful() else 1
    if not all(lost_page(trace) for _, trace in problems):
        return 1
    again = list(dict.fromkeys(name_of(test) for test, _ in problems))
    print(f"\n== WebKit lost the page; running once more: {', '.join(again)}\n",
          file=sys.stderr, flush=True)
    return 0 if run(again).wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
