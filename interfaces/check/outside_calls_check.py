#!/usr/bin/env python3
"""interfaces_outside_calls: every call into code built by the other compiler
stands inside the border's guard.

An outside call is a call whose callee is declared in a folder of an outside
party that raises C++ exceptions of that compiler's form (OUTSIDE_DECLARATIONS):
an exported function of theirs, or an operation of one of their interfaces
(a virtual one, or an inline member that forwards to one). The object may be
ours at run time; the static type cannot tell, so every such call is taken
as outside. A call is guarded when it stands in the body of a lambda passed
to seh_ns::TryOutside or seh_ns::CallOutside (or intui_gui::ChildCall,
which passes it on to TryOutside).

A call through the shared element type (an operation of
intui_gui::IDC_GuiInterface, interfaces/gui/gui_interface.h, on an object of
that static type) is an outside call as well: the toolkit's groups make
them on their children, and a child may be the layout part of a widget of
the GUI-object library. Calls up to the element's parent (Parent(),
`parent_`, a `parent` variable) reach the toolkit's own groups and windows
and are not counted.

In the plug-ins (plugins/), two more kinds are outside calls: a call
through a function pointer of an outside C++ library's object table
(OUTSIDE_TABLES: the Premiere support library's objects), and
QueryInterface or Release on an object of the platform's counted-object
type (IUnknown), since the objects of that type there are the host's.

Not counted as outside calls:
- a call on the object itself (`this`): the caller is that object's own code;
- AddRef: it raises a count, allocates nothing and cannot fail;
- the plain C functions of the language texts, of the canvas library's own
  libraries and of the plug-ins' support libraries (their exports), and the
  hosts' C suites (OpenFX, Premiere): C code raises no C++ exception.

A call in a template on an object whose type is a template parameter (a
helper over several host interfaces) is known only in the template's
instances: those are looked at as well.

The callers looked at are the product's sources (not tests) of the folders
that meet outside code (CALLER_FOLDERS), parsed with their build's flags by
clang-query, and the headers of those folders that they include. The inline
helpers under interfaces/ are not callers here: the holders there end their
object through the route that the guard's module sets (rzlibbase/autosptr.h).
Prints every unguarded call as file:line:column and the number of guarded
ones; exits 1 when an unguarded call is found (or when nothing is found at
all, which means the query no longer matches).
"""
import argparse
import concurrent.futures
import json
import os
import re
import subprocess
import sys

# Under interfaces/: the outside parties' folders, of the shared gadget type
# the one header (its layout part is the toolkit's own), and the canvas
# library's names, whose creation place its caller offers.
OUTSIDE_DECLARATIONS = ("kcom/", "rzlibbase/", "rzlibgui/", "veltratandem/", "timeline/", "gui/gadget[.]h",
                        "canvas_editor/library_names[.]h",
                        # The host editors' C++ interfaces, which the plug-ins
                        # call back into.
                        "avx2/", "edius/", "magix/", "rtfx/", "cyberlink/")
# Outside objects laid out as tables of function pointers by a C++ library
# (the Premiere support library's objects: a deleting destructor in the
# first place): a call through a pointer of such a table is outside too.
# The hosts' C suites (OpenFX, Premiere) are not listed: C raises no C++
# exception.
OUTSIDE_TABLES = ("pluginsupport/",)
CALLER_FOLDERS = ("spfgui", "canvas", "project", "launcher", "gui", "plugins")
# In the plug-ins, the objects typed by the platform's counted-object
# interface are the hosts' (its aggregating outer object, the objects it
# hands over and answers to queries), so its QueryInterface and Release
# called there are outside calls too.
HOST_OBJECT_CALLERS = "plugins/"
# The shared element type (interfaces/gui/gui_interface.h), whose
# operations the toolkit's groups call on their children: a child may be a
# GUI-object library widget's layout part. Told by its class, not by the
# declaration's file: in the source that defines an operation, the call
# names that definition.
ELEMENT_TYPE = "::intui_gui::IDC_GuiInterface"
GUARDS = ('"::seh_ns::TryOutside"', '"::seh_ns::CallOutside"', '"::intui_gui::ChildCall"')


def literal(path):
    """A path as a regular expression without backslashes (which the
    matcher's string would need escaped again)."""
    return "".join(f"[{c}]" if c in ".+*?^$()[]{}|" else c for c in path)


