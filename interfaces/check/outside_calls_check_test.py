#!/usr/bin/env python3
"""interfaces_outside_calls_check: the outside-calls check meets the shapes
and places a developer's next unguarded call can take.

A fixture tree holds a copy of interfaces/ (with a table of its own: a few
parties to guard, the rest ours) and one small source per planted site,
each compiled with the flags of a product source of the build (its compile
database entry, with interfaces/ taken from the fixture). One run over all
of them must report every plant at its file and pass the clean source; runs
of their own show the fail-safes (a party and a caller folder whose guarded
calls drop to zero) and that a test target's source is left out by its
target, not by its name.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

PARTIES = """\
kcom/                  guard
rzlibgui/              ours
gui/gadget.h           guard
gui/gui_interface.h    element
pluginsupport/         tables
rzlibbase/             ours
veltratandem/          ours
timeline/              ours
canvas_editor/         ours
avx2/                  ours
cyberlink/             ours
edius/                 ours
magix/                 ours
rtfx/                  ours
ofx/                   c
premiere/              c
phrasel/               c
canvaslayout/          c
canvaslogger/          c
canvasmedia/           c
canvasrenderer/        c
qllib/                 ours
spfgui/                ours
project/               ours
handover.h             ours
ms_exception.h         ours
ms_name.h              ours
"""

PRELUDE = """\
#include <functional>
#include <string>
#include <utility>
#include "base/outside_call.h"
#include "gui/child_call.h"
#include "gui/gadget.h"
#include "kcom/kcom.h"
#include "pluginsupport/support_object.h"
using interface_kcom_ns::IDC_Unknown;
using namespace premiere_ns;
"""

# The clean source: a guarded call into every guarded party, and what is
# not an outside call.
CLEAN = """\
void Clean(IDC_Unknown* unknown, main_ns::T_Gui* gadget, intui_gui::IDC_GuiInterface* child,
           SupportImage* image) {
  seh_ns::TryOutside([&] { return unknown->Release(); });
  unknown->AddRef();
  seh_ns::TryOutside([&] { gadget->Dispose(); });
  intui_gui::ChildCall([&] { return child->Show(true); });
  seh_ns::TryOutside([&] { image->table->release(image); });
  seh_ns::TryOutside([&] { (*image->table->unlock)(image); });
  if (image->table->lock == nullptr) return;
  std::string ours = "made before the guard";
  seh_ns::CallOutside([&] { return unknown->QueryInterface(nullptr, nullptr); });
}
"""

# (case, file, target, code): each must be reported at its file. The
# target decides whether a file is product, whatever its name or folder.
PLANTS = [
    # Places.
    ("in base/", "base/plant.cc", "base_plant", "void F(IDC_Unknown* u) { u->Release(); }"),
    ("in veltra/", "veltra/plant.cc", "veltra_core", "void F(IDC_Unknown* u) { u->Release(); }"),
    ("in a new top-level folder", "newfolder/plant.cc", "newfolder", "void F(IDC_Unknown* u) { u->Release(); }"),
    ("in a .cpp source", "spfgui/plant.cpp", "spfgui_core", "void F(IDC_Unknown* u) { u->Release(); }"),
    ("in a product file named test", "spfgui/src/latest_view.cc", "spfgui_core",
     "void F(IDC_Unknown* u) { u->Release(); }"),
    ("in a product target's tests/ folder", "gui/tests/product_helper.cc", "gui",
     "void F(IDC_Unknown* u) { u->Release(); }"),
    # The shapes the check found before.
    ("in a header", "spfgui/in_header.cc", "spfgui_core", '#include "spfgui/plant_header.h"\nvoid G() {}'),
    ("through std::function", "spfgui/function.cc", "spfgui_core",
     "std::function<void()> F(IDC_Unknown* u) { return [u] { u->Release(); }; }"),
    ("in a macro", "spfgui/macro.cc", "spfgui_core",
     "#define END(x) (x)->Release()\nvoid F(IDC_Unknown* u) { END(u); }"),
    ("through an alias", "spfgui/alias.cc", "spfgui_core",
     "using Thing = IDC_Unknown;\nvoid F(Thing* u) { u->Release(); }"),
    ("on a cast from void*", "spfgui/cast.cc", "spfgui_core",
     "void F(void* p) { static_cast<IDC_Unknown*>(p)->Release(); }"),
    ("in a template", "spfgui/template.cc", "spfgui_core",
     "template <class T> void End(T* t) { t->Release(); }\nvoid F(IDC_Unknown* u) { End(u); }"),
    ("in a generic lambda", "spfgui/generic_lambda.cc", "spfgui_core",
     "void F(IDC_Unknown* u) { auto end = [](auto* t) { t->Release(); }; end(u); }"),
    ("in a destructor", "spfgui/destructor.cc", "spfgui_core",
     "struct Holder { IDC_Unknown* u; ~Holder() { u->Release(); } };\nvoid F(IDC_Unknown* u) { Holder h{u}; }"),
    ("QueryInterface", "spfgui/query.cc", "spfgui_core",
     "void F(IDC_Unknown* u, IDC_Unknown** out) { u->QueryInterface(nullptr, out); }"),
    ("a gadget's Dispose", "spfgui/dispose.cc", "spfgui_core", "void F(main_ns::T_Gui* g) { g->Dispose(); }"),
    ("a table call p->table->f(p)", "plugins/table.cc", "plugins_premiere",
     "void F(SupportImage* i) { i->table->release(i); }"),
    ("on the shared element type", "gui/element.cc", "gui",
     "void F(intui_gui::IDC_GuiInterface* child) { child->Show(true); }"),
    ("a host object's Release in a plug-in", "plugins/host_object.cc", "plugins_magix",
     "#include <unknwn.h>\nvoid F(IUnknown* host) { host->Release(); }"),
    # The shapes without a named callee.
    ("a pointer to member function", "spfgui/member_pointer.cc", "spfgui_core",
     "void F(IDC_Unknown* u, uint32_t (IDC_Unknown::*end)()) { (u->*end)(); }"),
    ("std::invoke", "spfgui/invoke.cc", "spfgui_core",
     "void F(IDC_Unknown* u) { std::invoke(&IDC_Unknown::Release, u); }"),
    ("(*p->table->f)(p)", "plugins/table_dereferenced.cc", "plugins_premiere",
     "void F(SupportImage* i) { (*i->table->release)(i); }"),
    ("a table entry copied into a local", "plugins/table_copied.cc", "plugins_premiere",
     "void F(SupportImage* i) { auto release = i->table->release; release(i); }"),
    # The lambda rule.
    ("a lambda made in a guarded lambda, run later", "spfgui/lambda_later.cc", "spfgui_core",
     "std::function<void()> F(IDC_Unknown* u) {\n  std::function<void()> later;\n"
     "  seh_ns::TryOutside([&] { later = [u] { u->Release(); }; });\n  return later;\n}"),
    ("a std::string made in a guarded lambda", "spfgui/string_in_guard.cc", "spfgui_core",
     "void F(IDC_Unknown* u) { seh_ns::TryOutside([&] { std::string name(\"ours\"); u->Release(); }); }"),
]
HEADER = ("spfgui/plant_header.h", "inline void H(IDC_Unknown* u) { u->Release(); }")
# A test program's source: left out, however its name reads.
TEST_SOURCE = ("spfgui/panel_window.cc", "spfgui_panel_window_tests", "void F(IDC_Unknown* u) { u->Release(); }")
# An outside party's new folder that the table does not classify.
NEW_PARTY = ("newparty/newparty.h", "struct NewParty { virtual void Call(); };")


def base_command(build):
    """The compile command of a product source that reaches interfaces/."""
    for entry in json.load(open(os.path.join(build, "compile_commands.json"))):
        if "CMakeFiles/spfgui_core.dir/" in entry["command"] and entry["file"].endswith(".cc"):
            return entry
    raise SystemExit("no product source of spfgui_core in the compile database")


def make_tree(args, work, plants, extra_headers=(), table=PARTIES):
    real = os.path.realpath(args.root)
    shutil.copytree(os.path.join(real, "interfaces"), os.path.join(work, "interfaces"),
                    ignore=shutil.ignore_patterns("check"))
    with open(os.path.join(work, "interfaces", "parties.txt"), "w") as f:
        f.write(table)
    template = base_command(args.build)
    command = template["command"].replace(f"-I{real}/interfaces ", f"-I{work}/interfaces ")
    command = re.sub(r"-o \S+ -c \S+$", "", command)
    # The fixture's own folders come first, for its headers.
    command = command.replace(" -I", f" -I{work} -I", 1)
    build = os.path.join(work, "build")
    os.makedirs(build)
    entries = []
    for _, path, target, code in plants:
        full = os.path.join(work, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write(PRELUDE + code + "\n")
        entries.append({"directory": build, "file": full,
                        "command": f"{command} -o {target}/CMakeFiles/{target}.dir/{os.path.basename(path)}.obj "
                                   f"-c {full}"})
    for path, code in extra_headers:
        full = os.path.join(work, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write("#pragma once\n" + PRELUDE + code + "\n")
    with open(os.path.join(build, "compile_commands.json"), "w") as f:
        json.dump(entries, f)
    # Every target of the fixture is product but the test program's.
    with open(os.path.join(build, "product-targets.txt"), "w") as f:
        f.write("".join(sorted(set(f"{t}\n" for _, _, t, _ in plants if t != TEST_SOURCE[1]))))
    return build


def check(args, work, build):
    done = subprocess.run([sys.executable, args.check, "--root", work, "--build", build, "--clang-query",
                           args.clang_query, "--jobs", str(args.jobs)],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return done.returncode, done.stdout


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--clang-query", required=True)
    parser.add_argument("--check", default=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                        "outside_calls_check.py"))
    parser.add_argument("--jobs", type=int, default=3)
    args = parser.parse_args()
    failures = []
    clean = ("clean", "spfgui/clean.cc", "spfgui_core", CLEAN)

    with tempfile.TemporaryDirectory() as work:
        # The clean source alone passes.
        build = make_tree(args, work, [clean])
        code, output = check(args, work, build)
        if code != 0:
            failures.append(f"the clean fixture fails the check:\n{output}")

    with tempfile.TemporaryDirectory() as work:
        # Every plant beside it, the test program's source and a new party.
        test_case = ("test program", TEST_SOURCE[0], TEST_SOURCE[1], TEST_SOURCE[2])
        build = make_tree(args, work, [clean, test_case] + PLANTS,
                          extra_headers=[HEADER, ("interfaces/" + NEW_PARTY[0], NEW_PARTY[1])])
        code, output = check(args, work, build)
        reported = set(re.findall(r"^(\S+?):\d+:\d+: ", output, re.M))
        for case, path, _, _ in PLANTS:
            where = HEADER[0] if path == "spfgui/in_header.cc" else path
            print(f"{'reported' if where in reported else 'MISSED  '}  {case} ({where})")
            if where not in reported:
                failures.append(f"not reported: {case} ({where})")
        for path in ("spfgui/clean.cc", TEST_SOURCE[0]):
            if path in reported:
                failures.append(f"reported, though it must not be: {path}")
        if not re.search(r"^interfaces/newparty/newparty.h: no entry", output, re.M):
            failures.append("an unclassified folder of interfaces/ is not reported")
        if code == 0:
            failures.append("the check passes with the plants")
        print(output)

    # The fail-safes: a party without a guarded call (here the gadget's,
    # whose only call the source leaves unguarded), and a caller folder that
    # includes a party's header without one.
    with tempfile.TemporaryDirectory() as work:
        quiet = ("quiet folder", "quiet/quiet.cc", "quiet", "void F(IDC_Unknown* u) { u->AddRef(); }")
        no_gadget = ("clean", "spfgui/clean.cc", "spfgui_core", CLEAN.replace(
            "seh_ns::TryOutside([&] { gadget->Dispose(); });", "(void)gadget;"))
        build = make_tree(args, work, [no_gadget, quiet])
        code, output = check(args, work, build)
        if not re.search(r"^interfaces/gui: no guarded call", output, re.M):
            failures.append(f"a party without a guarded call passes:\n{output}")
        if not re.search(r"^quiet/: \d+ product sources include", output, re.M):
            failures.append(f"a caller folder without a guarded call passes:\n{output}")
        if code == 0:
            failures.append("the check passes without a guarded call of a party")

    for failure in failures:
        print("FAILED:", failure)
    print(f"{len(PLANTS)} plants, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
