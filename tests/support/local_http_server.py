#!/usr/bin/python3
"""The tests' update service: serves a folder on 127.0.0.1, over http or (with --tls) https.

Paths named in the behaviours file answer otherwise, one line each, re-read at every request:
    PATH 404                    status 404
    PATH stall                  the file's headers, then nothing until the server stops
    PATH short                  the file's headers, then half its body, then the connection closes
    PATH lacking N              the file's headers, then its body but its last N bytes, then the close
    PATH oversized N            N zero bytes with their length announced
    PATH unannounced N          N zero bytes without a length; the connection close ends them
    PATH trickle MS             the file in eight pieces, MS milliseconds apart
Prints "Serving HTTP on 127.0.0.1 port P" once it listens; logs each request on standard error.

Usage: local_http_server.py ROOT BEHAVIOURS [--tls CERT KEY]
"""

import functools
import http.server
import os
import ssl
import sys
import time


class Handler(http.server.SimpleHTTPRequestHandler):
    behaviours = ""

    def behaviour(self):
        try:
            with open(self.behaviours, encoding="utf-8") as f:
                for line in f:
                    fields = line.split()
                    if fields and fields[0] == self.path:
                        return fields[1:]
        except OSError:
            pass
        return None

    def send_zeros(self, count, announced):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if announced:
            self.send_header("Content-Length", str(count))
        self.end_headers()
        chunk = bytes(65536)
        try:
            while count > 0:
                self.wfile.write(chunk[:min(count, len(chunk))])
                count -= len(chunk)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass
        self.close_connection = True

    def send_file_headers(self):
        path = self.translate_path(self.path)
        with open(path, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        return body

    def do_GET(self):
        action = self.behaviour()
        if action is None:
            return super().do_GET()
        kind = action[0]
        if kind == "404":
            self.send_error(404)
        elif kind == "stall":
            self.send_file_headers()
            self.wfile.flush()
            while True:
                time.sleep(1)
        elif kind == "short":
            body = self.send_file_headers()
            self.wfile.write(body[:len(body) // 2])
            self.close_connection = True
        elif kind == "lacking":
            body = self.send_file_headers()
            self.wfile.write(body[:max(0, len(body) - int(action[1]))])
            self.close_connection = True
        elif kind == "trickle":
            body = self.send_file_headers()
            piece = max(1, (len(body) + 7) // 8)
            for start in range(0, len(body), piece):
                self.wfile.write(body[start:start + piece])
                self.wfile.flush()
                time.sleep(int(action[1]) / 1000)
        elif kind in ("oversized", "unannounced"):
            self.send_zeros(int(action[1]), kind == "oversized")
        else:
            self.send_error(500)


def main():
    root, behaviours = sys.argv[1], sys.argv[2]
    Handler.behaviours = behaviours
    handler = functools.partial(Handler, directory=root)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    if len(sys.argv) > 3 and sys.argv[3] == "--tls":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[4], sys.argv[5])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(f"Serving HTTP on 127.0.0.1 port {server.server_address[1]}", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
