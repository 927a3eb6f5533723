#!/usr/bin/env python3
"""The border with code we do not build, read by the other compiler.

Partners are built by Microsoft's C++ compiler; clang in that compiler's mode
(--target=x86_64-pc-windows-msvc) lays out and decorates like it. For every
header under interfaces/ this check
  - compiles, per class, a small translation unit in both modes and compares
    the record's size, alignment and field offsets (-fdump-record-layouts)
    and a polymorphic class's primary table slot for slot
    (-fdump-vtable-layouts), in which no name may stand twice, and how each
    virtual operation that takes or returns a class by value is called
    (which side's slot the result's address takes, how the class goes in);
  - compares every name given with MS_NAME("...") with the decoration clang
    gives the same declaration in that mode, and how each such function is
    called (class results and arguments), and every name an import
    library's .def lists with the names the headers declare;
and then reads the import and export tables of every shipped binary, in
which no name of our own compiler's C++ decoration (_Z...) may stand, the
export tables of the outside libraries' stand-ins, which hold what the .def
files list, and the include folders of every product target, among which no
stand-in's folder may be.

Usage: boundary_check.py --root DIR --clang CLANG --objdump OBJDUMP
                         --sysroot-include DIR --cxx-include DIR... --include DIR...
                         [--binary FILE...] [--standin DEF=DLL...]
                         [--product-includes FILE...] [--header NAME...]
"""
import argparse
import concurrent.futures
import os
import re
import subprocess
import sys

OURS = "x86_64-w64-mingw32"
THEIRS = "x86_64-pc-windows-msvc"

CLASS_RE = re.compile(r"^\s*(?:typedef\s+)?(?:class|struct)\s+(?P<name>\w+)(?:\s+final)?\s*(?::[^;{]*)?\{")
NAMESPACE_RE = re.compile(r'^\s*(?:namespace\s+([\w:]+)|extern\s+"C")\s*\{')
LABEL_RE = re.compile(r'MS_NAME\("([^"]+)"\)')


def boundary_headers(root):
    found = []
    for folder, folders, files in os.walk(os.path.join(root, "interfaces")):
        if folder == os.path.join(root, "interfaces"):
            folders[:] = [f for f in folders if f != "check"]  # the checks' own code
        for name in files:
            if name.endswith(".h"):
                found.append(os.path.relpath(os.path.join(folder, name), os.path.join(root, "interfaces")))
    return sorted(found)


def top_level_classes(path):
    """Qualified names of the classes a header defines at namespace level (not
    templates, not nested): the ones a partner's table can be read from."""
    names = []
    namespaces = []  # (name, brace depth at which it opened)
    depth = 0
    previous = ""
    for line in open(path, encoding="utf-8"):
        code = line.split("//")[0]
        match = NAMESPACE_RE.match(code)
        class_match = CLASS_RE.match(code)
        if match:
            namespaces.append((match.group(1), depth))
        elif class_match and depth == len(namespaces) and not previous.strip().startswith("template"):
            names.append("::".join([n for n, _ in namespaces if n] + [class_match.group("name")]))
        depth += code.count("{") - code.count("}")
        while namespaces and depth <= namespaces[-1][1]:
            namespaces.pop()
        if code.strip():
            previous = code
    return names


def compile_ir(args, target, source, extra, output="-"):
    """Exit code, standard output (the IR, or with output elsewhere the
    layout dumps) and errors of one translation unit in one mode."""
    command = [args.clang, "--target=" + target, "-std=c++17", "-fms-extensions", "-S", "-emit-llvm",
               "-o", output, "-x", "c++", "-", "-Wno-everything", "-DWIN32_LEAN_AND_MEAN", "-DNOMINMAX",
               "-D_WIN32_WINNT=0x0601", "-DWINVER=0x0601"]
    if target == THEIRS:
        # The mingw headers stand in for the platform's; the MS ABI comes
        # from the target alone.
        command += ["-fno-ms-compatibility"]
    for folder in args.cxx_include:
        command += ["-isystem", folder]
    command += ["-isystem", args.sysroot_include]
    for folder in args.include:
        command += ["-I", folder]
    command += extra
    done = subprocess.run(command, input=source, capture_output=True, text=True)
    return done.returncode, done.stdout, done.stderr


