"""The maker's update host on loopback for the end-to-end tests, and the
minisign key pair that signs its packages.

The stand-in serves the manifest at the updater's path and one package, each
as the test sets it, and can hold the package half way until the test lets
it go on, so a running download can be looked at. The key pair is made with
Debian's minisign for one test, in that test's own folder."""

import base64
import http.server
import json
import os
import subprocess
import threading

MANIFEST_PATH = "/updates/kelvarion-qor-latest.json"
PACKAGE_PATH = "/packages/kelvarion"


class MinisignKey:
    def __init__(self, folder):
        os.makedirs(folder, exist_ok=True)
        self.folder = folder
        self.public_file = os.path.join(folder, "minisign.pub")
        self.secret_file = os.path.join(folder, "minisign.key")
        subprocess.run(["minisign", "-G", "-W", "-f", "-p", self.public_file, "-s", self.secret_file],
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)

    def public_key(self):
        """The updater setting's form: the Base64 of the public-key file."""
        with open(self.public_file, "rb") as f:
            return base64.b64encode(f.read()).decode()

    def sign(self, path, version):
        """The manifest's form of the signature of the file at `path`, signed
        as the maker signs a release: the trusted comment names its version."""
        return self.sign_with_comment(path, "version:" + version)

    def sign_with_comment(self, path, trusted_comment):
        signature = path + ".minisig"
        subprocess.run(["minisign", "-S", "-s", self.secret_file, "-m", path, "-x", signature,
                        "-t", trusted_comment], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       check=True)
        with open(signature, "rb") as f:
            return base64.b64encode(f.read()).decode()


class UpdateStandin:
    def __init__(self):
        self.lock = threading.Lock()
        self.manifest = (204, b"")
        self.package = b""
        self.hold = False
        self.released = threading.Event()
        self.held = threading.Event()
        self.requests = []
        standin = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def do_GET(self):
                with standin.lock:
                    standin.requests.append(self.path)
                if self.path == MANIFEST_PATH:
                    status, body = standin.manifest
                    self.answer(status, body, "application/json")
                elif self.path == PACKAGE_PATH:
                    self.send_package()
                else:
                    self.answer(404, b"not found", "text/plain")

            def answer(self, status, body, kind):
                self.send_response(status)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Connection", "close")
                self.end_headers()
                self.wfile.write(body)

            def send_package(self):
                body = standin.package
                self.send_response(200)
                self.send_header("Content-Type", "application/octet-stream")
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Connection", "close")
                self.end_headers()
                half = len(body) // 2 if standin.hold else len(body)
                self.wfile.write(body[:half])
                self.wfile.flush()
                if half < len(body):
                    standin.held.set()
                    standin.released.wait(120)
                    self.wfile.write(body[half:])

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.released.set()
        self.server.shutdown()
        self.server.server_close()

    @property
    def origin(self):
        return f"http://127.0.0.1:{self.server.server_address[1]}"

    @property
    def manifest_url(self):
        return self.origin + MANIFEST_PATH

    def offer(self, version, signature, notes="Faster start.\nFewer clicks."):
        manifest = {"version": version, "notes": notes, "pub_date": "2026-12-01T10:00:00Z",
                    "platforms": {"linux-x86_64": {"url": self.origin + PACKAGE_PATH, "signature": signature}}}
        self.manifest = (200, json.dumps(manifest).encode())

    def set_package(self, data, hold=False):
        """The package's bytes; with hold, the second half waits for release()."""
        self.package = data
        self.hold = hold
        self.released.clear()
        self.held.clear()

    def release(self):
        self.released.set()

    def count(self, path):
        with self.lock:
            return self.requests.count(path)
