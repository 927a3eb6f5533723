#!/usr/bin/env python3
"""gui_dispatch_sites: where the toolkit, or a library on it, runs a caller's
code, the frames below read nothing of what the caller may have ended.

A dispatch site is a call that runs code of the toolkit's caller: a
notification or listener (`.Call(`, `->Changed(`, a window callback, a menu
callback, a timer's `->Sync(`, a handler list's `->HandleEvent(`), a virtual
hook of an element that a caller's subclass may override (`->HandleMessage(`,
`->HandleNotify(`), a modal loop that dispatches the caller's messages and
timers (a popup menu, a common dialog, a modal dialog of the application
base, a window's run loop), and the toolkit's own wrappers around those
(`Notify(&`, `NotifyKind(`, `Click()`, ...). The sites are found in the
sources of every shipped target built on the toolkit (the target gui and
every one that links it, base/check/product_sources.py), whatever their
folder, so that a new library on the toolkit is looked at as soon as it
ships.

A site is covered when its function
- holds a T_LiveToken (the dispatch learns whether what it reads lives),
  a T_CommandHold (an editor held across its command) or a T_InputScope
  (the canvas library's ends wait for the outermost input), or holds the
  object itself by a counted reference (`IDC_Ref<...> self(this)`); or
- reads nothing after the call: every path from the call's statement to the
  function's end meets only closing braces, `break;`, `else` branches (not
  taken) and `return` of a constant or a local.
Prints every site with how it is covered (`--census`), every uncovered one
as file:line; exits 1 when one is uncovered, or when no site is found at all
(the patterns no longer match the tree).
"""
import argparse
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "base", "check"))
from product_sources import product_files  # noqa: E402


SITE = re.compile(
    r"(?:\.Call\(|->Changed\(|callbacks_\[\d\]\.function\(|callback_\.function\(|listener_->Sync\(|->Select\(\)|"
    r"\bcallback_\(|->HandleEvent\(|RunModal\(\)|\bTrackPopupMenu\(|\bGetOpenFileNameA\(|\bGetSaveFileNameA\(|"
    r"\bSHBrowseForFolderA\(|->ShowBusy\(|->ShowStatus\(|->HandleMessage\(|->HandleNotify\(|"
    r"(?<![\w>.])Notify\(&|\bNotifyKind\(|\bReportChanged\(|\bShowPopupMenu\(|\bTrackNativePopupMenu(?:At)?\(|"
    r"\bOnCloseRequest\(&|\bOnChar\(&|\bOnTimer\(&|\bOnOpenRequest\(&|\bOnEndSession\(&|FireTimers\(|"
    r"RunLoop\(&|\bRunCommand\(|\bPreviewInDialog\(|\bContextRequest\(&|\bClick\(\)|\bChangeState\(|"
    r"\bOpenPopup\(|\bApplyText\(|\bApplyPending\(|requester_->Run\(\))")

HOLDS = re.compile(r"\bT_LiveToken\b|\bT_CommandHold\b|\bT_InputScope\b|IDC_Ref<[\w:]+>\s+self\(this\)|"
                   r"\+\+count_;")
CONTROL = {"if", "for", "while", "switch", "catch", "return", "sizeof", "defined"}


def strip(text):
    """Comments, strings and characters blanked, offsets kept."""
    out = list(text)
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out[i:j] = " " * (j - i)
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out[i:j] = [ch if ch == "\n" else " " for ch in text[i:j]]
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out[i + 1:j] = " " * (j - i - 1)
            i = j + 1
        else:
            i += 1
    return "".join(out)


def matching(code, open_at):
    depth = 0
    for i in range(open_at, len(code)):
        if code[i] == "{":
            depth += 1
        elif code[i] == "}":
            depth -= 1
            if depth == 0:
                return i
    return len(code) - 1


def is_function_brace(code, brace):
    head = code[:brace].rstrip()
    head = re.sub(r"(\s*\b(const|override|final|noexcept)\b)+$", "", head).rstrip()
    # A constructor's initialisers: `) : a(b), c{d} {`.
    if not head.endswith(")"):
        return False
    depth, i = 0, len(head) - 1
    while i >= 0:
        if head[i] == ")":
            depth += 1
        elif head[i] == "(":
            depth -= 1
            if depth == 0:
                break
        i -= 1
    before = head[:i].rstrip()
    if before.endswith("]") or before.endswith("]()"):
        return False  # a lambda: its enclosing function is the one looked at
    name = re.search(r"([~\w:]+)\s*$", before)
    return name is not None and name.group(1).split("::")[-1] not in CONTROL


