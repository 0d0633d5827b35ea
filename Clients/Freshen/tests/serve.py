#!/usr/bin/python3
"""Serves a folder over HTTP and FTP on 127.0.0.1 for the updater's tests.

    serve.py [--rate BYTES] [--max-seconds N] ROOT LISTENER...

LISTENER is http:PORT or ftp:PORT, PORT 0 for a free one. Prints one line
"<kind> <requested> <port>" per listener, then "ready". Ends when its standard
input closes, or after --max-seconds (600 by default) in any case. --rate slows
HTTP file bodies down to about that many bytes per second (for looking at the
window during a download).

A path below "/cut/" serves the file of the rest of the path announced at twice
its length and closes after its real contents: a transfer that fails after
data has arrived.
"""
import argparse
import functools
import http.server
import logging
import os
import sys
import threading
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import ThreadedFTPServer


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    rate = 0

    def log_message(self, *args):
        pass

    def do_GET(self):
        if not self.path.startswith("/cut/"):
            return super().do_GET()
        path = self.translate_path(self.path[len("/cut"):])
        try:
            with open(path, "rb") as f:
                data = f.read()
        except OSError:
            return self.send_error(404)
        self.send_response(200)
        self.send_header("Content-Length", str(2 * len(data) + 1))
        self.end_headers()
        self.wfile.write(data)
        self.wfile.flush()
        self.close_connection = True

    def copyfile(self, source, outputfile):
        if not self.rate:
            return super().copyfile(source, outputfile)
        step = max(1, self.rate // 10)
        while True:
            block = source.read(step)
            if not block:
                return
            outputfile.write(block)
            outputfile.flush()
            time.sleep(0.1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rate", type=int, default=0)
    parser.add_argument("--max-seconds", type=float, default=600)
    parser.add_argument("root")
    parser.add_argument("listeners", nargs="+")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    logging.basicConfig(level=logging.ERROR)
    logging.getLogger("pyftpdlib").setLevel(logging.ERROR)

    servers = []
    lines = []
    for listener in args.listeners:
        kind, _, port = listener.partition(":")
        if kind == "http":
            handler = functools.partial(QuietHandler, directory=root)
            QuietHandler.rate = args.rate
            server = http.server.ThreadingHTTPServer(("127.0.0.1", int(port)), handler)
            server.daemon_threads = True
            actual = server.server_address[1]
            threading.Thread(target=server.serve_forever, daemon=True).start()
        elif kind == "ftp":
            authorizer = DummyAuthorizer()
            authorizer.add_anonymous(root)
            handler = type("Handler", (FTPHandler,), {"authorizer": authorizer, "passive_ports": None})
            server = ThreadedFTPServer(("127.0.0.1", int(port)), handler)
            actual = server.socket.getsockname()[1]
            threading.Thread(target=server.serve_forever, kwargs={"handle_exit": False}, daemon=True).start()
        else:
            sys.exit("unknown listener " + listener)
        servers.append(server)
        lines.append("%s %s %d" % (kind, port, actual))
    print("\n".join(lines + ["ready"]), flush=True)

    # A parent that dies closes our input; the time limit covers one that hangs.
    timer = threading.Timer(args.max_seconds, lambda: os._exit(0))
    timer.daemon = True
    timer.start()
    try:
        while sys.stdin.read(4096):
            pass
    except (OSError, ValueError):
        pass
    os._exit(0)


if __name__ == "__main__":
    main()