def query(interfaces_dir):
    declared = literal(interfaces_dir.rstrip("/")) + "/(" + "|".join(OUTSIDE_DECLARATIONS) + ")"
    guards = ",".join(GUARDS)
    guard_call = (
        "callExpr(callee(expr(ignoringParenImpCasts(anyOf("
        f"declRefExpr(to(functionDecl(hasAnyName({guards})))),"
        f"unresolvedLookupExpr(hasAnyDeclaration(namedDecl(hasUnderlyingDecl("
        f"functionTemplateDecl(hasAnyName({guards})))))))))))"
    )
    outside = (
        f'functionDecl(isExpansionInFileMatching("{declared}"), unless(hasName("AddRef")), '
        "anyOf(cxxMethodDecl(ofClass(cxxRecordDecl(hasMethod(isVirtual())))), "
        "allOf(unless(cxxMethodDecl()), unless(hasBody(stmt())))))"
    )
    # Up to the parent (the element's own group, a window) is not outside.
    upward = (
        "anyOf(cxxMemberCallExpr(callee(cxxMethodDecl(hasName(\"Parent\")))), "
        "memberExpr(member(hasName(\"parent_\"))), declRefExpr(to(varDecl(hasName(\"parent\")))))"
    )
    element = (
        f"cxxMemberCallExpr(callee(cxxMethodDecl(isVirtual(), ofClass(hasName(\"{ELEMENT_TYPE}\")))), "
        f"on(hasType(pointsTo(cxxRecordDecl(hasName(\"{ELEMENT_TYPE}\"))))), "
        f"unless(on(ignoringParenImpCasts({upward}))))"
    )
    tables = literal(interfaces_dir.rstrip("/")) + "/(" + "|".join(OUTSIDE_TABLES) + ")"
    table_call = f'callExpr(callee(expr(ignoringParenImpCasts(memberExpr(member(fieldDecl(isExpansionInFileMatching("{tables}"))))))))'
    host_object = (
        "cxxMemberCallExpr(callee(cxxMethodDecl(hasAnyName(\"QueryInterface\", \"Release\"), "
        "ofClass(hasName(\"::IUnknown\")))), "
        f'isExpansionInFileMatching("{literal(os.path.dirname(interfaces_dir.rstrip("/")) + "/" + HOST_OBJECT_CALLERS)}"))'
    )
    call = (
        f"callExpr(anyOf(callExpr(callee({outside})), {element}, {table_call}, {host_object}), "
        "unless(cxxMemberCallExpr(on(cxxThisExpr()))), "
        "unless(cxxMemberCallExpr(on(implicitCastExpr(has(cxxThisExpr()))))))"
    )
    inside_guard = f"hasAncestor(lambdaExpr(hasAncestor({guard_call})))"
    # A call in a template whose object's type is a template parameter is
    # resolved only in the template's instances, which the traversal as
    # spelled in the source skips: they are matched once more as they are
    # (implicit nodes included), and a site counts once.
    instance = "callExpr(isInTemplateInstantiation(), " + call[len("callExpr("):]
    return "\n".join([
        "set output diag",
        "set bind-root false",
        "set traversal IgnoreUnlessSpelledInSource",
        f"m {call[:-1]}, unless({inside_guard})).bind(\"unguarded\")",
        f"m {call[:-1]}, {inside_guard}).bind(\"guarded\")",
        "set traversal AsIs",
        f"m {instance[:-1]}, unless({inside_guard})).bind(\"unguarded\")",
        f"m {instance[:-1]}, {inside_guard}).bind(\"guarded\")",
        "",
    ])


def product_sources(build_dir, root):
    with open(os.path.join(build_dir, "compile_commands.json")) as f:
        entries = json.load(f)
    wanted = []
    for entry in entries:
        path = os.path.relpath(os.path.normpath(entry["file"]), root)
        parts = path.split(os.sep)
        # Tests, and what the tests share (test hosts, stand-ins'
        # clients), are not product code.
        if (parts[0] not in CALLER_FOLDERS or "tests" in parts or "testing" in parts or "test" in parts[-1]
                or not parts[-1].endswith(".cc")):
            continue
        if entry["file"] not in wanted:
            wanted.append(entry["file"])
    return sorted(wanted)


SITE = re.compile(r'^(.*?):(\d+):(\d+): note: "(unguarded|guarded)" binds here')


def run(clang_query, build_dir, query_file, source):
    done = subprocess.run([clang_query, "-p", build_dir, "-f", query_file, source],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    sites = set()
    for line in done.stdout.splitlines():
        m = SITE.match(line)
        if m:
            sites.add((os.path.normpath(m.group(1)), int(m.group(2)), int(m.group(3)), m.group(4)))
    # Every matcher answers with "N match(es)." for a source that parsed.
    answered = len(re.findall(r"^\d+ match(?:es)?\.$", done.stdout, re.M)) == 4
    failed = not answered or re.search(r"error:", done.stdout) is not None
    return source, sites, done.stdout if failed else ""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--clang-query", required=True)
    parser.add_argument("--jobs", type=int, default=max(1, min(4, (os.cpu_count() or 2) // 2)))
    parser.add_argument("sources", nargs="*", help="only these sources (default: every product source)")
    args = parser.parse_args()
    root = os.path.realpath(args.root)
    query_file = os.path.join(args.build, "outside_calls_query.txt")
    with open(query_file, "w") as f:
        f.write(query(os.path.join(root, "interfaces")))
    sources = [os.path.realpath(s) for s in args.sources] or product_sources(args.build, root)
    sites = set()
    broken = []
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for source, found, error in pool.map(lambda s: run(args.clang_query, args.build, query_file, s), sources):
            sites |= found
            if error:
                broken.append((source, error))
    for source, error in broken:
        print(f"{source}: clang-query could not parse it:\n{error}")
    def ours(path):
        return os.path.relpath(path, root).split(os.sep)[0] in CALLER_FOLDERS

    unguarded = sorted(s for s in sites if s[3] == "unguarded" and ours(s[0]))
    guarded = sorted(s for s in sites if s[3] == "guarded" and ours(s[0]))
    for path, line, column, _ in unguarded:
        with open(path, errors="replace") as f:
            text = f.read().splitlines()[line - 1].strip()
        print(f"{os.path.relpath(path, root)}:{line}:{column}: an outside call without the border's guard: {text}")
    print(f"{len(sources)} sources, {len(guarded)} guarded outside calls, {len(unguarded)} unguarded")
    # A query that finds nothing at all is broken, not clean.
    return 1 if unguarded or broken or not guarded else 0


if __name__ == "__main__":
    sys.exit(main())
