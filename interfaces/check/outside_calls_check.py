#!/usr/bin/env python3
"""interfaces_outside_calls: every call into code built by the other compiler
stands inside the border's guard.

Both sides come from the tree:
- the callers are every product source of the compile database (any folder,
  .cc and .cpp), and the headers of the tree they include; a source is
  product by the target it belongs to: what the installation medium carries
  and what is linked into it, stand-ins of outside code aside (the build
  writes them to product-targets.txt, cmake/product_targets.cmake), so test
  programs and what only they link are left out whatever their files are
  named;
- the outside parties are what interfaces/parties.txt says of each header
  under interfaces/; a header that no entry covers fails the check.

An outside call is a call whose callee is declared by a "guard" party (an
exported function of theirs, or an operation of one of their interfaces: a
virtual one, or an inline member that forwards to one), in any shape: by
name, through a pointer to one of their member functions ((p->*f)(), and
std::invoke, std::mem_fn or std::bind, which need the pointer: taking the
address of an outside function is reported where it is taken), through a
pointer of a "tables" party's object table (p->table->f(p),
(*p->table->f)(p), and an entry copied out of the table), on the shared
element type of an "element" party (not up to the element's parent:
Parent(), `parent_`, a `parent` variable), and in the plug-ins (plugins/)
QueryInterface or Release on the platform's counted-object type (IUnknown),
whose objects there are the host's. The object may be ours at run time; the
static type cannot tell, so every such call is taken as outside.

A call is guarded when the lambda it stands in is itself the argument of
seh_ns::TryOutside or seh_ns::CallOutside (or intui_gui::ChildCall, which
passes it on to TryOutside), or of a holder's end route (the holders of
base/comref.h and base/objectholder.h, which the guard's module routes
through the guard): a lambda made inside such a lambda and run later is not
guarded. A guarded lambda holds the one outside call and nothing of ours to
make or end (base/outside_call.h): a temporary or variable with a
destructor, new, delete or a destructor's call in it fails the check.

Not counted as outside calls: a call on the object itself (`this`); AddRef,
which allocates nothing and cannot fail; the calls and inline helpers under
interfaces/ (their callers are counted).

A call in a template on an object whose type is a template parameter is
known only in the template's instances: those are looked at as well.

Fail-safe: every "guard" and "tables" party must show a guarded call, and
so must every top-level folder of the tree whose product sources include a
header of such a party; a count that drops to zero means that the query no
longer sees the calls (or that the table is out of date).

Prints every finding as file:line:column and the guarded counts; exits 1 on
any finding.
"""
import argparse
import collections
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys

KINDS = ("guard", "element", "tables", "c", "ours")
# Kinds whose calls need the guard, and so a guarded call somewhere.
GUARDED_KINDS = ("guard", "tables")
GUARDS = ('"::seh_ns::TryOutside"', '"::seh_ns::CallOutside"', '"::intui_gui::ChildCall"')
# The holders' end routes (set by the guard's module to go through it).
ROUTES = ('"::comref_border::g_release_route"', '"::objectholder_border::g_dispose_route"')
# In the plug-ins, the objects typed by the platform's counted-object
# interface are the hosts' (its aggregating outer object, the objects it
# hands over and answers to queries).
HOST_OBJECT_CALLERS = "plugins"
TABLE_NAME = "parties.txt"


def literal(path):
    """A path as a regular expression without backslashes (which the
    matcher's string would need escaped again)."""
    return "".join(f"[{c}]" if c in ".+*?^$()[]{}|" else c for c in path)


def read_parties(interfaces_dir):
    """{entry: kind} from the table, and the problems found in it."""
    entries, problems = {}, []
    path = os.path.join(interfaces_dir, TABLE_NAME)
    try:
        lines = open(path, encoding="utf-8").read().splitlines()
    except OSError:
        return {}, [f"{path}: missing: no header under interfaces/ is classified"]
    for number, line in enumerate(lines, 1):
        line = line.split("#")[0].split()
        if not line:
            continue
        if len(line) != 2 or line[1] not in KINDS:
            problems.append(f"{path}:{number}: an entry is a folder or header and one of {', '.join(KINDS)}")
            continue
        entries[line[0]] = line[1]
    return entries, problems


def classify(entries, relative):
    """The kind of a header (path under interfaces/), or None."""
    best = None
    for entry, kind in entries.items():
        if (relative == entry or (entry.endswith("/") and relative.startswith(entry))) and (
                best is None or len(entry) > len(best[0])):
            best = (entry, kind)
    return best[1] if best else None


