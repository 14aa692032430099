#!/usr/bin/env python3
"""Writes the C++ file that compiles the program's resources into the native Linux saver.

The Windows program carries its images, sounds and texts as resources; the Linux program
gets the same files, listed by the same .rc scripts, so the two can never disagree on
which image or sound an id names. Usage: embed.py RESOURCES_DIR OUT.cpp
"""
import os
import re
import sys

FILE_LINE = re.compile(r'^\s*(\d+)\s+(ABITMAP|WAV|WAVE)\s+"([^"]+)"\s*$')
STRING_LINE = re.compile(r'^\s*(IDS_\w+|\d+)\s+"((?:[^"]|"")*)"\s*$')


def file_entries(rc_path):
    entries = []
    with open(rc_path, encoding="utf-8") as f:
        for line in f:
            m = FILE_LINE.match(line)
            if m:
                entries.append((int(m.group(1)), m.group(2), m.group(3)))
    return entries


def string_entries(rc_path):
    entries = []
    inside = False
    with open(rc_path, encoding="utf-8") as f:
        for line in f:
            stripped = line.strip()
            if stripped == "BEGIN":
                inside = True
            elif stripped == "END":
                inside = False
            elif inside:
                m = STRING_LINE.match(line)
                if m:
                    entries.append((m.group(1), m.group(2).replace('""', '\\"')))
    return entries


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: embed.py RESOURCES_DIR OUT.cpp")
    root, out = sys.argv[1], sys.argv[2]
    files = file_entries(os.path.join(root, "images.rc")) + file_entries(os.path.join(root, "sounds.rc"))
    strings = string_entries(os.path.join(root, "strings_en.rc"))
    lines = [
        "// Written by resources/embed.py from the .rc scripts; do not edit.",
        '#include "resources/embedded.h"',
        '#include "resources/resource.h"',
        "",
    ]
    for n, (rid, kind, rel) in enumerate(files):
        path = os.path.abspath(os.path.join(root, rel)).replace("\\", "/")
        if not os.path.isfile(path):
            sys.exit(f"embed.py: {rel} (resource {rid}) is missing")
        lines.append(
            f'__asm__(".section .rodata\\n.balign 16\\n.globl kp_res_{n}\\n.globl kp_res_{n}_end\\n'
            f'kp_res_{n}:\\n.incbin \\"{path}\\"\\nkp_res_{n}_end:\\n.previous\\n");'
        )
        lines.append(f'extern "C" const uint8_t kp_res_{n}[], kp_res_{n}_end[];')
    lines.append("")
    lines.append("const EmbeddedFile kEmbeddedFiles[] = {")
    for n, (rid, kind, rel) in enumerate(files):
        lines.append(f'    {{"{kind}", {rid}, kp_res_{n}, kp_res_{n}_end}},')
    lines.append("};")
    lines.append("const size_t kEmbeddedFileCount = sizeof kEmbeddedFiles / sizeof kEmbeddedFiles[0];")
    lines.append("")
    lines.append("const EmbeddedString kEmbeddedStrings[] = {")
    for rid, text in strings:
        lines.append(f'    {{{rid}, "{text}"}},')
    lines.append("};")
    lines.append("const size_t kEmbeddedStringCount = sizeof kEmbeddedStrings / sizeof kEmbeddedStrings[0];")
    os.makedirs(os.path.dirname(out) or ".", exist_ok=True)
    text = "\n".join(lines) + "\n"
    if not os.path.exists(out) or open(out, encoding="utf-8").read() != text:
        with open(out, "w", encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    main()
