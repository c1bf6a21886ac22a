#!/usr/bin/env python3
"""What each folder costs in the program: the sections the linker kept (after --gc-sections),
read from a link map, grouped by the source folder of the object they came from.

    bench/size_table.py [BUILD_DIR]     (default build/release)

It relinks the program once with -Map beside it (the program itself is not touched) and prints
one row per folder: code (.text), read-only data, unwind tables and data, in KiB; then the
stripped size of the program itself."""
import collections
import os
import re
import shlex
import subprocess
import sys
import tempfile

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build", "release"))

# Where each source file lives, by its file name (object files in archives are named NAME.cpp.o).
folder_of = {}
for d, _, files in os.walk(root):
    rel = os.path.relpath(d, root)
    if rel.startswith(("build", ".git", "tests", "bench")):
        continue
    for f in files:
        if f.endswith(".cpp"):
            parts = rel.split(os.sep)
            deep = parts[0] in ("platform", "scenes") and len(parts) > 1
            folder_of[f] = "/".join(parts[:2]) if deep else parts[0]

tmp = tempfile.mkdtemp()
program, mapfile = os.path.join(tmp, "flickball"), os.path.join(tmp, "flickball.map")
link = open(os.path.join(build, "CMakeFiles", "flickball.dir", "link.txt")).read().strip()
args = shlex.split(link)
out = args.index("-o")
args[out + 1] = program
subprocess.run(args + ["-Wl,-Map=" + mapfile], cwd=build, check=True)

kinds = (("text", ".text"), ("rodata", ".rodata"), ("unwind", (".eh_frame", ".gcc_except_table")), ("data", ".data"))
sizes = collections.defaultdict(collections.Counter)
text = open(mapfile).read().split("\n")
text = text[next(i for i, l in enumerate(text) if l.startswith("Linker script and memory map")):]
pending = None
for line in text:
    m = re.match(r"^ (\.[\w.$-]+)\s*$", line)
    if m:
        pending = m.group(1)
        continue
    m = re.match(r"^ (\.[\w.$-]+)?\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S+)", line)
    if not m:
        continue
    section, pending = m.group(1) or pending, None
    size, obj = int(m.group(2), 16), m.group(3)
    kind = next((k for k, prefix in kinds if section and section.startswith(prefix)), None)
    if not size or not kind:
        continue
    member = re.search(r"\(([^)]+)\.o\)$", obj) or re.search(r"/([^/]+)\.o$", obj)
    name = member.group(1) if member else ""
    if name in folder_of:
        group = folder_of[name]
    elif "/usr/lib" in obj or "crt" in obj:
        group = "(C and C++ runtime start-up)"
    else:
        group = "(other: " + os.path.basename(obj) + ")"
    sizes[group][kind] += size

print(f"{'KiB':>6} {'code':>6} {'rodata':>6} {'unwind':>6} {'data':>6}  folder")
total = collections.Counter()
for group, c in sorted(sizes.items(), key=lambda kv: -sum(kv[1].values())):
    total.update(c)
    print(f"{sum(c.values()) / 1024:6.0f} " + " ".join(f"{c[k] / 1024:6.0f}" for k, _ in kinds) + f"  {group}")
print(f"{sum(total.values()) / 1024:6.0f} " + " ".join(f"{total[k] / 1024:6.0f}" for k, _ in kinds) + "  all sections")
subprocess.run(["strip", "-o", program + ".stripped", program], check=True)
print(f"stripped program: {os.path.getsize(program + '.stripped') / 1048576:.2f} MiB")
