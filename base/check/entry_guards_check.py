#!/usr/bin/env python3
"""base_entry_guards: no C++ exception of ours reaches a crash report, and
none leaves a window procedure that the system calls.

Every entry of a DLL (an export, a host's callback, an operation a host
calls, the loader's attach and detach) runs its work inside the
structured-exception guard, whose filter is the crash reporter. Our C++
exceptions are structured exceptions too: one that reaches the filter is
taken for a fault, reported with a dump, and after nine reports the next
one ends the host. So every guard whose filter is the reporter catches
every C++ exception inside itself. Checked here, over the product's
sources (product_sources.py):

1. Every guard site: a call of seh_ns::Guarded, RunGuarded or
   RunGuardedWith, and every __try. It passes when
   - its text holds a catch of everything ("catch (...)"), or for __try an
     "__except (EXCEPTION_EXECUTE_HANDLER)", which takes C++ exceptions too;
   - its filter is not the reporter (MemoryReadFilter, a guard that reads
     doubtful memory) or ends the process at once (ReportAndEndProcess, the
     guard around a program's main, where there is no host to protect);
   - it is a frame: the guarded work only calls a callable handed in
     (`work()`), and every call of the function that holds the guard
     passes work with a catch of everything (found in the tree as well);
   - it stands in the guard's own definition (base/seh, base/crash).
2. Every function handed out to be called back: a window procedure handed
   to the system (lpfnWndProc, GWLP_WNDPROC, a subclass hook's Install, the
   toolkit's class registration) and a callback handed to a plug-in's
   support library (an address passed in a call of its entry table) runs
   its body in a frame. The frames are seh_ns::WindowProcedure, the
   plug-ins' entry frame GuardedEntryWith and seh_ns::PlainExport, and,
   found in the tree, every wrapper over one of them (a function taking
   `Work&& work` whose body calls a frame), or a catch of everything.
Prints every site that does not pass, with the number of sites looked at;
exits 1 when one does not pass or when no site was found at all.
"""
import argparse
import re
import sys

from product_sources import balanced, blank_literals, line_of, product_files, read_code

OWN_DEFINITIONS = ("base/seh/", "base/crash/", "base/include/base/seh.h")
GUARD_CALL = re.compile(r"(?<![\w>.:])(seh_ns::Guarded|(?:seh_ns::)?RunGuarded|(?:seh_ns::)?RunGuardedWith)\s*\(")
# Inside the guard's own namespace it is called without the prefix.
GUARD_CALL_INSIDE = re.compile(r"(?<![\w>.:])(Guarded|RunGuarded|RunGuardedWith)\s*\(")
TRY = re.compile(r"\b__try\s*\{")
CATCH_ALL = re.compile(r"catch\s*\(\s*\.\.\.\s*\)")
EXCEPT_ALL = re.compile(r"__except\s*\(\s*EXCEPTION_EXECUTE_HANDLER\s*\)")
OTHER_FILTERS = re.compile(r"\b(MemoryReadFilter|ReportAndEndProcess)\b")
FORWARDED_WORK = re.compile(r"^\(\s*\[[&=]?\]\s*(\([^)]*\))?\s*\{\s*(\w+\s*=\s*)?work\s*\(\s*\)\s*;\s*\}")
FUNCTION_HEAD = re.compile(r"^[A-Za-z][^;{}()\n]*?\b(\w+)\s*\(", re.M)

HANDED_PROCEDURE = [
    re.compile(r"lpfnWndProc\s*=\s*&?([\w:]+)\s*;"),
    re.compile(r"GWLP_WNDPROC\s*,\s*reinterpret_cast<LONG_PTR>\(\s*&?([\w:]+)\s*\)"),
    re.compile(r"\.Install\(\s*\w+\s*,\s*&?([\w:]+)\s*\)"),
    re.compile(r"RegisterToolkitClass\(\s*[^,]+,\s*&?([\w:]+)\s*,"),
]
# A call of the support library's entry table, and the addresses in it.
SUPPORT_CALL = re.compile(r"\.Call\(\s*&QlEntryTable::\w+")
ADDRESS = re.compile(r"&((?:\w+::)*)(\w+)")
BASE_FRAMES = {"WindowProcedure", "GuardedEntryWith", "PlainExport"}
WRAPPER_HEAD = re.compile(r"\b(\w+)\s*\(([^()]*\bWork\s*&&\s*work\b[^()]*)\)\s*(?:noexcept\s*)?\{")


def definitions(sources, name):
    """(relative, code, position, body) of every definition of `name`."""
    for relative, code in sources:
        for m in re.finditer(r"(?<![\w.>])(?:\w+::)*%s\s*\(" % re.escape(name), code):
            parameters = balanced(code, m.end() - 1)
            after = code[m.end() - 1 + len(parameters):]
            head = re.match(r"\s*(?:const\s*|noexcept\s*|override\s*)*\{", after)
            if head:
                yield relative, code, m.start(), balanced(code, m.end() - 1 + len(parameters) + head.end() - 1)


