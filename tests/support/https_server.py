#!/usr/bin/env python3
"""A small HTTP(S) server for the tests: static files with ranges, rules for
error statuses, slow and dropped transfers, gzip bodies, and a record of
every POST it receives.

Usage: https_server.py --root DIR --port-file FILE [--cert C --key K]

The port it listens on (127.0.0.1, chosen by the system) is written to the
port file once the socket is bound.

Rules live in DIR/_rules.json and are read again on every request, so a test
can change them while the server runs. Keys are URL paths (without query);
"*" matches every path. Each rule may hold:
  status        answer with this status and a short body
  delay_ms      wait before the answer
  hold          true: the answer waits until the rules no longer hold the
                path (a test releases it by changing the rules)
  rate          bytes per second of the body (slow server)
  piece         with `rate`: bytes of each write (else a twentieth of a
                second's worth)
  stall_after   send this many body bytes, then nothing more: the connection
                stays open until the client goes away
  drop_after    close the connection after this many body bytes
  drop_times    apply drop_after only to the first N requests of the path
  gzip          true: send the file gzip-compressed with Content-Encoding
  body          answer with this text instead of a file (with `status`:
                that status and this body)
  content_type  the Content-Type of the answer (else by file extension)
  fail_times    answer with `status` only for the first N requests
  endless       true: send the body over and over, without a length, until
                the client goes away (with `rate`, an endless trickle)
  redirect      answer 302 with this Location
  no_ranges     true: ignore Range headers and answer every GET with the
                whole file (200, without Accept-Ranges)
A rule under "tls:NAME" (NAME a server name a client asks for in its TLS
handshake, e.g. "tls:localhost") holds such handshakes:
  delay_ms      wait this long inside the handshake
  delay_times   only for the first N handshakes with that name
A folder serves its index.html, and a path without extension the file of
that name with ".html" when there is no file of the bare name.
Every request is appended to DIR/_requests.log as "METHOD PATH RANGE".
Every POST is appended to DIR/_posts.jsonl as one JSON object per line:
{"path": ..., "scheme": ..., "headers": {...}, "body_b64": ...}.
"""
import argparse
import base64
import gzip
import json
import os
import select
import socket
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

COUNTS = {}
COUNTS_LOCK = threading.Lock()
LOG_LOCK = threading.Lock()


def load_rules(root):
    try:
        with open(os.path.join(root, "_rules.json"), "rb") as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


CONTENT_TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".png": "image/png",
    ".json": "application/json",
}