def parse_itanium_tables(dump):
    """Class name -> the entries of its primary table in our mode, in slot
    order (a secondary table begins at its next offset_to_top)."""
    tables = {}
    current = None
    for line in dump.splitlines():
        match = re.match(r"^Vtable for '([^']+)' \(\d+ entr", line)
        if match:
            name = match.group(1)
            current = None if name in tables else tables.setdefault(name, [])
            continue
        if line.startswith("VTable indices") or not line.strip():
            current = None
            continue
        if current is None or "|" not in line:
            continue
        entry = line.split("|", 1)[1].strip()
        if entry.endswith("RTTI"):
            continue
        if entry.startswith(("offset_to_top", "vbase_offset", "vcall_offset")):
            if current:
                current = None
            continue
        current.append(entry.replace(" [pure]", ""))
    return tables


def parse_records(dump):
    """Record name -> (size, alignment, field offsets) in bits, as
    -fdump-record-layouts-simple gives them."""
    records = {}
    name = None
    size = alignment = None
    for line in dump.splitlines():
        if line.startswith("*** Dumping"):
            name = None
        elif line.startswith("Type: ") and name is None:
            name = re.sub(r"^(struct|class|union) ", "", line[len("Type: "):].strip())
            size = alignment = None
        elif name and line.strip().startswith("Size:"):
            size = int(line.split(":")[1])
        elif name and line.strip().startswith("Alignment:"):
            alignment = int(line.split(":")[1])
        elif name and line.strip().startswith("FieldOffsets:"):
            offsets = line.split("[", 1)[1].split("]", 1)[0]
            records.setdefault(name, (size, alignment, offsets))
            name = None
    return records


def parse_ms_tables(dump):
    """Class name -> its primary table in MS mode: the first VFTable printed
    for the class (on its own or "... in 'Class'")."""
    tables = {}
    current = None
    for line in dump.splitlines():
        if line.startswith("VFTable for "):
            names = re.findall(r"'([^']+)'", line)
            name = names[-1]
            if name in tables:
                current = None
            else:
                current = tables[name] = []
            continue
        if line.startswith("VFTable indices") or not line.strip():
            current = None
            continue
        if current is None or "|" not in line:
            continue
        entry = line.split("|", 1)[1].strip()
        if entry.endswith("RTTI"):
            continue
        current.append(entry.replace(" [pure]", ""))
    return tables


def check_tables(args, header, classes, problems):
    if not classes:
        return 0, 0
    probe = ["#include <type_traits>", '#include "%s"' % header, "namespace boundary_probe {"]
    # Every record is laid out (its size asked); a polymorphic one also gets a
    # derived class whose constructor makes both compilers lay out its table.
    probe.append("template <class T, bool = std::is_polymorphic_v<T> && !std::is_final_v<T>>")
    probe.append("struct P { static constexpr unsigned long long kSize = sizeof(T); };")
    probe.append("template <class T> struct P<T, true> : T { P(); };")
    probe.append("template <class T> P<T, true>::P() {}")
    for name in classes:
        probe.append("template struct P<::%s>;" % name)
    probe.append("}")
    source = "\n".join(probe) + "\n"
    dumps = {}
    for target in (OURS, THEIRS):
        rc, dump, err = compile_ir(args, target, source,
                                   ["-Xclang", "-fdump-vtable-layouts", "-Xclang", "-fdump-record-layouts-simple"],
                                   os.devnull)
        if rc != 0:
            problems.append("%s does not compile for %s:\n%s" % (header, target, err[-3000:]))
            return 0, 0
        dumps[target] = dump
    ours = parse_itanium_tables(dumps[OURS])
    theirs = parse_ms_tables(dumps[THEIRS])
    our_records = parse_records(dumps[OURS])
    their_records = parse_records(dumps[THEIRS])
    records = 0
    for name in classes:
        records += name in our_records
        if our_records.get(name) != their_records.get(name):
            problems.append("%s: the layout of %s differs\n  ours:  %s\n  other: %s" %
                            (header, name, our_records.get(name), their_records.get(name)))
    compared = 0
    for name in classes:
        if name not in ours and name not in theirs:
            continue  # not polymorphic
        compared += 1
        a, b = ours.get(name), theirs.get(name)
        if a != b:
            problems.append("%s: the table of %s differs\n  ours:  %s\n  other: %s" % (header, name, a, b))
        # The two compilers order overloads differently: one name a slot.
        operations = [re.sub(r"^.*::", "", entry.split("(")[0]) for entry in b or []]
        overloaded = sorted(set(op for op in operations if operations.count(op) > 1))
        if overloaded:
            problems.append("%s: %s has overloaded virtual operations: %s" % (header, name, ", ".join(overloaded)))
    check_virtual_calls(args, header, theirs, problems)
    return records, compared