def lambda_around(code, open_at, at):
    """The opening brace of the innermost lambda body around `at` inside the
    function, or None."""
    depth = 0
    for i in range(at - 1, open_at, -1):
        if code[i] == "}":
            depth += 1
        elif code[i] == "{":
            if depth > 0:
                depth -= 1
                continue
            head = code[:i].rstrip()
            head = re.sub(r"\s*(mutable|->\s*[\w:<>*&]+)$", "", head).rstrip()
            if head.endswith("]") or re.search(r"\]\s*\([^()]*\)$", head):
                return i
    return None


def enclosing_function(code, at):
    """The body of the named function around `at`: (open, close) or None."""
    depth = 0
    for i in range(at, -1, -1):
        if code[i] == "}":
            depth += 1
        elif code[i] == "{":
            if depth == 0:
                if is_function_brace(code, i):
                    return i, matching(code, i)
            else:
                depth -= 1
    return None


def statement_end(code, at, depth=0):
    """With `depth` 1 from inside a call's parentheses: just after they close.
    Otherwise the statement's ';' (or the brace that closes around it)."""
    inside_call = depth > 0
    for i in range(at, len(code)):
        c = code[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            if depth == 0:
                return i - 1  # the call is an expression closing a block
            depth -= 1
            if inside_call and depth == 0:
                return i
        elif c == ";" and depth == 0:
            return i
    return len(code) - 1


# A return that reads nothing of an object: a constant, a local, or a free
# function (the system's default procedure) over those.
# A member (its name ends in '_') is not a local.
PLAIN = r"(?:-?\d\w*|true|false|nullptr|std::nullopt|[a-z]\w*[a-z0-9])"
TRIVIAL_RETURN = re.compile(
    r"return(\s+(?:" + PLAIN + r"|" + PLAIN + r"\s*[!=<>]=?\s*" + PLAIN + r"|"
    r"(?:::)?[A-Z]\w*\((?:\s*" + PLAIN + r"\s*,?)*\)))?\s*;")


def depth_at(code, open_at, at):
    return code.count("{", open_at, at) - code.count("}", open_at, at)


def enclosing_switch_end(code, open_at, at):
    """The closing brace of the innermost switch around `at`, or None."""
    depth = 0
    for i in range(at - 1, open_at, -1):
        if code[i] == "}":
            depth += 1
        elif code[i] == "{":
            if depth > 0:
                depth -= 1
            elif re.search(r"\bswitch\s*\(.*\)\s*$", code[code.rfind("\n", 0, i) + 1:i]):
                return matching(code, i)
    return None


def skip_statement(code, j):
    """The position after the statement at `j` (a block, an if with its
    branches, or a plain statement)."""
    m = re.match(r"\s*", code[j:])
    j += m.end()
    if code.startswith("if", j) and re.match(r"if\s*\(", code[j:]):
        j = code.index("(", j)
        depth = 0
        while True:
            depth += {"(": 1, ")": -1}.get(code[j], 0)
            j += 1
            if depth == 0:
                break
        j = skip_statement(code, j)
        m = re.match(r"\s*else\b", code[j:])
        return skip_statement(code, j + m.end()) if m else j
    if code[j] == "{":
        return matching(code, j) + 1
    return statement_end(code, j) + 1


def value_locals(body):
    """Names declared in the function as values (not pointers): what a
    statement may use after the call without reading the caller's objects."""
    names = set()
    for m in re.finditer(r"(?:^|[;{}])\s*(?:const\s+)?[\w:]+(?:<[^;{}]*?>)?\s+(\w+)\s*(?:[;({=]|\{)", body):
        names.add(m.group(1))
    return {n for n in names if not n.endswith("_")} - {"return", "else", "new", "delete", "case"}


def braceless_body(code, at):
    """Whether the statement at `at` is the body of an if or else without
    braces (it runs only on one branch)."""
    before = code[:at].rstrip()
    return before.endswith(")") or before.endswith("else")


def reads_after(code, open_at, start, end, locals_):
    """Whether a path from `start` (just after the call) to `end` (the
    function's closing brace) runs more than closing parts of the call's
    statement, closing braces, breaks, trivial returns and statements on the
    function's own value locals. A break leaves the switch; an else branch
    after a closed if is not taken; after a return, the paths that skipped it
    (a condition that did not hold) go on, unless the next label starts
    another case of the switch."""
    i = start
    # The depth of the blocks the call's path is sure to run in; a block
    # entered after the call may not run.
    level = depth_at(code, open_at, start)
    while i < end:
        rest = code[i:end]
        m = re.match(r"[\s;)]+", rest)
        if m:
            i += m.end()
            continue
        if code[i] == "{":
            i += 1
            continue
        if code[i] == "}":
            i += 1
            level = min(level, depth_at(code, open_at, i))
            m = re.match(r"\s*else\b", code[i:end])
            if m:
                i = skip_statement(code, i + m.end())
            continue
        m = re.match(r"(case\s+[\w:]+|default)\s*:", rest)
        if m:
            i += m.end()
            continue
        ends_path = TRIVIAL_RETURN.match(rest) or rest.startswith("break;")
        if ends_path:
            at = i
            i += ends_path.end() if hasattr(ends_path, "end") else len("break;")
            sure = depth_at(code, open_at, at) <= level and not braceless_body(code, at)
            if hasattr(ends_path, "end") and sure:
                return False  # a return every path of the call reaches
            switch_end = enclosing_switch_end(code, open_at, at)
            if switch_end is not None:
                following = re.match(r"[\s}]*(case\b|default\s*:)", code[i:end])
                if rest.startswith("break;") or following:
                    i = switch_end + 1
            continue
        m = re.match(r"(\w+)\s*(?:\.|=[^=]|\+\+|--|\[)", rest)
        if m and m.group(1) in locals_:
            i = statement_end(code, i) + 1
            continue
        return True
    return False


def sites(root, files):
    for _, path in files:
        text = open(path, encoding="utf-8", errors="replace").read()
        code = strip(text)
        for m in SITE.finditer(code):
            function = enclosing_function(code, m.start())
            if function is None:
                continue
            open_at, close_at = function
            body = code[open_at:close_at]
            line = code.count("\n", 0, m.start()) + 1
            head_from = max(code.rfind(";", 0, open_at), code.rfind("}", 0, open_at), code.rfind("{", 0, open_at))
            header = " ".join(code[head_from + 1:open_at].split())
            header = re.sub(r"^(public|private|protected):\s*", "", header)
            where = os.path.relpath(path, root)
            call = m.group(0)
            inside = call.count("(") - call.count(")")
            after = statement_end(code, m.end(), inside) + 1 if inside else m.end()
            statement_from = max(code.rfind(c, open_at, m.start()) for c in ";{}") + 1
            # In a lambda that runs at once (the border's guard): the
            # function goes on after the lambda.
            lam = lambda_around(code, open_at, m.start())
            if lam is not None:
                after = matching(code, lam) + 1
                statement_from = after
            returned = lam is None and re.match(r"(?:\s*(?:case\s+[\w:]+|default)\s*:)*\s*return\b", code[statement_from:m.start()])
            if HOLDS.search(body):
                yield where, line, header, call, "holds"
            elif returned and re.match(r"[\s)]*;", code[after:]):
                yield where, line, header, call, "returned"
            elif not reads_after(code, open_at, after, close_at, value_locals(body)):
                yield where, line, header.strip(), call, "nothing after"
            else:
                yield where, line, header.strip(), call, None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--build", required=True, help="the build folder (what it ships, product_sources.py)")
    parser.add_argument("--census", action="store_true")
    args = parser.parse_args()
    files = product_files(args.root, args.build, built_on="gui")
    if not files:
        print("the build does not say what it ships (shipped-targets.txt, its compile database and dependency log)")
        return 1
    found = list(sites(args.root, files))
    open_sites = [s for s in found if s[4] is None]
    for where, line, header, call, cover in found:
        if args.census or cover is None:
            print(f"{where}:{line}: {call} in {header or '?'}: {cover or 'READS AFTER A CALLER MAY HAVE ENDED IT'}")
    print(f"{len(found)} dispatch sites, {len(open_sites)} uncovered")
    if not found:
        print("no dispatch site found: the patterns no longer match the tree")
        return 1
    return 1 if open_sites else 0


if __name__ == "__main__":
    sys.exit(main())
