#!/usr/bin/env python3
"""Prints what a CTest run skipped and why: whole tests (a skip return code,
a disabled test, a fixture that failed) and the cases inside the suites that
said they skipped (QSKIP's "SKIP   :" lines of Qt Test, "SKIP: " lines of the
shell tests). Reads the JUnit file of `ctest --output-junit`, which must have
been run with the passed tests' output kept whole (--test-output-size-passed).

    skipped.py JUNIT_FILE
"""
import os
import re
import sys
import xml.etree.ElementTree as ElementTree

QTEST = re.compile(r"^SKIP   : (\S+?::\S+?)\((.*)$")
SHELL = re.compile(r"^SKIP: (.*)$")


def qtestcase(line):
    """The case and the reason of a Qt Test "SKIP   :" line: the case is the
    function with its data tag in brackets, which may hold brackets too."""
    m = QTEST.match(line)
    if not m:
        return None
    rest, depth = m.group(2), 1
    for i, c in enumerate(rest):
        depth += c == "("
        depth -= c == ")"
        if depth == 0:
            return m.group(1).split("::", 1)[1] + "(" + rest[:i + 1], rest[i + 1:].strip()
    return m.group(1) + "(" + rest, ""


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    try:
        root = ElementTree.parse(sys.argv[1]).getroot()
    except (OSError, ElementTree.ParseError) as e:
        print(f"No list of skipped tests: {e}")
        return
    whole = []  # (test, reason)
    inner = {}  # test -> {reason: [cases]}
    for case in root.iter("testcase"):
        name = case.get("name")
        out = case.findtext("system-out") or ""
        status = case.get("status")
        if status in ("notrun", "disabled"):
            reasons = [m.group(1) for m in map(SHELL.match, out.splitlines()) if m]
            skipped = case.find("skipped")
            why = "; ".join(reasons) or (skipped.get("message") if skipped is not None else "") or status
            whole.append((name, why))
            continue
        for line in out.splitlines():
            found = qtestcase(line)
            if found is None:
                m = SHELL.match(line)
                found = ("", m.group(1)) if m else None
            if found is not None:
                what, why = found
                inner.setdefault(name, {}).setdefault(why or "(no reason given)", []).append(what)

    print()
    if not whole and not inner:
        print("Nothing was skipped.")
        return
    print("Skipped, and why:")
    for name, why in whole:
        print(f"  {name} (the whole test): {why}")
    for name, reasons in inner.items():
        count = sum(len(cases) for cases in reasons.values())
        print(f"  {name}: {count} {'case' if count == 1 else 'cases'} inside it")
        for why, cases in reasons.items():
            named = [c for c in cases if c]
            print(f"    {why}" + (f" ({len(named)}):" if named else ""))
            for c in named:
                print(f"      {c}")
    if os.geteuid() != 0:
        print("To run them all: ./setup.sh test as root (su -, then the same command); the reasons above say what")
        print("else a case needs. `ctest -V -R NAME` in build-test/ shows one test's whole output.")
    else:
        print("Run as root: what is still skipped needs what its reason names (a package, a kernel feature);")
        print("`ctest -V -R NAME` in build-test/ shows one test's whole output.")


if __name__ == "__main__":
    main()