# Types that are no class: a by-value argument or result of one of these
# goes alike in both compilers' calls.
SCALARS = {"void", "bool", "char", "wchar_t", "short", "int", "long", "long long", "float", "double", "size_t",
           "int8_t", "int16_t", "int32_t", "int64_t", "uint8_t", "uint16_t", "uint32_t", "uint64_t", "intptr_t",
           "uintptr_t", "ptrdiff_t", "BOOL", "DWORD", "HRESULT", "LONG", "ULONG", "UINT", "WORD", "BYTE"}
ENTRY_RE = re.compile(r"^(?P<result>.+?)\s*(?P<operation>(?:\w+::)*\w+)\((?P<parameters>.*)\)(?P<const> const)?$")


def split_parameters(text):
    parts, depth, current = [], 0, ""
    for c in text:
        if c == "," and depth == 0:
            parts.append(current.strip())
            current = ""
            continue
        depth += c in "<(" and 1 or (c in ">)" and -1 or 0)
        current += c
    if current.strip():
        parts.append(current.strip())
    return parts


def by_value_class(type_text):
    text = re.sub(r"\b(const|volatile|struct|class|enum)\b", "", type_text).strip()
    text = re.sub(r"^unsigned\s*|^signed\s*", "", text) or "int"
    return "*" not in text and "&" not in text and text not in SCALARS


def check_virtual_calls(args, header, tables, problems):
    """Each virtual operation that takes or returns a class by value is
    called through a table in both modes; the calls must be lowered alike
    (a class result's address and the object's address in the same
    places, each argument going in the same way)."""
    operations = []
    for entries in tables.values():
        for entry in entries:
            match = ENTRY_RE.match(entry)
            if not match or "DeletingDestructor" in match.group("operation"):
                continue
            types = [match.group("result")] + split_parameters(match.group("parameters"))
            if any(by_value_class(t) for t in types) and match.group("operation") not in operations:
                operations.append(match.group("operation"))
    if not operations:
        return
    probe = ["#include <type_traits>", '#include "%s"' % header,
             "template <class C, class R, class... A> __attribute__((always_inline)) inline void",
             "boundary_member(R (C::*f)(A...)) {",
             "  (static_cast<C*>(nullptr)->*f)(static_cast<A&&>(*static_cast<std::remove_reference_t<A>*>(nullptr))...);",
             "}"]
    for index, operation in enumerate(operations):
        probe.append('extern "C" void boundary_virtual_%d() { boundary_member(&::%s); }' % (index, operation))
    source = "\n".join(probe) + "\n"
    lowered = {}
    for target in (OURS, THEIRS):
        rc, ir, err = compile_ir(args, target, source, ["-DBOUNDARY_CHECK_OWN_NAMES"] if target == THEIRS else [])
        if rc != 0:
            problems.append("%s: the virtual calls do not compile for %s:\n%s" % (header, target, err[-3000:]))
            return
        lowered[target] = ir
    for index, operation in enumerate(operations):
        a = indirect_call(lowered[OURS], "boundary_virtual_%d" % index)
        b = indirect_call(lowered[THEIRS], "boundary_virtual_%d" % index)
        if a is None or a != b:
            problems.append("%s: the virtual operation %s is called differently\n  ours:  %s\n  other: %s" %
                            (header, operation, a, b))


