#!/usr/bin/env python3
"""Serves the page folder on 127.0.0.1: serve.py FOLDER [PORT] (port 0: any free one).

Prints the address once listening. Only the loopback address: nothing outside this machine sees it.
Serves as a static host should: the brotli or gzip copy beside a file when the browser takes it
(Content-Encoding), files with a content hash in their names cached for a year, and the page, its
service worker and everything else revalidated at each load (no-cache).
"""
import email.utils
import functools
import http.server
import os
import re
import sys

HASHED = re.compile(r"\.[0-9a-f]{12}\.[a-z0-9]+$")
TYPES = {
    ".html": "text/html; charset=utf-8",
    ".wasm": "application/wasm",
    ".js": "text/javascript",
    ".data": "application/octet-stream",
    ".webmanifest": "application/manifest+json",
    ".svg": "image/svg+xml",
    ".png": "image/png",
    ".jpg": "image/jpeg",
    ".json": "application/json",
}


class Handler(http.server.SimpleHTTPRequestHandler):
    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        if not os.path.isfile(path):
            self.send_error(404, "File not found")
            return None
        accepted = [e.split(";")[0].strip() for e in self.headers.get("Accept-Encoding", "").split(",")]
        encoding, body = None, path
        for name, ext in (("br", ".br"), ("gzip", ".gz")):
            if name in accepted and os.path.isfile(path + ext):
                encoding, body = name, path + ext
                break
        try:
            f = open(body, "rb")
        except OSError:
            self.send_error(404, "File not found")
            return None
        stat = os.fstat(f.fileno())
        self.send_response(200)
        self.send_header("Content-Type", TYPES.get(os.path.splitext(path)[1], "application/octet-stream"))
        self.send_header("Content-Length", str(stat.st_size))
        self.send_header("Last-Modified", email.utils.formatdate(stat.st_mtime, usegmt=True))
        if encoding:
            self.send_header("Content-Encoding", encoding)
        self.send_header("Vary", "Accept-Encoding")
        if HASHED.search(os.path.basename(path)):
            self.send_header("Cache-Control", "public, max-age=31536000, immutable")
        else:
            self.send_header("Cache-Control", "no-cache")
        self.end_headers()
        return f

    def log_message(self, format, *args):
        if os.environ.get("QUILLABY_SERVE_LOG"):
            sys.stderr.write("%s %s\n" % (self.requestline, args[1] if len(args) > 1 else ""))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "build-web/site"
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 8016
    handler = functools.partial(Handler, directory=folder)
    with http.server.ThreadingHTTPServer(("127.0.0.1", port), handler) as server:
        print(f"serving {folder} at http://127.0.0.1:{server.server_address[1]}/", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
