#!/usr/bin/env python3
"""base_number_texts: every conversion between a floating-point number
and its text in the product follows fixed rules, whatever locale a host set.

The C run time's atof, strtod, the scanf family's floating-point conversions
and the printf family's "%f", "%g", "%e", "%a" follow the process's
LC_NUMERIC: under a host's comma locale "2.5" reads as 2 and 0.5 prints as
"0,5". The product converts through base/number_text.h (the C locale's
strtod and printf) or its own format engine (base/format.h), which writes
'.' by itself.

Looked at: every C and C++ source and header of the product
(product_sources.py), without its comments. A site is:
- a call of a run-time function that reads or writes a floating-point
  number by the process's locale (atof, strtod, std::stod, _ecvt, ...);
- a call of the printf or scanf family whose literal format holds a
  floating-point conversion;
- a call that changes the locale the run time or the streams use
  (setlocale, std::locale::global, imbue): the product's own code keeps
  the host's locale as the host set it.
Prints every site as file:line: text and exits 1 when there is one (or when
no source was found at all: the build has not said what it ships).
"""
import argparse
import re
import sys

from product_sources import balanced, blank_literals, line_of, product_files, read_code

BY_LOCALE = re.compile(
    r"(?<![\w.>:])(?:std::)?(atof|_wtof|_ttof|_tstof|strtod|strtof|strtold|wcstod|wcstof|wcstold|_tcstod|"
    r"_atodbl|_atoflt|_atoldbl|_ecvt|_fcvt|_gcvt|_ecvt_s|_fcvt_s|_gcvt_s|stod|stof|stold|"
    r"setlocale|_wsetlocale|_configthreadlocale)\s*\(")
LOCALE_CHANGE = re.compile(r"\blocale::global\s*\(|[.>]imbue\s*\(")
PRINTF_FAMILY = re.compile(
    r"(?<![\w.>:])(?:std::)?(printf|sprintf|snprintf|_snprintf|vsprintf|vsnprintf|_vsnprintf|fprintf|vfprintf|"
    r"sprintf_s|_snprintf_s|vsprintf_s|_vsnprintf_s|_sprintf_p|_scprintf|_vscprintf|swprintf|_swprintf|"
    r"_snwprintf|vswprintf|_vsnwprintf|wprintf|fwprintf|swprintf_s|_snwprintf_s|"
    r"sscanf|swscanf|fscanf|scanf|_snscanf|vsscanf|sscanf_s|swscanf_s|_snscanf_s|fwscanf|wscanf)\s*\(")
FLOAT_PRINT = re.compile(r"%[-+ #0']*(\d+|\*)?(\.(\d+|\*)?)?(hh|h|ll|l|L|I64|I32|I|q|j|z|t)?[fFeEgGaA]")
FLOAT_SCAN = re.compile(r"%\*?\d*(hh|h|ll|l|L|I64|I32|I|q|j|z|t)?[fFeEgGaA]")


def literals(text):
    return "".join(re.findall(r'"((?:\\.|[^"\\\n])*)"', text))


def sites(path):
    code = read_code(path)
    plain = blank_literals(code)
    found = []

    for pattern in (BY_LOCALE, LOCALE_CHANGE):
        for m in pattern.finditer(plain):
            found.append((line_of(code, m.start()), m.group(0).rstrip("( \t")))
    for m in PRINTF_FAMILY.finditer(plain):
        arguments = literals(balanced(code, m.end() - 1))
        scan = "scanf" in m.group(1)
        if (FLOAT_SCAN if scan else FLOAT_PRINT).search(arguments.replace("%%", "")):
            found.append((line_of(code, m.start()), m.group(1) + " with a floating-point conversion"))
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--build", required=True, help="the build folder (what it ships, product_sources.py)")
    args = parser.parse_args()
    files = 0
    bad = []
    for relative, path in product_files(args.root, args.build) or []:
        files += 1
        bad.extend("%s:%d: %s" % (relative, line, what) for line, what in sites(path))
    for line in bad:
        print(line)
    print("%d source files looked at, %d locale-dependent number conversions" % (files, len(bad)))
    return 1 if bad or files == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