def interface_headers(interfaces_dir):
    found = []
    for folder, folders, files in os.walk(interfaces_dir):
        if folder == interfaces_dir:
            folders[:] = [f for f in folders if f != "check"]  # the checks' own code
        for name in files:
            if name.endswith(".h"):
                found.append(os.path.relpath(os.path.join(folder, name), interfaces_dir).replace(os.sep, "/"))
    return sorted(found)


def files_of(interfaces_dir, headers, entries, kinds):
    """A path pattern for the headers of the given kinds (one alternative per
    header, so that a file entry and its folder's entry never mix)."""
    chosen = [h for h in headers if classify(entries, h) in kinds]
    if not chosen:
        return literal(interfaces_dir) + "/[$]none"
    return literal(interfaces_dir) + "/(" + "|".join(literal(h) for h in chosen) + ")$"


def query(interfaces_dir, callers_root, headers, entries):
    guarded_files = files_of(interfaces_dir, headers, entries, ("guard",))
    element_files = files_of(interfaces_dir, headers, entries, ("element",))
    table_files = files_of(interfaces_dir, headers, entries, ("tables",))
    guards = ",".join(GUARDS)
    guard_call = (
        "callExpr(callee(expr(ignoringParenImpCasts(anyOf("
        f"declRefExpr(to(functionDecl(hasAnyName({guards})))),"
        f"declRefExpr(to(varDecl(hasAnyName({','.join(ROUTES)})))),"
        f"unresolvedLookupExpr(hasAnyDeclaration(namedDecl(hasUnderlyingDecl("
        f"functionTemplateDecl(hasAnyName({guards})))))))))))"
    )
    # The guard's own argument: the lambda, under the implicit nodes that
    # pass it (a temporary, a conversion to a function pointer).
    wrapped = guard_call
    for _ in range(5):
        wrapped = (f"expr(anyOf({guard_call}, expr(anyOf(materializeTemporaryExpr(), implicitCastExpr(), "
                   f"cxxBindTemporaryExpr(), memberExpr(), cxxMemberCallExpr(), cxxConstructExpr()), "
                   f"hasParent({wrapped}))))")
    guard_lambda = f"lambdaExpr(hasParent({wrapped}))"
    # Inside a guard's lambda, and inside no other lambda made within it.
    inside_guard = (f"allOf(hasAncestor({guard_lambda}), "
                    f"unless(hasAncestor(lambdaExpr(unless({guard_lambda}), hasAncestor({guard_lambda})))))")
    outside_function = (
        f'functionDecl(isExpansionInFileMatching("{guarded_files}"), unless(hasName("AddRef")), '
        "anyOf(cxxMethodDecl(ofClass(cxxRecordDecl(hasMethod(isVirtual())))), "
        "allOf(unless(cxxMethodDecl()), unless(hasBody(stmt())))))"
    )
    outside_record = f'cxxRecordDecl(isExpansionInFileMatching("{guarded_files}"), hasMethod(isVirtual()))'
    # Up to the parent (the element's own group, a window) is not outside.
    upward = (
        "anyOf(cxxMemberCallExpr(callee(cxxMethodDecl(hasName(\"Parent\")))), "
        "memberExpr(member(hasName(\"parent_\"))), declRefExpr(to(varDecl(hasName(\"parent\")))))"
    )
    element_class = f'cxxRecordDecl(isExpansionInFileMatching("{element_files}"), hasMethod(isVirtual()))'
    element = (
        f"cxxMemberCallExpr(callee(cxxMethodDecl(isVirtual(), ofClass({element_class})).bind(\"party\")), "
        f"on(hasType(pointsTo({element_class}))), "
        f"unless(on(ignoringParenImpCasts({upward}))))"
    )
    table_entry = (f'memberExpr(member(fieldDecl(isExpansionInFileMatching("{table_files}"), '
                   'hasType(hasCanonicalType(pointerType(pointee(functionType()))))).bind("party")))')
    table_call = ("callExpr(callee(expr(ignoringParenImpCasts(anyOf("
                  f"{table_entry}, unaryOperator(hasOperatorName(\"*\"), "
                  f"hasUnaryOperand(ignoringParenImpCasts({table_entry}))))))))")
    member_pointer_call = (
        "callExpr(callee(expr(ignoringParenImpCasts(binaryOperator(hasAnyOperatorName(\"->*\", \".*\"), "
        f"hasLHS(expr(anyOf(hasType(pointsTo({outside_record}.bind(\"party\"))), "
        f"hasType({outside_record}.bind(\"party\"))))))))))"
    )
    host_object = (
        "cxxMemberCallExpr(callee(cxxMethodDecl(hasAnyName(\"QueryInterface\", \"Release\"), "
        "ofClass(hasName(\"::IUnknown\")))), "
        f'isExpansionInFileMatching("{literal(callers_root)}/{HOST_OBJECT_CALLERS}/"))'
    )
    call = (
        f"callExpr(anyOf(callExpr(callee({outside_function[:-1]}).bind(\"party\"))), {element}, {table_call}, "
        f"{member_pointer_call}, {host_object}), "
        "unless(cxxMemberCallExpr(on(cxxThisExpr()))), "
        "unless(cxxMemberCallExpr(on(implicitCastExpr(has(cxxThisExpr()))))))"
    )
    # An outside function or table entry taken as a value: the start of a
    # call made elsewhere (a member pointer, std::invoke, a copied entry).
    named = f"declRefExpr(to({outside_function[:-1]}).bind(\"party\")))"
    entry_or_named = f"ignoringParenImpCasts(anyOf({named}, {table_entry}))"
    value = (
        "stmt(anyOf("
        f"unaryOperator(hasOperatorName(\"&\"), hasUnaryOperand(ignoringParenImpCasts({named}))), "
        f"declStmt(has(varDecl(hasInitializer({entry_or_named})))), "
        f"binaryOperator(isAssignmentOperator(), hasRHS({entry_or_named})), "
        f"callExpr(hasAnyArgument({entry_or_named}))))"
    )
    # What a guarded lambda must not hold: objects of ours made or ended
    # (their destructors would be passed over by an outside exception).
    with_destructor = ("hasType(hasCanonicalType(hasDeclaration(cxxRecordDecl(anyOf("
                       "hasMethod(cxxDestructorDecl(isUserProvided())), "
                       "has(fieldDecl(hasType(hasCanonicalType(hasDeclaration(cxxRecordDecl("
                       "hasMethod(cxxDestructorDecl(isUserProvided())))))))))))))")
    # (The outside call's own answer, returned as it is, is the caller's.)
    made = (
        "stmt(anyOf(cxxBindTemporaryExpr(unless(hasParent(returnStmt())), "
        "unless(hasParent(exprWithCleanups(hasParent(returnStmt()))))), cxxNewExpr(), cxxDeleteExpr(), "
        "cxxMemberCallExpr(callee(cxxDestructorDecl())), "
        f"declStmt(has(varDecl({with_destructor})))), "
        f"{inside_guard})"
    )

    def kinds(instance):
        where = "isInTemplateInstantiation(), " if instance else ""
        return (f"stmt({where}eachOf("
                f"{call[:-1]}, {inside_guard}).bind(\"guarded\"), "
                f"{call[:-1]}, unless({inside_guard})).bind(\"unguarded\"), "
                f"{value[:-1]}, {inside_guard}).bind(\"guarded\"), "
                f"{value[:-1]}, unless({inside_guard})).bind(\"taken\")))")

    # A call in a template whose object's type is a template parameter is
    # resolved only in the template's instances, which the traversal as
    # spelled in the source skips: they are matched once more as they are
    # (implicit nodes included, which also show the temporaries a guarded
    # lambda makes), and a site counts once.
    return "\n".join([
        "set output diag",
        "set bind-root false",
        "set traversal IgnoreUnlessSpelledInSource",
        f"m {kinds(False)}",
        "set traversal AsIs",
        f"m stmt(eachOf({kinds(True)}, {made}.bind(\"made\")))",
        "",
    ])