def indirect_call(ir, function):
    """The call through a table in `function`: its result and each
    argument's type with the attributes that say where it goes (sret,
    byval, inreg), names of types and values left out."""
    body = re.search(r'^define [^\n]*@%s\(\)[^\n]*\{\n(.*?)^\}' % re.escape(function), ir, re.M | re.S)
    if not body:
        return None
    call = re.search(r"(?:call|invoke) (?P<result>[^@(\n]+?) %[\w.]+\((?P<arguments>.*)\)", body.group(1))
    if not call:
        return None

    def plain(type_text):
        return re.sub(r'%"[^"]*"|%[\w.$]+', "T", type_text)

    shapes = []
    for argument in split_parameters(call.group("arguments")):
        words = [w for w in re.split(r"\s+", re.sub(r"\([^)]*\)", "", argument)) if w]
        marks = [w for w in words[1:] if w in ("sret", "byval", "inreg", "inalloca")]
        shapes.append(" ".join([plain(words[0])] + marks))
    result = [w for w in call.group("result").split() if w not in ("noundef", "zeroext", "signext", "nonnull")]
    return "%s (%s)" % (plain(" ".join(result)), ", ".join(shapes))


def declared_labels(path):
    """(qualified function name, label) of every MS_NAME in a header."""
    text = re.sub(r"//[^\n]*", "", open(path, encoding="utf-8").read())
    found = []
    for match in LABEL_RE.finditer(text):
        # The declaration runs back to the last ';', '{' or '}' before it.
        start = max(text.rfind(c, 0, match.start()) for c in ";{}") + 1
        function = re.search(r"(\w+)\s*\(", text[start:match.start()])
        namespaces = enclosing_namespaces(text[:match.start()])
        found.append(("::".join(namespaces + [function.group(1)]), match.group(1)))
    return found


def enclosing_namespaces(text):
    stack = []
    depth = 0
    for line in text.splitlines():
        code = line.split("//")[0]
        match = NAMESPACE_RE.match(code)
        if match:
            stack.append((match.group(1), depth))
        depth += code.count("{") - code.count("}")
        while stack and depth <= stack[-1][1]:
            stack.pop()
    return [n for n, _ in stack if n]


def check_names(args, header, labels, problems):
    if not labels:
        return
    # Each function is called (in code that never runs), so that both
    # compilers lower its whole signature: how class values come back and
    # go in.
    probe = ["#include <type_traits>", '#include "%s"' % header,
             "template <class R, class... A> void boundary_call(R (*f)(A...)) {",
             "  f(static_cast<A&&>(*static_cast<std::remove_reference_t<A>*>(nullptr))...);", "}",
             'extern "C" void boundary_probe() {']
    for function, _ in labels:
        probe.append("  boundary_call(&::%s);" % function)
    probe.append("}")
    source = "\n".join(probe) + "\n"
    rc, their_ir, err = compile_ir(args, THEIRS, source, ["-DBOUNDARY_CHECK_OWN_NAMES"])
    if rc != 0:
        problems.append("%s does not compile for %s without its names:\n%s" % (header, THEIRS, err[-3000:]))
        return
    theirs = set(n.replace("__imp_", "", 1) for n in re.findall(r'@"((?:__imp_)?\?[^"]+)"', their_ir))
    rc, our_ir, err = compile_ir(args, OURS, source, [])
    if rc != 0:
        problems.append("%s does not compile for %s:\n%s" % (header, OURS, err[-3000:]))
        return
    ours = set(n.replace("__imp_", "", 1) for n in re.findall(r'@"\\01((?:__imp_)?[^"]+)"', our_ir))
    ours |= set(n.replace("__imp_", "", 1) for n in re.findall(r'@"((?:__imp_)?\?[^"]+)"', our_ir))
    for function, label in labels:
        a, b = lowered_signature(our_ir, label), lowered_signature(their_ir, label)
        if a != b:
            problems.append("%s: %s is called differently\n  ours:  %s\n  other: %s" % (header, function, a, b))
        parts = function.split("::")
        prefix = "?%s@%s@@" % (parts[-1], "@".join(reversed(parts[:-1]))) if len(parts) > 1 else "?%s@@" % parts[0]
        given = sorted(n for n in theirs if n.startswith(prefix))
        if given != [label]:
            problems.append("%s: %s is named %s, the other compiler names it %s" % (header, function, label, given))
        if label not in ours:
            problems.append("%s: our build does not call %s by %s" % (header, function, label))


