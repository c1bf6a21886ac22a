#!/usr/bin/env python3
"""What each folder costs in the program: the sections the linker kept (after --gc-sections),
read from a link map, grouped by the source folder of the object they came from.

    bench/size_table.py [BUILD_DIR]     (default build/release)

It relinks the program once with -Map beside it (the program itself is not touched) and prints
one row per folder: code (.text), read-only data, unwind tables and data, in KiB; then the
stripped size of the program itself.

A build optimised at link time leaves no such trail: its map puts nearly every section in one of
the compiler's ltrans objects. For such a build the rows come from a build of the same sources
with the same settings but FLICKBALL_LTO=OFF, in BUILD_DIR-nolto beside it (configured and
brought up to date here, through the compiler launcher of BUILD_DIR, so set the ccache variables
as for any build); the last line is still the stripped size of BUILD_DIR's own program."""
import collections
import os
import re
import shlex
import subprocess
import sys
import tempfile

KINDS = (("text", ".text"), ("rodata", ".rodata"), ("unwind", (".eh_frame", ".gcc_except_table")), ("data", ".data"))
# Settings a build without link-time optimisation takes over from the build it stands in for.
SHARED_SETTINGS = ("CMAKE_BUILD_TYPE", "CMAKE_CXX_COMPILER", "CMAKE_CXX_COMPILER_LAUNCHER", "CMAKE_CXX_FLAGS",
                   "CMAKE_EXE_LINKER_FLAGS", "FLICKBALL_SANITIZE", "FLICKBALL_TESTS", "FLICKBALL_BENCH")


def read_cache(build):
    cache = {}
    for line in open(os.path.join(build, "CMakeCache.txt")):
        m = re.match(r"^([A-Za-z_][\w-]*):([A-Z]+)=(.*)$", line.rstrip("\n"))
        if m:
            cache[m.group(1)] = (m.group(2), m.group(3))
    return cache


def folders(source):
    """Where each source file lives, by its file name (object files in archives are NAME.cpp.o)."""
    folder_of = {}
    for d, _, files in os.walk(source):
        rel = os.path.relpath(d, source)
        if rel.startswith(("build", ".git", "tests", "bench")):
            continue
        for f in files:
            if f.endswith(".cpp"):
                parts = rel.split(os.sep)
                deep = parts[0] in ("platform", "scenes") and len(parts) > 1
                folder_of[f] = "/".join(parts[:2]) if deep else parts[0]
    return folder_of


def link_args(build):
    return shlex.split(open(os.path.join(build, "CMakeFiles", "flickball.dir", "link.txt")).read().strip())


def link_map(build, tmp):
    """Relinks BUILD's program into TMP with a map; returns the map's lines from the memory map on."""
    args = link_args(build)
    args[args.index("-o") + 1] = os.path.join(tmp, "flickball")
    mapfile = os.path.join(tmp, "flickball.map")
    subprocess.run(args + ["-Wl,-Map=" + mapfile], cwd=build, check=True)
    text = open(mapfile).read().split("\n")
    return text[next(i for i, l in enumerate(text) if l.startswith("Linker script and memory map")):]


def section_sizes(lines):
    """(section, size, object) for each input section the linker kept."""
    pending = None
    for line in lines:
        m = re.match(r"^ (\.[\w.$-]+)\s*$", line)
        if m:
            pending = m.group(1)
            continue
        m = re.match(r"^ (\.[\w.$-]+)?\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S+)", line)
        if not m:
            continue
        section, pending = m.group(1) or pending, None
        yield section, int(m.group(2), 16), m.group(3)


def is_ltrans(obj):
    return obj.endswith(".ltrans.o")