def content_type(path):
    return CONTENT_TYPES.get(os.path.splitext(path)[1].lower(),
                             "application/octet-stream")


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "SuiteTestServer/1.0"

    def log_message(self, fmt, *args):
        pass

    def setup(self):
        # The TLS handshake runs here, in the connection's own thread: done
        # in accept(), one client that stalls or fails it would hold up
        # every other connection.
        # A handshake the client breaks off (a certificate it refuses) is
        # logged as "HANDSHAKE-FAILED <error>".
        if isinstance(self.request, ssl.SSLSocket):
            self.request.settimeout(30)
            try:
                self.request.do_handshake()
            except (ssl.SSLError, ConnectionError) as error:
                self._log("HANDSHAKE-FAILED %s" % type(error).__name__)
                raise
            self.request.settimeout(None)
        super().setup()

    def _log(self, line):
        with LOG_LOCK:
            with open(os.path.join(self.server.root, "_requests.log"), "a") as f:
                f.write(line + "\n")

    def _rule(self, path):
        rules = load_rules(self.server.root)
        rule = dict(rules.get("*", {}))
        rule.update(rules.get(path, {}))
        return rule

    def _count(self, path):
        with COUNTS_LOCK:
            COUNTS[path] = COUNTS.get(path, 0) + 1
            return COUNTS[path]

    def _send_simple(self, status, body=b""):
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Content-Type", "text/plain")
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def _write_body(self, data, rule, nth):
        rate = rule.get("rate")
        drop_after = rule.get("drop_after")
        drop_times = rule.get("drop_times")
        if drop_after is not None and drop_times is not None and nth > drop_times:
            drop_after = None
        stall_after = rule.get("stall_after")
        sent = 0
        chunk = 16384 if not rate else max(1, min(16384, int(rate) // 20))
        if rate and rule.get("piece"):
            chunk = int(rule["piece"])
        while sent < len(data):
            if stall_after is not None and sent >= stall_after:
                self._stall()
                return
            if stall_after is not None:
                chunk = min(chunk, stall_after - sent)
            piece = data[sent:sent + chunk]
            if drop_after is not None and sent + len(piece) > drop_after:
                piece = data[sent:drop_after]
                if piece:
                    self.wfile.write(piece)
                    self.wfile.flush()
                self.close_connection = True
                try:
                    self.connection.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
                return
            self.wfile.write(piece)
            sent += len(piece)
            if rate:
                self.wfile.flush()
                time.sleep(len(piece) / float(rate))

    def _stall(self):
        """Sends nothing more until the client closes the connection."""
        self.wfile.flush()
        self.close_connection = True
        while not select.select([self.connection], [], [], 0.1)[0]:
            pass

    def _write_endless(self, data, rule):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        rate = rule.get("rate")
        piece = data if not rate else data[:max(1, int(rate) // 20)]
        while len(piece) < 16384 and not rate:
            piece += data
        try:
            while True:
                self.wfile.write(piece)
                self.wfile.flush()
                if rate:
                    time.sleep(len(piece) / float(rate))
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            pass

    def do_HEAD(self):
        self.do_GET()

    def do_GET(self):
        path = self.path.split("?", 1)[0]
        nth = self._count(path)
        rng = self.headers.get("Range", "")
        self._log("%s %s %s" % (self.command, path, rng))
        rule = self._rule(path)
        if rule.get("delay_ms"):
            time.sleep(rule["delay_ms"] / 1000.0)
        while rule.get("hold"):
            time.sleep(0.02)
            rule = self._rule(path)
        status = rule.get("status")
        fail_times = rule.get("fail_times")
        if status and (fail_times is None or nth <= fail_times):
            if "body" in rule:
                body = rule["body"].encode("utf-8")
                self.send_response(int(status))
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Content-Type",
                                 rule.get("content_type", "text/html"))
                self.end_headers()
                if self.command != "HEAD":
                    self.wfile.write(body)
                return
            self._send_simple(int(status), ("status %s" % status).encode())
            return
        if rule.get("redirect"):
            self.send_response(302)
            self.send_header("Location", rule["redirect"])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        served = path
        if "body" in rule:
            data = rule["body"].encode("utf-8")
        else:
            rel = os.path.normpath(path.lstrip("/"))
            if rel.startswith("..") or os.path.isabs(rel):
                self._send_simple(403, b"forbidden")
                return
            full = os.path.join(self.server.root, rel)
            if os.path.isdir(full):
                full = os.path.join(full, "index.html")
            elif not os.path.splitext(full)[1] and os.path.isfile(full + ".html"):
                full = full + ".html"
            served = full
            if not os.path.isfile(full):
                self._send_simple(404, b"not found")
                return
            with open(full, "rb") as f:
                data = f.read()
        if rule.get("endless"):
            self._write_endless(data or b"endless ", rule)
            return
        headers = {}
        if rule.get("gzip"):
            data = gzip.compress(data)
            headers["Content-Encoding"] = "gzip"
        code = 200
        if rule.get("no_ranges"):
            rng = ""
        if rng.startswith("bytes="):
            first, _, last = rng[6:].partition("-")
            try:
                if first == "":
                    start = max(0, len(data) - int(last))
                    end = len(data) - 1
                else:
                    start = int(first)
                    end = int(last) if last else len(data) - 1
                end = min(end, len(data) - 1)
                if start > end or start >= len(data):
                    self.send_response(416)
                    self.send_header("Content-Range", "bytes */%d" % len(data))
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                headers["Content-Range"] = "bytes %d-%d/%d" % (start, end, len(data))
                data = data[start:end + 1]
                code = 206
            except ValueError:
                pass
        self.send_response(code)
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Content-Type", rule.get("content_type",
                                                  content_type(served)))
        if not rule.get("no_ranges"):
            self.send_header("Accept-Ranges", "bytes")
        for k, v in headers.items():
            self.send_header(k, v)
        self.end_headers()
        if self.command == "HEAD":
            return
        try:
            self._write_body(data, rule, nth)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            self.close_connection = True

    def do_POST(self):
        path = self.path.split("?", 1)[0]
        length = int(self.headers.get("Content-Length", "0") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        self._log("POST %s" % path)
        record = {
            "path": self.path,
            "scheme": self.server.scheme,
            "headers": {k: v for k, v in self.headers.items()},
            "body_b64": base64.b64encode(body).decode("ascii"),
        }
        with LOG_LOCK:
            with open(os.path.join(self.server.root, "_posts.jsonl"), "a") as f:
                f.write(json.dumps(record) + "\n")
        rule = self._rule(path)
        if rule.get("delay_ms"):
            time.sleep(rule["delay_ms"] / 1000.0)
        status = int(rule.get("status", 200))
        self._send_simple(status, b"ok")


class QuietServer(ThreadingHTTPServer):
    # Clients that refuse the certificate or hang up early are part of the
    # tests; their connections end without a traceback.
    def handle_error(self, request, client_address):
        error = sys.exc_info()[1]
        if isinstance(error, (ssl.SSLError, ConnectionError, TimeoutError)):
            return
        super().handle_error(request, client_address)


def hold_handshake(root, server_name):
    """Waits inside a TLS handshake as the rule "tls:<server_name>" asks."""
    rule = load_rules(root).get("tls:%s" % server_name, {})
    if not rule.get("delay_ms"):
        return
    count = 0
    with COUNTS_LOCK:
        key = "tls:%s" % server_name
        COUNTS[key] = count = COUNTS.get(key, 0) + 1
    if "delay_times" in rule and count > int(rule["delay_times"]):
        return
    time.sleep(rule["delay_ms"] / 1000.0)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", required=True)
    ap.add_argument("--port-file", required=True)
    ap.add_argument("--cert")
    ap.add_argument("--key")
    ap.add_argument("--port", type=int, default=0)
    args = ap.parse_args()
    server = QuietServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    server.root = os.path.abspath(args.root)
    server.scheme = "http"
    if args.cert:
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(args.cert, args.key)
        root = server.root
        ctx.sni_callback = lambda sock, name, context: hold_handshake(
            root, name) if name else None
        server.socket = ctx.wrap_socket(
            server.socket, server_side=True, do_handshake_on_connect=False
        )
        server.scheme = "https"
    tmp = args.port_file + ".tmp"
    with open(tmp, "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(tmp, args.port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
