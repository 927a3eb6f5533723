"""The product's C and C++ sources as the suite's source checks read them.

The product is every file under the repository's top-level folders except
the build folders, the stand-ins of outside code (standins/), tests
(*_test.*, tests/, testing/), benchmarks (bench/) and the checks themselves
(check/). Comments are blanked out (line breaks kept), so that line numbers
stay and only code is matched.
"""
import os
import re

SKIPPED_FOLDERS = {"standins", "tests", "testing", "bench", "check", ".git"}
SOURCE_ENDINGS = (".c", ".cc", ".cpp", ".h", ".hpp", ".inl")


def product_files(root):
    """Every product source under root, as (relative path, path), in order."""
    for top in sorted(os.listdir(root)):
        top_path = os.path.join(root, top)
        if not os.path.isdir(top_path) or top.startswith("build") or top in SKIPPED_FOLDERS:
            continue
        for folder, subfolders, names in os.walk(top_path):
            subfolders[:] = sorted(d for d in subfolders if d not in SKIPPED_FOLDERS and not d.startswith("build"))
            for name in sorted(names):
                if name.endswith(SOURCE_ENDINGS) and not re.search(r"_test\.[^.]+$", name):
                    path = os.path.join(folder, name)
                    yield os.path.relpath(path, root).replace(os.sep, "/"), path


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
