#!/usr/bin/env python3
"""base_source_checks_reach: the source checks read what the build ships,
whatever its files and folders are named, and fail when the build has not
said.

A small planted tree and build folder: a shipped target `newtop` in a new
top-level folder, whose source lies in a folder named tests/ and includes a
header whose name holds "test_"; and a test program `thing_tests` that is
not shipped. The build folder is a real Ninja build (a stand-in compiler
writes the dependency files), so that the dependency log is the one the
checks meet in the product's build. Each check must report the planted
site in the shipped files and nothing of the test program's; with the
build's lists gone, each must fail.

    product_sources_test.py --root ROOT
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from product_sources import product_files  # noqa: E402

SHIPPED_SOURCE = """#include "newtop/latest_view.h"
#include <stdio.h>
#include <stdlib.h>
void Written(const char* path) { FILE* out = fopen(path, "wb"); (void)out; }
double Number(const char* text) { return atof(text); }
"""
SHIPPED_HEADER = """struct T_Element;
inline void Pass(T_Element* element, int* seen) {
  element->HandleEvent(1);
  *seen = element->count;
}
"""
TEST_SOURCE = """#include <stdio.h>
#include <stdlib.h>
double Number(const char* text) { FILE* f = fopen(text, "wb"); (void)f; return atof(text); }
"""

BUILD_NINJA = """rule cc
  command = printf '%s: %s %s\\n' $out $in $headers > $out.d && touch $out
  depfile = $out.d
  deps = gcc
build CMakeFiles/newtop.dir/tests/written.cc.obj: cc {root}/newtop/tests/written.cc
  headers = {root}/newtop/latest_view.h
build CMakeFiles/thing_tests.dir/thing_test.cc.obj: cc {root}/lib/thing_test.cc
  headers =
"""


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def plant(top):
    root = os.path.join(top, "tree")
    build = os.path.join(root, "build")
    write(os.path.join(root, "newtop", "tests", "written.cc"), SHIPPED_SOURCE)
    write(os.path.join(root, "newtop", "latest_view.h"), SHIPPED_HEADER)
    write(os.path.join(root, "lib", "thing_test.cc"), TEST_SOURCE)
    write(os.path.join(build, "build.ninja"), BUILD_NINJA.format(root=root))
    entries = []
    for target, source in (("newtop", "newtop/tests/written.cc"), ("thing_tests", "lib/thing_test.cc")):
        output = "CMakeFiles/%s.dir/%s.obj" % (target, source.split("/", 1)[1])
        entries.append({"directory": build, "file": os.path.join(root, source), "output": output,
                        "command": "clang++ -c %s -o %s" % (os.path.join(root, source), output)})
    write(os.path.join(build, "compile_commands.json"), json.dumps(entries))
    write(os.path.join(build, "shipped-targets.txt"), "newtop\n")
    write(os.path.join(build, "shipped-links.txt"), "newtop gui\nthing_tests\n")
    subprocess.run(["ninja", "-C", build], check=True, stdout=subprocess.DEVNULL)
    return root, build


def run(command):
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120)
    return done.returncode, done.stdout


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True, help="the repository (its checks are run)")
    args = parser.parse_args()
    checks = {
        "number texts": ([sys.executable, os.path.join(args.root, "base/check/number_texts_check.py")],
                         "newtop/tests/written.cc:5: atof"),
        "dispatch sites": ([sys.executable, os.path.join(args.root, "gui/check/dispatch_sites_check.py")],
                           "newtop/latest_view.h:3: ->HandleEvent("),
        "whole-file writes": (["bash", os.path.join(args.root, "cmake/check_whole_files.sh")],
                              "newtop/tests/written.cc:4:"),
    }
    failures = []
    top = tempfile.mkdtemp(prefix="source-checks-reach-")
    try:
        root, build = plant(top)
        found = [relative for relative, _ in product_files(root, build)]
        if found != ["newtop/latest_view.h", "newtop/tests/written.cc"]:
            failures.append("the product's files are %s" % found)
        on_toolkit = [relative for relative, _ in product_files(root, build, built_on="gui") or []]
        if on_toolkit != found:
            failures.append("the files built on the toolkit are %s" % on_toolkit)
        if product_files(root, build, built_on="nothing_links_this"):
            failures.append("a library no shipped target links has files")
        for name, (command, expected) in checks.items():
            shaped = command + (["--root", root, "--build", build] if command[0] != "bash" else [root, build])
            code, output = run(shaped)
            if code != 1 or expected not in output or "thing_test" in output:
                failures.append("%s: exit %d, expected %r and nothing of the test program:\n%s" %
                                (name, code, expected, output))
        for listing in ("shipped-targets.txt", "shipped-links.txt"):
            os.rename(os.path.join(build, listing), os.path.join(build, listing + ".gone"))
        for name, (command, _) in checks.items():
            shaped = command + (["--root", root, "--build", build] if command[0] != "bash" else [root, build])
            code, output = run(shaped)
            if code != 1:
                failures.append("%s passed without the build's lists:\n%s" % (name, output))
    finally:
        shutil.rmtree(top, ignore_errors=True)
    for failure in failures:
        print("FAILED: " + failure)
    print("%d of %d cases failed" % (len(failures), 3 + 2 * len(checks)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