def target_of(entry):
    """The CMake target whose object an entry of the compile database makes."""
    match = re.search(r"CMakeFiles/([^/]+)\.dir/", entry.get("output") or entry.get("command", ""))
    return match.group(1) if match else None


def object_of(entry):
    if entry.get("output"):
        return entry["output"]
    arguments = entry.get("arguments") or shlex.split(entry["command"])
    return arguments[arguments.index("-o") + 1] if "-o" in arguments else None


def header_deps(build_dir):
    """{object path: [headers]} from the build's dependency log (Ninja), for
    the objects whose log is up to date; empty without one."""
    try:
        done = subprocess.run(["ninja", "-C", build_dir, "-t", "deps"], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True)
    except OSError:
        return {}
    deps, current = {}, None
    for line in done.stdout.splitlines():
        if line and not line[0].isspace():
            match = re.match(r"^(.*): #deps \d+, deps mtime \d+ \((\w+)\)", line)
            current = None
            if match and match.group(2) == "VALID":
                current = deps.setdefault(os.path.normpath(os.path.join(build_dir, match.group(1))), [])
        elif current is not None and line.strip():
            current.append(os.path.normpath(line.strip()))
    return deps


def preprocessor_deps(entry):
    """The headers a source includes, by the compiler's own listing (for a
    source whose build has not logged them)."""
    arguments = list(entry.get("arguments") or shlex.split(entry["command"]))
    if "-o" in arguments:
        del arguments[arguments.index("-o"):arguments.index("-o") + 2]
    arguments = [a for a in arguments if a != "-c"] + ["-M"]
    done = subprocess.run(arguments, cwd=entry.get("directory"), stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True)
    if done.returncode != 0:
        return None
    return [os.path.normpath(w) for w in done.stdout.replace("\\\n", " ").split()[1:]]