def without_lto(build):
    """Configures (once) and builds the program of BUILD again without link-time optimisation."""
    cache = read_cache(build)
    source = cache["CMAKE_HOME_DIRECTORY"][1]
    sibling = build.rstrip(os.sep) + "-nolto"
    build_type = cache.get("CMAKE_BUILD_TYPE", ("STRING", ""))[1]
    names = SHARED_SETTINGS + tuple(f"{n}_{build_type.upper()}" for n in ("CMAKE_CXX_FLAGS", "CMAKE_EXE_LINKER_FLAGS"))
    configure = ["cmake", "-S", source, "-B", sibling, "-G", cache["CMAKE_GENERATOR"][1], "-DFLICKBALL_LTO=OFF"]
    # Link-time optimisation asked for in the flags themselves goes too.
    no_lto = lambda v: " ".join(f for f in v.split() if not re.match(r"-f(no-)?(fat-)?lto", f))
    configure += [f"-D{n}:{cache[n][0]}={no_lto(cache[n][1]) if 'FLAGS' in n else cache[n][1]}"
                  for n in names if n in cache]
    print(f"building {sibling} (FLICKBALL_LTO=OFF) for the per-folder rows", file=sys.stderr, flush=True)
    jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "6")
    for step in (configure, ["cmake", "--build", sibling, "--target", "flickball", "-j", jobs]):
        # The compiler's warnings belong to the builds people read; shown here only when it fails.
        done = subprocess.run(step, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if done.returncode:
            sys.exit(done.stdout + f"\n{shlex.join(step)} failed")
    return source, sibling


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build", "release"))
    tmp = tempfile.mkdtemp()
    source = read_cache(build)["CMAKE_HOME_DIRECTORY"][1]

    # An optimised-at-link-time link says so on its command line; its relink would take a minute
    # to produce a map that names nothing.
    table_build, lines = build, None
    lto = any(a.startswith("-flto") for a in link_args(build))
    if not lto:
        lines = list(section_sizes(link_map(build, tmp)))
        lto = any(size and is_ltrans(obj) for _, size, obj in lines)
    if lto:
        source, table_build = without_lto(build)
        lines = list(section_sizes(link_map(table_build, tmp)))
        if any(size and is_ltrans(obj) for _, size, obj in lines):
            sys.exit(f"{table_build} is still optimised at link time: its map names ltrans objects")

    folder_of = folders(source)
    sizes = collections.defaultdict(collections.Counter)
    for section, size, obj in lines:
        kind = next((k for k, prefix in KINDS if section and section.startswith(prefix)), None)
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

    if table_build != build:
        print(f"The rows below come from {table_build}, built without link-time optimisation")
        print(f"(FLICKBALL_LTO=OFF): {build} is built with it, which merges the folders' code")
        print("into the compiler's ltrans objects, so its own map cannot be split by folder.")
    print(f"{'KiB':>6} {'code':>6} {'rodata':>6} {'unwind':>6} {'data':>6}  folder")
    total = collections.Counter()
    for group, c in sorted(sizes.items(), key=lambda kv: -sum(kv[1].values())):
        total.update(c)
        print(f"{sum(c.values()) / 1024:6.0f} " + " ".join(f"{c[k] / 1024:6.0f}" for k, _ in KINDS) + f"  {group}")
    print(f"{sum(total.values()) / 1024:6.0f} " + " ".join(f"{total[k] / 1024:6.0f}" for k, _ in KINDS)
          + "  all sections" + (" (without link-time optimisation)" if table_build != build else ""))
    stripped = os.path.join(tmp, "flickball.stripped")
    if table_build != build:
        stripped_nolto = os.path.join(tmp, "flickball-nolto.stripped")
        subprocess.run(["strip", "-o", stripped_nolto, os.path.join(tmp, "flickball")], check=True)
        print(f"stripped program without link-time optimisation: {os.path.getsize(stripped_nolto) / 1048576:.2f} MiB")
    # The program as built, whichever way its map was read.
    subprocess.run(["strip", "-o", stripped, os.path.join(build, "flickball")], check=True)
    print(f"stripped program{' (with link-time optimisation)' if table_build != build else ''}:"
          f" {os.path.getsize(stripped) / 1048576:.2f} MiB")


main()
