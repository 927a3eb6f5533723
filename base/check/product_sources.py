"""The product's C and C++ sources as the suite's source checks read them.

The product is what the build says it ships: the sources compiled into every
target the installation medium carries and everything linked into those
(build/shipped-targets.txt, cmake/product_targets.cmake; the stand-ins of
outside code are left out there), with every header of the tree those
sources include (the build's dependency log). Tests, test support and
benchmarks are left out because nothing shipped is built from them, whatever
their files or folders are named; a new folder or a new kind of file is in
as soon as a shipped target builds it. Comments are blanked out (line breaks
kept), so that line numbers stay and only code is matched.

    product_sources.py --root ROOT --build BUILD   prints the product's files,
                                                   one a line (for the checks
                                                   written in shell)
"""
import os
import re

SOURCE_ENDINGS = (".c", ".cc", ".cpp", ".h", ".hpp", ".inl", ".inc")


def product_files(root, build_dir, built_on=None):
    """Every product source, as (relative path, path), in order; None when
    the build has not said what it ships (see built_files), so that a check
    fails rather than passes on nothing. With built_on, a target's name, only
    the sources of the shipped targets that link it, itself among them
    (build/shipped-links.txt)."""
    listing = "shipped-targets.txt"
    if built_on is not None:
        try:
            with open(os.path.join(build_dir, "shipped-links.txt")) as f:
                listing = {words[0] for words in map(str.split, f) if built_on in words}
        except OSError:
            return None
    shipped = built_files(root, build_dir, listing)
    if shipped is None:
        return None
    return [(relative, os.path.join(root, relative)) for relative in sorted(shipped)
            if relative.endswith(SOURCE_ENDINGS)]


def strip_comments(text):
    """The text with comments replaced by blanks (line breaks kept); string
    and character literals stay as they are."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == "/" and i + 1 < n and text[i + 1] == "/":
            end = text.find("\n", i)
            end = n if end < 0 else end
            out.append(" " * (end - i))
            i = end
        elif c == "/" and i + 1 < n and text[i + 1] == "*":
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def read_code(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return strip_comments(f.read())


def blank_literals(text):
    """The text with the inside of every string literal blanked."""
    return re.sub(r'"(?:\\.|[^"\\\n])*"', lambda m: '"' + " " * (len(m.group(0)) - 2) + '"', text)


def balanced(text, open_at):
    """The text from the bracket at open_at ('(' or '{') to its match."""
    opening = text[open_at]
    closing = {"(": ")", "{": "}"}[opening]
    depth = 0
    i = open_at
    while i < len(text):
        c = text[i]
        if c in "\"'":
            j = i + 1
            while j < len(text) and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            i = j + 1
            continue
        if c == opening:
            depth += 1
        elif c == closing:
            depth -= 1
            if depth == 0:
                return text[open_at:i + 1]
        i += 1
    return text[open_at:]


def line_of(text, at):
    return text.count("\n", 0, at) + 1


def built_files(root, build_dir, listing="product-targets.txt"):
    """The files built into the product's targets that meet outside code (the
    build's product-targets.txt, cmake/product_targets.cmake; or another
    listing of targets, shipped-targets.txt for all it ships, or a set of
    target names): their sources
    by the compile database and the headers those include by the build's
    dependency log, as relative paths. None when the build has not said
    (no list, no database, or a source whose headers the log does not hold),
    so that a check that needs it fails rather than passes on less."""
    import json
    import subprocess
    try:
        if isinstance(listing, set):
            product = listing
        else:
            with open(os.path.join(build_dir, listing)) as f:
                product = {line.strip() for line in f if line.strip()}
        with open(os.path.join(build_dir, "compile_commands.json")) as f:
            entries = json.load(f)
        logged = subprocess.run(["ninja", "-C", build_dir, "-t", "deps"], stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, text=True).stdout
    except (OSError, ValueError):
        return None
    deps, current = {}, None
    for line in logged.splitlines():
        if line and not line[0].isspace():
            match = re.match(r"^(.*): #deps \d+, deps mtime \d+ \((\w+)\)", line)
            current = deps.setdefault(os.path.normpath(os.path.join(build_dir, match.group(1))), []) \
                if match else None
        elif current is not None and line.strip():
            current.append(line.strip())
    root = os.path.realpath(root)
    build = os.path.realpath(build_dir) + os.sep
    files = set()

    def add(path):
        path = os.path.realpath(path)
        if path.startswith(root + os.sep) and not path.startswith(build):
            files.add(os.path.relpath(path, root).replace(os.sep, "/"))

    for entry in entries:
        output = entry.get("output") or ""
        target = re.search(r"CMakeFiles/([^/]+)\.dir/", output or entry.get("command", ""))
        if not target or target.group(1) not in product or not entry["file"].endswith((".c", ".cc", ".cpp")):
            continue
        directory = entry.get("directory", "")
        add(os.path.join(directory, entry["file"]))
        if not output:
            arguments = entry.get("arguments") or entry["command"].split()
            output = arguments[arguments.index("-o") + 1] if "-o" in arguments else ""
        headers = deps.get(os.path.normpath(os.path.join(directory, output)))
        if headers is None:
            return None
        for header in headers:
            add(os.path.join(directory, header))
    return files or None


if __name__ == "__main__":
    import argparse
    import sys
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--build", required=True)
    args = parser.parse_args()
    files = product_files(args.root, args.build)
    if not files:
        print("the build does not say what it ships (shipped-targets.txt, its compile database and "
              "dependency log)", file=sys.stderr)
        sys.exit(1)
    for relative, _ in files:
        print(relative)
