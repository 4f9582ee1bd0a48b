"""A stand-in AI provider on loopback for end-to-end tests.

It speaks both wire formats the program uses: POST {base}/chat/completions
(OpenAI-compatible, bearer key) and POST {base}/messages (Anthropic-style,
x-api-key). A wrong key gets 401, as real providers answer; every request is
recorded.

    with ProviderStandin(answer="## Review", delay=15) as ai:
        ai.base_url  # "http://127.0.0.1:PORT/v1"
"""

import json
import threading
import time
from http.server import BaseHTTPRequestHandler

from loopback_http import LoopbackHttpServer

KEY = "sk-standin-key"


class ProviderStandin:
    def __init__(self, answer="stand-in answer", key=KEY, delay=0.0):
        self.answer = answer
        self.key = key
        # Seconds each answer waits, as a slow provider's would.
        self.delay = delay
        self.requests = []
        self._lock = threading.Lock()
        self._server = None

    @property
    def base_url(self):
        return self._server.origin + "/v1"

    def recorded(self):
        with self._lock:
            return list(self.requests)

    def __enter__(self):
        standin = self

        class Handler(BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_POST(self):
                length = int(self.headers.get("Content-Length") or 0)
                raw = self.rfile.read(length)
                try:
                    body = json.loads(raw or b"{}")
                except ValueError:
                    body = None
                with standin._lock:
                    standin.requests.append({"path": self.path, "headers": dict(self.headers), "body": body})
                if self.path == "/v1/chat/completions":
                    authorized = self.headers.get("Authorization") == f"Bearer {standin.key}"
                    reply = {"id": "chatcmpl-standin", "object": "chat.completion",
                             "choices": [{"index": 0, "finish_reason": "stop",
                                          "message": {"role": "assistant", "content": standin.answer}}]}
                elif self.path == "/v1/messages":
                    authorized = self.headers.get("x-api-key") == standin.key
                    reply = {"id": "msg-standin", "type": "message", "role": "assistant",
                             "content": [{"type": "text", "text": standin.answer}]}
                else:
                    self._send(404, {"error": {"message": "not found"}})
                    return
                if standin.delay:
                    time.sleep(standin.delay)
                if not authorized:
                    self._send(401, {"error": {"message": "invalid api key", "type": "authentication_error"}})
                    return
                self._send(200, reply)

            def _send(self, status, payload):
                data = json.dumps(payload).encode()
                self.send_response(status)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

        self._server = LoopbackHttpServer(Handler)
        return self

    def __exit__(self, *exc):
        self._server.stop()