def product_sources(build_dir, root, product, interfaces_dir, jobs):
    """The product's sources, and for each the headers under interfaces/ it
    includes (None where neither the build's log nor the compiler tells)."""
    with open(os.path.join(build_dir, "compile_commands.json")) as f:
        entries = json.load(f)
    deps = header_deps(build_dir)
    build = os.path.realpath(build_dir) + os.sep
    chosen = []
    for entry in entries:
        path = os.path.realpath(os.path.join(entry.get("directory", ""), entry["file"]))
        if not path.startswith(root + os.sep) or path.startswith(build) or not path.endswith((".cc", ".cpp")):
            continue
        target = target_of(entry)
        if target not in product:
            continue
        obj = object_of(entry)
        chosen.append((path, entry, deps.get(os.path.normpath(os.path.join(entry.get("directory", ""), obj)))
                       if obj else None))
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        listed = list(pool.map(lambda c: c[2] if c[2] is not None else preprocessor_deps(c[1]), chosen))
    wanted = {}
    for (path, _, _), included in zip(chosen, listed):
        if included is not None:
            included = [h for h in included if os.path.realpath(h).startswith(interfaces_dir + os.sep)]
        # A source built into two targets counts once, with what either
        # build includes.
        if path in wanted and (wanted[path] is None or included is None):
            wanted[path] = None
        else:
            wanted[path] = sorted(set(wanted.get(path) or []) | set(included or [])) if included is not None else None
    return wanted