def frame_names(sources):
    """The frames and every wrapper over one, found in the tree."""
    frames = set(BASE_FRAMES)
    grown = True
    while grown:
        grown = False
        for _, code in sources:
            for m in WRAPPER_HEAD.finditer(code):
                if m.group(1) in frames:
                    continue
                body = balanced(code, m.end() - 1)
                if any(re.search(r"\b%s\s*\(" % f, body) for f in frames):
                    frames.add(m.group(1))
                    grown = True
    return frames


def enclosing_function(code, at):
    """The name of the function whose definition holds position `at`."""
    name = None
    for m in FUNCTION_HEAD.finditer(code, 0, at):
        if not m.group(0).startswith(("template", "namespace", "class", "struct", "using", "#")):
            name = m.group(1)
    return name


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    args = parser.parse_args()
    sources = [(relative, read_code(path)) for relative, path in product_files(args.root)]
    bad = []
    frames = []  # (relative, line, function holding a frame guard)
    guards = 0
    for relative, code in sources:
        if relative.startswith(OWN_DEFINITIONS):
            continue
        plain = blank_literals(code)
        calls = GUARD_CALL_INSIDE if re.search(r"\bnamespace seh_ns\b", plain) else GUARD_CALL
        for m in calls.finditer(plain):
            guards += 1
            call = balanced(code, m.end() - 1)
            if CATCH_ALL.search(call) or OTHER_FILTERS.search(call):
                continue
            if FORWARDED_WORK.search(call):
                frames.append((relative, line_of(code, m.start()), enclosing_function(code, m.start())))
                continue
            bad.append("%s:%d: a guard whose work lets a C++ exception reach the crash reporter"
                       % (relative, line_of(code, m.start())))
        for m in TRY.finditer(plain):
            guards += 1
            handler = code[m.end() - 1:]
            body = balanced(handler, 0)
            if not EXCEPT_ALL.match(handler[len(body):].lstrip()) and not CATCH_ALL.search(body):
                bad.append("%s:%d: a __try that lets a C++ exception reach its filter"
                           % (relative, line_of(code, m.start())))
    # A frame guard passes when every call of its function hands in work
    # that catches everything.
    for relative, line, function in frames:
        calls = 0
        for other, code in sources:
            plain = blank_literals(code)
            for m in re.finditer(r"(?<![\w>.:])%s\s*\(" % re.escape(function or "?"), plain):
                call = balanced(code, m.end() - 1)
                after = code[m.end() - 1 + len(call):].lstrip()
                if after.startswith("{") or enclosing_function(code, m.start()) == function:
                    continue  # its own definition
                calls += 1
                if not CATCH_ALL.search(call):
                    bad.append("%s:%d: work handed to the guard of %s (%s:%d) lets a C++ exception through"
                               % (other, line_of(code, m.start()), function, relative, line))
        if calls == 0:
            bad.append("%s:%d: a guard around handed-in work whose callers were not found" % (relative, line))
    frames_found = frame_names(sources)
    framed = re.compile(r"\b(%s)\s*(<[^<>()]*>)?\s*\(" % "|".join(sorted(frames_found)))
    handed = []  # (relative, line, name, what)
    for relative, code in sources:
        for pattern in HANDED_PROCEDURE:
            for m in pattern.finditer(code):
                handed.append((relative, line_of(code, m.start()), m.group(1).split("::")[-1], "window procedure"))
        for m in SUPPORT_CALL.finditer(code):
            for address in ADDRESS.finditer(balanced(code, m.end() - len(m.group(0)) + len(".Call"))):
                if address.group(1) != "QlEntryTable::":
                    handed.append((relative, line_of(code, m.start()), address.group(2), "callback"))
    procedures = 0
    for relative, line, name, what in handed:
        found = False
        for where, other, at, body in definitions(sources, name):
            parameters = re.match(r"(?:\w+::)*\w+\s*(\([^()]*\))", other[at:])
            if not parameters or not re.search(r"\bHWND\b" if what == "window procedure" else r"\bQl\w*\s*\*",
                                               parameters.group(1)):
                continue  # a namesake, or the address of data
            if not re.search(r"\w\s*\(", body[1:]):
                continue  # nothing in it can raise
            found = True
            procedures += 1
            if not framed.search(body) and not CATCH_ALL.search(body):
                bad.append("%s:%d: %s %s runs outside a frame" % (where, line_of(other, at), what, name))
        # A variable holding a procedure (a parameter, a kept previous one)
        # is no definition to find; functions are named in capitals.
        if not found and what == "window procedure" and re.match(r"^[A-Z]\w*$", name):
            bad.append("%s:%d: %s %s handed out but its definition was not found" % (relative, line, what, name))
    bad = list(dict.fromkeys(bad))
    for line in bad:
        print(line)
    print("%d guard sites (%d of them frames) and %d functions handed out to be called back looked at, %d that let an "
          "exception through" % (guards, len(frames), procedures, len(bad)))
    return 1 if bad or guards == 0 or procedures == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
