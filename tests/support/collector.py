#!/usr/bin/python3
"""An analytics collector on loopback for the upload tests.

Takes POSTs of {"install": ..., "events": [...]} and prints each batch as a JSON line with the
events' ids, names and parameters, in arrival order; the first line gives the port. --port binds
a given port (a collector that "comes back"); --fail N answers the first N posts with 503; a
body that is not UTF-8 JSON is answered 400, as is any batch holding an event named by --refuse
(repeatable); --cert and --key serve HTTPS. It stops on SIGTERM or after --lifetime seconds.
"""
import argparse
import http.server
import json
import signal
import ssl
import sys
import threading


def emit(**fields):
    print(json.dumps(fields), flush=True)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--fail", type=int, default=0)
    p.add_argument("--refuse", action="append", default=[])
    p.add_argument("--lifetime", type=float, default=60.0)
    p.add_argument("--cert")
    p.add_argument("--key")
    args = p.parse_args()
    state = {"fail": args.fail}

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            if state["fail"] > 0:
                state["fail"] -= 1
                emit(event="refused")
                self.send_response(503)
                self.end_headers()
                return
            try:
                batch = json.loads(body)
            except ValueError:  # UnicodeDecodeError included
                emit(event="malformed")
                self.send_response(400)
                self.end_headers()
                return
            names = [e["name"] for e in batch["events"]]
            if any(n in args.refuse for n in names):
                emit(event="refused-batch", names=names)
                self.send_response(400)
                self.end_headers()
                return
            emit(event="batch", install=batch["install"], ids=[e["id"] for e in batch["events"]],
                 names=[e["name"] for e in batch["events"]],
                 params=[e["params"] for e in batch["events"]], content_type=self.headers.get("Content-Type"))
            self.send_response(200)
            self.send_header("Content-Length", "0")
            self.end_headers()

        def log_message(self, *a):
            pass

    server = http.server.HTTPServer(("127.0.0.1", args.port), Handler)
    if args.cert:
        tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        tls.load_cert_chain(args.cert, args.key)
        server.socket = tls.wrap_socket(server.socket, server_side=True)
    emit(event="ready", port=server.server_address[1])
    signal.signal(signal.SIGTERM, lambda *a: threading.Thread(target=server.shutdown).start())
    timer = threading.Timer(args.lifetime, server.shutdown)
    timer.daemon = True
    timer.start()
    server.serve_forever()
    sys.exit(0)


if __name__ == "__main__":
    main()