def lowered_signature(ir, symbol):
    """The declaration of `symbol` in the IR with its types' names left out:
    where a result comes back (sret) and how each argument goes in."""
    match = re.search(r'^declare (.*)@"(?:\\01)?%s"\((.*)\)' % re.escape(symbol), ir, re.M)
    if not match:
        return None
    text = re.sub(r'%"[^"]*"|%[\w.$]+', "%T", match.group(1) + "(" + match.group(2) + ")")
    return re.sub(r"\s*#\d+", "", text.replace("dllimport ", ""))


def def_exports(path):
    """The names a module-definition file exports."""
    names = set()
    exports = False
    for line in open(path, encoding="utf-8"):
        line = line.split(";")[0].strip()
        if line.upper() == "EXPORTS":
            exports = True
        elif line and exports:
            names.add(line.split()[0])
    return names


def check_def_files(args, declared, problems):
    """An import library lists the real library's exports only: names the
    headers give (C names as declared, C++ names by their decoration). And a
    folder with a .def file lists every function its headers declare, so
    the product links each by the name its declaration gives."""
    everything = set().union(*declared.values()) if declared else set()
    for folder, folders, files in os.walk(os.path.join(args.root, "interfaces")):
        if folder == os.path.join(args.root, "interfaces"):
            folders[:] = [f for f in folders if f != "check"]  # the checks' own import lists
        listed = set()
        for name in sorted(files):
            if not name.endswith(".def"):
                continue
            path = os.path.join(folder, name)
            for symbol in sorted(def_exports(path)):
                listed.add(symbol)
                if symbol not in everything:
                    problems.append("%s lists %s, which no header under interfaces/ declares" %
                                    (os.path.relpath(path, args.root), symbol))
        if listed:
            for symbol in sorted(declared.get(os.path.realpath(folder), set()) - listed):
                problems.append("%s declares %s, which no .def file there lists" %
                                (os.path.relpath(folder, args.root), symbol))


def c_names(path):
    """Functions a header declares with C linkage (extern "C" or a library's
    _API macro without MS_NAME)."""
    text = re.sub(r"//[^\n]*|/\*.*?\*/", "", open(path, encoding="utf-8").read(), flags=re.S)
    text = "\n".join(line for line in text.split("\n") if not line.lstrip().startswith("#"))
    names = set()
    for match in re.finditer(r'(?:extern "C"|\b[A-Z]+_API)\s+[^;{}]*?\b(\w+)\s*\([^;{}]*?\)\s*(MS_NAME)?', text):
        if not match.group(2):
            names.add(match.group(1))
    return names


def check_binaries(args, problems):
    for binary in args.binary:
        dump = subprocess.run([args.objdump, "-p", binary], capture_output=True, text=True).stdout
        own = sorted(set(re.findall(r"\b(_Z\w+)", dump)))
        if own:
            problems.append("%s imports or exports names of our compiler's C++ decoration:\n  %s" %
                            (os.path.basename(binary), "\n  ".join(own)))