def run(clang_query, build_dir, query_file, source):
    done = subprocess.run([clang_query, "-p", build_dir, "-f", query_file, source],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    found = []
    # One block a match: the site under its kind, and for a call the party's
    # declaration it reached.
    for block in re.split(r"^Match #\d+:$", done.stdout, flags=re.M)[1:]:
        notes = dict((name, (os.path.normpath(path), int(line), int(column)))
                     for path, line, column, name in
                     re.findall(r'^(.*?):(\d+):(\d+): note: "(\w+)" binds here', block, re.M))
        for kind in ("guarded", "unguarded", "taken", "made"):
            if kind in notes:
                found.append((kind, notes[kind], notes.get("party", (None, 0, 0))[0]))
    # Every matcher answers with "N match(es)." for a source that parsed.
    answered = len(re.findall(r"^\d+ match(?:es)?\.$", done.stdout, re.M)) == 2
    failed = not answered or re.search(r"error:", done.stdout) is not None
    return source, found, done.stdout if failed else ""


MESSAGES = {
    "unguarded": "an outside call without the border's guard",
    "taken": "an outside function or table entry taken for a call elsewhere, without the border's guard",
    "made": "the border's guard holds an object of ours made or ended beside the outside call",
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--clang-query", required=True)
    parser.add_argument("--product-targets", help="the product's targets, one a line (default: the build's list)")
    parser.add_argument("--jobs", type=int, default=max(1, min(4, (os.cpu_count() or 2) // 2)))
    parser.add_argument("sources", nargs="*", help="only these of the product's sources (default: all)")
    args = parser.parse_args()
    root = os.path.realpath(args.root)
    interfaces_dir = os.path.join(root, "interfaces")
    problems = []

    entries, table_problems = read_parties(interfaces_dir)
    problems += table_problems
    headers = interface_headers(interfaces_dir)
    for header in headers:
        if classify(entries, header) is None:
            problems.append(f"interfaces/{header}: no entry of interfaces/{TABLE_NAME} says whose it is")

    product_file = args.product_targets or os.path.join(args.build, "product-targets.txt")
    try:
        product = set(line.split()[0] for line in open(product_file) if line.split())
    except OSError:
        product = set()
    if not product:
        print(f"{product_file}: missing or empty: the product's sources cannot be told from the tests'")
        return 1

    query_file = os.path.join(args.build, "outside_calls_query.txt")
    with open(query_file, "w") as f:
        f.write(query(interfaces_dir, root, headers, entries))
    wanted = product_sources(args.build, root, product, interfaces_dir, args.jobs)

    def party_of(path):
        relative = os.path.relpath(os.path.realpath(path), interfaces_dir).replace(os.sep, "/")
        return classify(entries, relative), relative.split("/")[0]

    def guarded_party_header(path):
        return party_of(path)[0] in GUARDED_KINDS

    # A source that includes no header under interfaces/ names nothing
    # outside (and a plug-in's source is read whatever it includes, for the
    # hosts' counted objects).
    sources = sorted(s for s, included in wanted.items()
                     if included is None or included
                     or os.path.relpath(s, root).split(os.sep)[0] == HOST_OBJECT_CALLERS)
    if args.sources:
        # Only these: the fail-safe counts over the whole tree do not apply.
        only = set(os.path.realpath(s) for s in args.sources)
        sources = [s for s in sources if s in only]
        wanted = {s: [] for s in sources}
    sites = {}
    broken = []
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for source, found, error in pool.map(lambda s: run(args.clang_query, args.build, query_file, s), sources):
            for kind, site, party in found:
                # A site counts once, under its worst kind.
                if kind != "guarded" or site not in sites:
                    sites[site] = (kind, party)
            if error:
                broken.append((source, error))
    for source, error in broken:
        problems.append(f"{source}: clang-query could not parse it:\n{error}")

    def ours(path):
        # Callers are the tree's files outside interfaces/ (whose inline
        # helpers are counted at their callers) and outside the build.
        real = os.path.realpath(path)
        return (real.startswith(root + os.sep) and not real.startswith(interfaces_dir + os.sep)
                and not real.startswith(os.path.realpath(args.build) + os.sep))

    findings = sorted((site, kind) for site, (kind, _) in sites.items() if kind != "guarded" and ours(site[0]))
    guarded = [(site, party) for site, (kind, party) in sites.items() if kind == "guarded" and ours(site[0])]
    for (path, line, column), kind in findings:
        with open(path, errors="replace") as f:
            text = f.read().splitlines()[line - 1].strip()
        problems.append(f"{os.path.relpath(path, root)}:{line}:{column}: {MESSAGES[kind]}: {text}")

    # The fail-safe, per party and per caller folder.
    by_party = collections.Counter()
    by_folder = collections.Counter()
    for (path, _, _), party in guarded:
        by_folder[os.path.relpath(path, root).split(os.sep)[0]] += 1
        if party:
            kind, folder = party_of(party)
            if kind in GUARDED_KINDS:
                by_party[folder] += 1
    parties = sorted(set(party_of(os.path.join(interfaces_dir, h))[1] for h in headers
                         if guarded_party_header(os.path.join(interfaces_dir, h))))
    for party in parties if not args.sources else []:
        if not by_party[party]:
            problems.append(f"interfaces/{party}: no guarded call into it found: the query no longer sees its "
                            f"calls, or the product no longer calls it and interfaces/{TABLE_NAME} should say so")
    meeting = collections.Counter()
    for source, included in wanted.items():
        if included and any(guarded_party_header(h) for h in included):
            meeting[os.path.relpath(source, root).split(os.sep)[0]] += 1
    for folder in sorted(meeting):
        if not by_folder[folder]:
            problems.append(f"{folder}/: {meeting[folder]} product sources include an outside party's header, "
                            "but no guarded call is found there: the query no longer sees them")

    for problem in problems:
        print(problem)
    print(f"{len(sources)} of {len(wanted)} product sources read, {len(guarded)} guarded outside calls "
          f"({', '.join(f'{p} {n}' for p, n in sorted(by_party.items()))}; by folder: "
          f"{', '.join(f'{p} {n}' for p, n in sorted(by_folder.items()))}), {len(findings)} findings")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
