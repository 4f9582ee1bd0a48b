"""A threaded HTTP server on loopback for the end-to-end stand-ins.

Each stand-in brings its own request handler; this runs it on an ephemeral
port in a daemon thread and stops it cleanly when the test is done.
"""
import threading
from http.server import ThreadingHTTPServer


class LoopbackHttpServer:
    def __init__(self, handler_class):
        self._server = ThreadingHTTPServer(("127.0.0.1", 0), handler_class)
        self._server.daemon_threads = True
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)
        self._thread.start()

    @property
    def origin(self):
        host, port = self._server.server_address[:2]
        return f"http://{host}:{port}"

    def stop(self):
        self._server.shutdown()
        self._server.server_close()
        self._thread.join(5)
