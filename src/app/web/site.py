#!/usr/bin/env python3
"""Assembles the served folder of the web build from the linked game and
the page's own files: the script, wasm and packed assets under names that
carry their content's hash (a server may keep them for good), the page
with their names and sizes, the service worker with the build's hash and
file list, the manifest and the icons; beside each file its .gz (and .br
when the brotli program is installed), for servers that send precompressed
files. Files that did not change keep their date, and their compressed
copies are not made again. Nothing else is left in the folder.

Usage: site.py [--service URL] [--dev] [--file PATH]... [--sound PATH]... BUILT_DIR ICON_DIR PAGE_DIR SITE_DIR
  --service URL  the level service the page asks (absent or "": none, and
                 the page asks for no level updates)
  --dev          the page also takes ?service=URL from its own address
  --file PATH    one more file served (and kept offline) under its own name
  --sound PATH   a sound clip, served so as --file is; the page fetches the
                 clips into the game's sound folder after its first frame"""

import gzip
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys


def digest(data):
    return hashlib.sha256(data).hexdigest()[:16]


def write_if_changed(path, data):
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except FileNotFoundError:
        pass
    with open(path + ".tmp", "wb") as f:
        f.write(data)
    os.replace(path + ".tmp", path)


def compressed_copies(path, brotli):
    """Writes path.gz (and path.br) unless they are newer than the file."""
    made = []
    stamp = os.path.getmtime(path)

    def stale(copy):
        return not os.path.exists(copy) or os.path.getmtime(copy) < stamp

    if stale(path + ".gz"):
        with open(path, "rb") as f:
            data = f.read()
        # No name and no date inside: the same file gives the same bytes.
        write_if_changed(path + ".gz", gzip.compress(data, 9, mtime=0))
    made.append(path + ".gz")
    if brotli:
        if stale(path + ".br"):
            subprocess.run([brotli, "-f", "-q", "11", "-o", path + ".br", path], check=True)
        made.append(path + ".br")
    return made


def slim(html):
    """The page (or the worker's script) without what only its readers need: whole-line // comments,
    /* */ comments (the page has no such text in a string), indentation and
    blank lines. Emscripten's own HTML minifier cannot be used here (see
    scripts/build-web), and every byte of the page is on a first visit."""
    html = re.sub(r"/\*.*?\*/", "", html, flags=re.S)
    lines = (line.strip() for line in html.split("\n"))
    return "\n".join(line for line in lines if line and not line.startswith("//")) + "\n"


def main():
    args = sys.argv[1:]
    service, dev, extra, sounds = "", False, [], []
    while args and args[0].startswith("--"):
        if args[0] == "--service" and len(args) > 1:
            service, args = args[1], args[2:]
        elif args[0] == "--file" and len(args) > 1:
            extra, args = extra + [args[1]], args[2:]
        elif args[0] == "--sound" and len(args) > 1:
            sounds, args = sounds + [args[1]], args[2:]
        elif args[0] == "--dev":
            dev, args = True, args[1:]
        else:
            sys.exit(__doc__)
    if len(args) != 4:
        sys.exit(__doc__)
    built, icons, page, site = args
    os.makedirs(site, exist_ok=True)

    contents = {}   # served name -> bytes
    files = {}      # what the page loads: kind -> [name, size]
    for kind in ("js", "wasm", "data"):
        with open(os.path.join(built, "index." + kind), "rb") as f:
            data = f.read()
        name = "index.%s.%s" % (digest(data), kind)
        contents[name] = data
        files[kind] = [name, len(data)]
    for name in sorted(os.listdir(icons)):
        with open(os.path.join(icons, name), "rb") as f:
            contents[name] = f.read()
    for path in extra + sounds:
        with open(path, "rb") as f:
            contents[os.path.basename(path)] = f.read()
    with open(os.path.join(page, "manifest.webmanifest"), "rb") as f:
        contents["manifest.webmanifest"] = f.read()
    with open(os.path.join(page, "shell.html"), encoding="utf-8") as f:
        html = (f.read().replace("@FILES@", json.dumps(files)).replace("@SERVICE@", json.dumps(service))
                .replace("@DEV@", json.dumps(dev))
                .replace("@SOUNDS@", json.dumps(sorted(os.path.basename(p) for p in sounds))))
    contents["index.html"] = slim(html).encode("utf-8")

    # The worker names the build by everything it caches, so any change to
    # the game is a new worker, a new cache and an update for open pages.
    build = digest(b"".join(digest(contents[n]).encode() + n.encode() for n in sorted(contents)))
    with open(os.path.join(page, "sw.js"), encoding="utf-8") as f:
        worker = f.read().replace("@BUILD@", build).replace("@FILES@", json.dumps(sorted(contents)))
    contents["sw.js"] = slim(worker).encode("utf-8")

    brotli = shutil.which("brotli")
    keep = set()
    for name, data in contents.items():
        path = os.path.join(site, name)
        write_if_changed(path, data)
        keep.add(name)
        keep.update(os.path.basename(p) for p in compressed_copies(path, brotli))
    for name in os.listdir(site):
        if name not in keep:
            path = os.path.join(site, name)
            if os.path.isdir(path):
                shutil.rmtree(path)
            else:
                os.remove(path)

    def total(suffix):
        return sum(os.path.getsize(os.path.join(site, n + suffix)) for n in contents)

    raw = sum(len(d) for d in contents.values())
    print("build-web: site %s: %d files, %d bytes, %d gzip%s" % (
        build, len(contents), raw, total(".gz"), ", %d brotli" % total(".br") if brotli else ""))


if __name__ == "__main__":
    main()