def exported_names(args, binary):
    dump = subprocess.run([args.objdump, "-p", binary], capture_output=True, text=True).stdout
    table = dump.split("[Ordinal/Name Pointer] Table", 1)
    if len(table) < 2:
        return set()
    names = set()
    for line in table[1].splitlines()[1:]:
        match = re.match(r"\s*\[\s*\d+\]\s+(\S+)", line)
        if not match:
            break
        names.add(match.group(1))
    return names


def check_standins(args, problems):
    """A stand-in exports every name its library's .def file lists, as the
    real library does. Every .def file under interfaces/ names a stand-in
    (outside_library() in interfaces/CMakeLists.txt): one without is told."""
    paired = set()
    for pair in args.standin:
        def_file, binary = pair.split("=", 1)
        paired.add(os.path.normpath(def_file))
        exported = exported_names(args, binary)
        for symbol in sorted(def_exports(os.path.join(args.root, "interfaces", def_file)) - exported):
            problems.append("the stand-in %s does not export %s" % (os.path.basename(binary), symbol))
    here = os.path.join(args.root, "interfaces")
    for folder, folders, files in os.walk(here):
        if folder == here:
            folders[:] = [f for f in folders if f != "check"]  # the checks' own import lists
        for name in sorted(files):
            def_file = os.path.normpath(os.path.relpath(os.path.join(folder, name), here))
            if name.endswith(".def") and def_file not in paired:
                problems.append("interfaces/%s names no stand-in that the check could prove it against" % def_file)


def check_product_includes(args, problems):
    """The product reaches the outside through interfaces/ alone."""
    standins = os.path.join(os.path.realpath(args.root), "standins") + os.sep
    for listing in args.product_includes:
        target = os.path.basename(listing)[:-len(".txt")]
        for folder in open(listing, encoding="utf-8").read().split():
            if (os.path.realpath(folder) + os.sep).startswith(standins):
                problems.append("the product target %s includes from %s" % (target, folder))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--clang", default="clang++")
    parser.add_argument("--objdump", default="x86_64-w64-mingw32-objdump")
    parser.add_argument("--sysroot-include", default="/usr/x86_64-w64-mingw32/include")
    parser.add_argument("--cxx-include", action="append", default=[])
    parser.add_argument("--include", action="append", default=[])
    parser.add_argument("--binary", action="append", default=[])
    parser.add_argument("--product-includes", action="append", default=[],
                        help="a file with a product target's include folders, one a line")
    parser.add_argument("--standin", action="append", default=[],
                        help="DEF=DLL: a .def file under interfaces/ and the stand-in of its library")
    parser.add_argument("--header", action="append", default=[], help="only these headers")
    parser.add_argument("--jobs", type=int, default=max(1, min(4, (os.cpu_count() or 2) // 2)))
    args = parser.parse_args()
    args.include = [os.path.join(args.root, "interfaces")] + args.include

    problems = []
    records = 0
    classes = 0
    names = 0
    declared = {}

    def one_header(header):
        # The headers are compiled side by side (most of the check's time is
        # the compiler's); their problems are told in the headers' order.
        found = []
        path = os.path.join(args.root, "interfaces", header)
        laid_out, tables = check_tables(args, header, top_level_classes(path), found)
        labels = declared_labels(path)
        check_names(args, header, labels, found)
        return path, laid_out, tables, labels, found

    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for path, laid_out, tables, labels, found in pool.map(one_header, args.header or boundary_headers(args.root)):
            records += laid_out
            classes += tables
            names += len(labels)
            problems += found
            folder = os.path.realpath(os.path.dirname(path))
            declared.setdefault(folder, set()).update(set(label for _, label in labels) | c_names(path))
    check_def_files(args, declared, problems)
    check_binaries(args, problems)
    check_standins(args, problems)
    check_product_includes(args, problems)
    for problem in problems:
        print(problem)
    print("%d records, %d tables, %d decorated names, %d binaries checked; %d problems" %
          (records, classes, names, len(args.binary), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
