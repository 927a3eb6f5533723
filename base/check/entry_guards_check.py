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
   the work of its caller, `Work&& work`, whose body calls a frame), or a catch of everything.
3. Every operation of one of our objects that code we do not build calls
   through the object's table: every definition of a virtual function
   that an interface of an outside party declares (a class under
   interfaces/ whose party interfaces/parties.txt marks guard, tables or
   element), in a class of ours that derives from it, in a file built
   into the product's targets that meet outside code (the build's
   product-targets.txt, so the setup, whose objects only our own code
   calls, is left out by its target).
4. Every export: each name a module-definition file of the product
   exports, and every DllMain built into what the medium ships (the
   build's shipped-targets.txt).
An operation passes when its work is one call of a frame
(seh_ns::CalledOperation and the frames of 2 with their wrappers) or its
`return`, beside statements that call nothing (a check of the arguments,
the answer), or a try block with a catch of everything; or when its body
calls nothing at all, so that nothing in it can raise. An export passes
when its body holds a frame or a catch of everything, calls nothing, or
calls a function of ours that passes so (an export handing its work to
the library's export frame); a name defined in the export's own folder
is that definition, since modules share names.
Prints every site that does not pass, with the number of sites looked at;
exits 1 when one does not pass or when no site of a kind was found.
"""
import argparse
import os
import re
import sys

from product_sources import balanced, blank_literals, built_files, line_of, product_files, read_code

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
BASE_FRAMES = {"WindowProcedure", "GuardedEntryWith", "PlainExport", "CalledOperation"}
OUTSIDE_KINDS = ("guard", "tables", "element")
CLASS_HEAD = re.compile(r"\b(?:class|struct)\s+(?:\w+\s+)?(?!final\b)(\w+)\s*(?:final\s*)?(:(?!:)[^{;]*)?\{")
NOT_CALLS = {"if", "for", "while", "switch", "return", "sizeof", "alignof", "decltype", "catch", "noexcept"}
# A function that takes the work of its caller (by value or reference).
WORK_PARAMETER = r"\bWork\s*(?:&&|&|const\s*&)?\s*work\b"
WRAPPER_NAME = re.compile(r"\b(\w+)\s*\((?=[^;{}]*%s)" % WORK_PARAMETER)


DEFINITION_HEAD = re.compile(r"(?<![\w.>])((?:\w+::)*)(\w+)\s*\((?:[^()]|\([^()]*\))*\)\s*"
                             r"(?:const\s*|noexcept\s*|override\s*|final\s*)*\{")
_definition_index = {}


def definitions(sources, name):
    """(relative, code, position, body) of every definition of `name` (the
    sources are read once, into an index by name)."""
    index = _definition_index.get(id(sources))
    if index is None:
        index = _definition_index[id(sources)] = {}
        for relative, code in sources:
            for m in DEFINITION_HEAD.finditer(code):
                index.setdefault(m.group(2), []).append((relative, code, m.start(), m.end() - 1))
    for relative, code, at, brace in index.get(name, []):
        yield relative, code, at, balanced(code, brace)


def frame_names(sources, guards=()):
    """The frames, the functions whose guard is a frame (rule 1 checks their
    callers) and every wrapper over one, found in the tree."""
    frames = set(BASE_FRAMES) | {g for g in guards if g}
    wrappers = []
    for _, code in sources:
        for m in WRAPPER_NAME.finditer(code):
            parameters = balanced(code, m.end() - 1)
            if not re.search(WORK_PARAMETER, parameters):
                continue
            head = re.match(r"\s*(?:const\s*|noexcept\s*)*\{", code[m.end() - 1 + len(parameters):])
            if head:
                wrappers.append((m.group(1), balanced(code, m.end() - 1 + len(parameters) + head.end() - 1)))
    grown = True
    while grown:
        grown = False
        for name, body in wrappers:
            if name not in frames and any(re.search(r"\b%s\s*(<[^<>()]*>)?\s*\(" % f, body) for f in frames):
                frames.add(name)
                grown = True
    return frames


def enclosing_function(code, at):
    """The name of the function whose definition holds position `at`."""
    name = None
    for m in FUNCTION_HEAD.finditer(code, 0, at):
        if not m.group(0).startswith(("template", "namespace", "class", "struct", "using", "#")):
            name = m.group(1)
    return name


def calls_nothing(body):
    """True when a function body holds no call at all."""
    return not any(m.group(1) not in NOT_CALLS for m in re.finditer(r"\b(\w+)\s*\(", blank_literals(body[1:-1])))


LAMBDA_MADE = re.compile(r"(?:const\s+)?auto\s+\w+\s*=\s*\[[^\]]*\]")


def whole_in_frame(body, framed, forwards=None):
    """True when the body's work is one call of a frame (or its return),
    beside statements that call nothing, or a try block whose handlers
    catch everything. Lambdas made before the
    call (capturing, which raises nothing) are part of its work. With
    `forwards` (a name: passes), a body that only returns a call of one of
    ours whose own body passes, with arguments that call nothing, passes."""
    inner = blank_literals(body[1:-1]).strip()
    while True:
        made = LAMBDA_MADE.match(inner)
        if not made:
            break
        rest = inner[made.end():].lstrip()
        if rest.startswith("("):
            rest = rest[len(balanced(rest, 0)):].lstrip()
        rest = re.sub(r"^(?:mutable\s*)?(?:->\s*[\w:<>*&\s]+?)?(?=\{)", "", rest)
        if not rest.startswith("{"):
            break
        rest = rest[len(balanced(rest, 0)):].lstrip()
        if not rest.startswith(";"):
            break
        inner = rest[1:].lstrip()
    m = re.match(r"(?:return\s+)?(?:\w+::)*(\w+)\s*(<[^<>()]*>)?\s*\(", inner)
    if m and forwards is not None:
        call = balanced(inner, m.end() - 1)
        if inner[m.end() - 1 + len(call):].strip() == ";" and calls_nothing(call) and forwards(m.group(1)):
            return True
    # One call of a frame; what stands before and after it (a check of the
    # arguments, the answer) calls nothing.
    for m in re.finditer(r"(?<![\w.>])(?:\w+::)*(\w+)\s*(<[^<>()]*>)?\s*\(", inner):
        if not framed.match(inner[m.start(1):]):
            continue
        call = balanced(inner, m.end() - 1)
        after = inner[m.end() - 1 + len(call):].lstrip()
        if not after.startswith(";"):
            return False
        before = re.sub(r"\breturn\s*$", "", inner[:m.start()].rstrip())
        return calls_nothing("{" + before + "}") and calls_nothing("{" + after[1:] + "}")
    if inner.startswith("try") and inner[3:].lstrip().startswith("{"):
        block = balanced(inner, inner.index("{"))
        return bool(CATCH_ALL.match(inner[inner.index("{") + len(block):].lstrip()))
    return False


def outside_interfaces(root):
    """{class: (virtual names, base names)} of every class that a header of
    an outside party declares under interfaces/."""
    sys.path.insert(0, os.path.join(root, "interfaces", "check"))
    from outside_calls_check import classify, interface_headers, read_parties
    folder = os.path.join(root, "interfaces")
    entries, _ = read_parties(folder)
    classes = {}
    for header in interface_headers(folder):
        if classify(entries, header) not in OUTSIDE_KINDS:
            continue
        code = read_code(os.path.join(folder, header))
        for m in CLASS_HEAD.finditer(code):
            body = balanced(code, m.end() - 1)
            names, bases = classes.setdefault(m.group(1), (set(), set()))
            names.update(re.findall(r"\bvirtual\b[^;{}]*?~?\b(\w+)\s*\(", body))
            bases.update(re.findall(r"\w+", m.group(2) or ""))
    return classes


def operation_sites(sources, outside, built):
    """(relative, code, position, body, what) of every definition of an
    operation that outside code calls through one of our objects."""
    ours = {}  # class: [(relative, code, class head position, body, bases)]
    for relative, code in sources:
        if relative.startswith("interfaces/"):
            continue  # the parties' own classes (built on both sides: their defaults call only operations)
        for m in CLASS_HEAD.finditer(code):
            if m.group(2):
                # Every name in the base clause: an interface may come in as an argument
                # of a template that implements it (kcom::TComponent<T, IDC_...>).
                bases = set(re.findall(r"\w+", m.group(2)))
                ours.setdefault(m.group(1), []).append((relative, code, m.start(), balanced(code, m.end() - 1), bases))

    def operations(name, seen):
        found = set()
        if name in seen:
            return found
        seen.add(name)
        if name in outside:
            names, bases = outside[name]
            found |= names
            for base in bases:
                found |= operations(base, seen)
        for _, _, _, _, bases in ours.get(name, []):
            for base in bases:
                found |= operations(base, seen)
        return found

    qualifiers = re.compile(r"\s*(?:const\s*|noexcept\s*|override\s*|final\s*)*\{")

    def bodies(code, start, end, pattern):
        for m in re.compile(pattern).finditer(code, start, end):
            at = m.end() - 1
            parameters = balanced(code, at)
            head = qualifiers.match(code, at + len(parameters))
            if head:
                yield m.start(), balanced(code, head.end() - 1)

    for name, heads in ours.items():
        names = operations(name, set())
        # A member the class declares without `override` is a function of
        # its own that shares an operation's name, not that operation.
        for _, _, _, body, _ in heads:
            plain = re.sub(r"\{[^{}]*\}", ";", body[1:-1])
            for operation in list(names):
                declared = re.findall(r"(?<![\w.>:~])%s\s*\([^;{}]*" % re.escape(operation), plain)
                if declared and not any(re.search(r"\b(override|final)\b", d) for d in declared):
                    names.discard(operation)
        if not names:
            continue
        for relative, code, head, body, _ in heads:
            if relative not in built:
                continue
            inside = code.index(body, head)
            for operation in names:
                pattern = r"(?<![\w.>:~])%s\s*\(" % re.escape(operation)
                for at, found in bodies(code, inside + 1, inside + len(body) - 1, pattern):
                    yield relative, code, at, found, "%s::%s" % (name, operation)
        for operation in names:
            for relative, code, at, found in definitions(sources, operation):
                qualifier = code[at:code.index("(", at)].rstrip()[:-len(operation)]
                if relative in built and (qualifier == name + "::" or qualifier.endswith("::" + name + "::")):
                    yield relative, code, at, found, "%s::%s" % (name, operation)


def exported_names(root):
    """(relative .def path, exported function) of every module-definition
    file of the product (outside parties' files under interfaces/ and the
    stand-ins left out)."""
    for top in sorted(os.listdir(root)):
        if top.startswith(("build", ".")) or top in ("interfaces", "standins") or not os.path.isdir(
                os.path.join(root, top)):
            continue
        for folder, subfolders, names in os.walk(os.path.join(root, top)):
            subfolders[:] = sorted(d for d in subfolders if d not in ("tests", "testing", "check", "bench"))
            for name in sorted(names):
                if not name.endswith(".def"):
                    continue
                path = os.path.join(folder, name)
                relative = os.path.relpath(path, root).replace(os.sep, "/")
                for line in open(path, encoding="utf-8", errors="replace"):
                    words = line.split(";")[0].split()
                    if not words or words[0] in ("LIBRARY", "EXPORTS", "NAME") or "DATA" in words:
                        continue
                    words = " ".join(words).replace(" = ", "=").split()
                    yield relative, words[0].split("=")[-1].split("@")[0]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--build", required=True, help="the build folder (its product-targets.txt and compile database)")
    args = parser.parse_args()
    shipped_sources = product_files(args.root, args.build)
    if shipped_sources is None:
        print("the build does not say what it ships (shipped-targets.txt, its compile database and dependency log)")
        return 1
    sources = [(relative, read_code(path)) for relative, path in shipped_sources]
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
    frames_found = frame_names(sources, [function for _, _, function in frames])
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
    # Operations that outside code calls through our objects, and exports.
    built = built_files(args.root, args.build)
    if built is None:
        bad.append("%s: the build does not say which files the product's targets are built from" % args.build)
        built = set()
    operations = 0
    for relative, code, at, body, what in operation_sites(sources, outside_interfaces(args.root), built):
        operations += 1
        if not whole_in_frame(body, framed) and not calls_nothing(body):
            bad.append("%s:%d: operation %s, called through its table by outside code, runs outside a frame"
                       % (relative, line_of(code, at), what))
    reaching = {}

    def reaches_frame(body, where, own=None):
        """True when a body holds a frame or a catch of everything, calls
        nothing, or calls a function of ours that does (an export handing
        its work to the library's export frame). A name defined in the
        caller's own folder is that definition (modules share names)."""
        if framed.search(body) or CATCH_ALL.search(body) or calls_nothing(body):
            return True
        folder = os.path.dirname(where)
        for m in re.finditer(r"\b(\w+)\s*(?:<[^<>()]*>)?\s*\(", blank_literals(body[1:-1])):
            name = m.group(1)
            if name in NOT_CALLS:
                continue
            found = [(relative, found) for relative, _, at, found in definitions(sources, name)
                     if (relative, at) != own]
            near = [(relative, found) for relative, found in found if os.path.dirname(relative) == folder]
            key = (name, folder if near else None)
            if key not in reaching:
                reaching[key] = False  # a call back into itself proves nothing
                chosen = near or found
                reaching[key] = bool(chosen) and all(reaches_frame(found, relative) for relative, found in chosen)
            if reaching[key]:
                return True
        return False

    shipped = built_files(args.root, args.build, "shipped-targets.txt")
    if shipped is None:
        bad.append("%s: the build does not say which files the shipped targets are built from" % args.build)
        shipped = set()
    exports = 0
    for where, name in list(exported_names(args.root)) + [("", "DllMain")]:
        found = False
        for relative, code, at, body in definitions(sources, name):
            if "::" in code[at:at + len(name) + 64].split("(")[0] or (not where and relative not in shipped):
                continue  # a member of the same name, or a test's library
            found = True
            exports += 1
            if not reaches_frame(body, relative, (relative, at)):
                bad.append("%s:%d: export %s reaches no frame" % (relative, line_of(code, at), name))
        if not found and where:
            bad.append("%s: export %s: its definition was not found" % (where, name))
    bad = list(dict.fromkeys(bad))
    for line in bad:
        print(line)
    print("%d guard sites (%d of them frames), %d functions handed out to be called back, %d operations called from "
          "outside and %d exports looked at, %d that let an exception through"
          % (guards, len(frames), procedures, operations, exports, len(bad)))
    return 1 if bad or 0 in (guards, procedures, operations, exports) else 0


if __name__ == "__main__":
    sys.exit(main())
