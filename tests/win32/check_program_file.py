#!/usr/bin/python3
"""Checks what a Windows user sees of deskhunt.exe as a file: a version
resource with the product name, the given version (also as numbers), a
description and the copyright line naming the MIT licence; a manifest that
asks for common controls 6 and per-monitor DPI awareness; no debug
information or symbols left in it.

  check_program_file.py deskhunt.exe VERSION
"""

import re
import struct
import subprocess
import sys


def resource(exe, kind):
    return subprocess.run(["wrestool", "-x", "--raw", "-t", str(kind), exe],
                          capture_output=True).stdout


def version_strings(blob):
    """The StringFileInfo values: each key in UTF-16, padded to 4 bytes,
    followed by its value."""
    text = blob.decode("utf-16-le", errors="replace")
    found = {}
    for key in ("ProductName", "ProductVersion", "FileVersion", "FileDescription",
                "LegalCopyright", "CompanyName"):
        m = re.search(key + "\0+([^\0]*)\0", text)
        if m:
            found[key] = m.group(1)
    return found


def main():
    exe, version = sys.argv[1], sys.argv[2]
    failed = 0

    def check(name, ok, detail=""):
        nonlocal failed
        print(("  ok: " if ok else "  NOT: ") + name + (" (" + detail + ")" if detail else ""))
        failed += not ok

    blob = resource(exe, 16)
    check("a version resource", bool(blob))
    strings = version_strings(blob)
    check("product name Deskhunt", strings.get("ProductName") == "Deskhunt",
          repr(strings.get("ProductName")))
    for key in ("ProductVersion", "FileVersion"):
        check(f"{key} {version}", strings.get(key) == version, repr(strings.get(key)))
    check("a description", len(strings.get("FileDescription", "")) > 10,
          repr(strings.get("FileDescription")))
    copyright = strings.get("LegalCopyright", "")
    check("the copyright line names the developers and the MIT licence",
          "The Deskhunt developers" in copyright and "MIT" in copyright, repr(copyright))
    at = blob.find(struct.pack("<I", 0xFEEF04BD))
    numbers = [int(n) for n in version.split(".")] + [0]
    if at >= 0:
        ms, ls = struct.unpack_from("<II", blob, at + 8)
        check(f"numeric file version {version}.0",
              (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF) == tuple(numbers[:4]))
    else:
        check("a fixed version block", False)

    manifest = re.sub(r"\s+", " ", resource(exe, 24).decode("utf-8", errors="replace"))
    check("a manifest", "<assembly" in manifest)
    check("the manifest asks for common controls 6",
          re.search(r'name="Microsoft.Windows.Common-Controls" version="6\.0\.0\.0"', manifest)
          is not None)
    check("the manifest declares per-monitor (v2) DPI awareness",
          re.search(r"<dpiAwareness[^>]*>PerMonitorV2", manifest) is not None and
          re.search(r"<dpiAware [^>]*>true/pm<", manifest) is not None)

    headers = subprocess.run(["x86_64-w64-mingw32-objdump", "-h", exe], capture_output=True,
                             text=True).stdout
    check("no debug information", ".debug" not in headers)
    symbols = subprocess.run(["x86_64-w64-mingw32-objdump", "-t", exe], capture_output=True,
                             text=True).stdout
    check("no symbol table", "no symbols" in symbols)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
