#!/usr/bin/env python3
"""Makes the page folder that is put on a web host: finish-page.py BUILD_DIR.

From emscripten's index.html, index.js, index.wasm and index.data in BUILD_DIR it writes
BUILD_DIR/site/: the page, its files under content-hashed names (index.<hash>.js and so on), the
service worker with this version's list of files, the manifest and icons, and a gzip and a brotli
copy of every file that compresses, for hosts that send those as they are.
"""
import gzip
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
# Kept by the service worker besides the hashed files. The screenshots are only for install dialogs.
STATIC = ["manifest.webmanifest", "icon.svg", "icon-192.png", "icon-512.png", "icon-maskable-512.png"]
EXTRA = ["screenshot-menu.jpg", "screenshot-run.jpg"]


def lean_html(html):
    """The page without its comments and indentation (the source keeps them): lines that are
    only a comment go, and every line loses its leading spaces."""
    out = []
    in_comment = False
    for line in html.split("\n"):
        s = line.strip()
        if in_comment:
            in_comment = "*/" not in s
            continue
        if s.startswith("/*") and not s.startswith("/**/"):
            in_comment = "*/" not in s
            continue
        if s.startswith("//") or not s:
            continue
        out.append(s)
    return "\n".join(out) + "\n"


def digest(data):
    return hashlib.sha256(data).hexdigest()[:12]


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def compress(path):
    data = open(path, "rb").read()
    # zopfli writes ordinary gzip some 5 % smaller than zlib's best, for browsers and hosts that take
    # gzip only; zlib when it is missing.
    zopfli = shutil.which("zopfli")
    if zopfli:
        packed = subprocess.run([zopfli, "--i15", "-c", path], check=True, capture_output=True).stdout
    else:
        packed = gzip.compress(data, 9, mtime=0)
    if len(packed) < len(data):
        write(path + ".gz", packed)
    brotli = shutil.which("brotli")
    if brotli:
        subprocess.run([brotli, "-f", "-q", "11", "-o", path + ".br", path], check=True)
        if os.path.getsize(path + ".br") >= len(data):
            os.remove(path + ".br")


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build-web"
    site = os.path.join(build, "site")
    shutil.rmtree(site, ignore_errors=True)
    os.makedirs(site)

    data = open(os.path.join(build, "index.data"), "rb").read()
    wasm = open(os.path.join(build, "index.wasm"), "rb").read()
    js = open(os.path.join(build, "index.js"), "r", encoding="utf-8").read()
    # The bundle's id changes at every build; its content's hash says the same and stays put.
    js = re.sub(r'"package_uuid":\s*"[^"]*"', '"package_uuid": "%s"' % digest(data), js)
    js = js.encode("utf-8")

    files = {}
    for key, ext, body in (("js", "js", js), ("wasm", "wasm", wasm), ("data", "data", data)):
        name = "index.%s.%s" % (digest(body), ext)
        write(os.path.join(site, name), body)
        files[key] = {"url": name, "bytes": len(body)}

    html = open(os.path.join(build, "index.html"), "r", encoding="utf-8").read()
    html, n = re.subn(r'<template id="emscripten-script">.*?</template>',
                      "<script>window.QB_FILES = %s;</script>" % json.dumps(files, sort_keys=True), html,
                      flags=re.S)
    if n != 1:
        raise SystemExit("finish-page: %s/index.html has no emscripten-script template" % build)
    write(os.path.join(site, "index.html"), lean_html(html).encode("utf-8"))

    for f in STATIC + EXTRA:
        src = os.path.join(build, f)
        if not os.path.isfile(src):
            src = os.path.join(HERE, f)
        if not os.path.isfile(src):
            raise SystemExit("finish-page: %s is missing" % f)
        shutil.copyfile(src, os.path.join(site, f))

    cached = ["index.html"] + [files[k]["url"] for k in ("js", "wasm", "data")] + STATIC
    version = hashlib.sha256()
    for f in cached:
        version.update(f.encode() + b"\0" + open(os.path.join(site, f), "rb").read())
    worker = open(os.path.join(HERE, "sw.js"), "r", encoding="utf-8").read()
    worker = worker.replace("@VERSION@", version.hexdigest()[:12]).replace("@FILES@", json.dumps(cached))
    write(os.path.join(site, "sw.js"), worker.encode("utf-8"))

    for f in os.listdir(site):
        if not f.endswith((".png", ".jpg")):
            compress(os.path.join(site, f))


if __name__ == "__main__":
    main()
