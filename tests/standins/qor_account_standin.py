#!/usr/bin/env python3
"""A local stand-in for the Qor account service, for the tests.

It speaks the service's wire contract (JSON over HTTP, snake_case keys, error
bodies {"error": {"code", "message"}}) on 127.0.0.1 with an ephemeral port,
which it prints as the first line of its standard output. Python's standard
library only, so the C++ unit tests and the end-to-end tests can both start
it as a subprocess.

Endpoints of the account: POST /auth/register, POST /auth/verify-email (the
code goes to the log), GET /auth/salts, POST /auth/login, POST /auth/refresh
(refresh tokens stay valid), POST /auth/dek, GET /me/devices and
DELETE /me/devices/{id}. The account's services: GET /ai/quota (camelCase
counts), POST /ai/proxy (answers with the knob's text and counts the call)
and POST /auth/exchange (a transfer token, good once, for a whole session).
Backups: POST /backups (an upload ticket for
PUT /storage/{id}, which checks the size and SHA-256 that were registered
and answers {"status": "complete"}), GET /backups (newest first) and
GET /backups/{id}/download-url (a ticket for GET /storage/{id}).
Further endpoints join the ROUTES table below.

Knobs, under /_standin/ (all JSON):
  POST /_standin/fault     {"route": "POST /auth/login", "times": 1,
                            "status": 500, "body": "raw text",
                            "mutate": {"duplicate": "key"} | {"trailing": "text"}
                                    | {"float": "key"} | {"null": "key"}
                                    | {"drop": "key"} | {"set": {...}},
                            "delay_ms": 0, "stall": false, "hold": "name"}
                           the next `times` requests of that route get the
                           fault: a status and raw body in place of the
                           reply, a reply written with the change, a delay,
                           no answer at all until the stand-in stops, or an
                           answer held back until the test releases it.
  POST /_standin/release   {"name": "name"}  lets held answers go
  POST /_standin/expire-access-tokens   every access token issued so far
                                        is refused with UNAUTHORIZED
  POST /_standin/account   {"email", "auth_key", "salt1", "salt2", ...}
                           an account put in place, verified
  POST /_standin/reset     forget everything
  GET  /_standin/counters  {"POST /auth/login": 2, ...}
  GET  /_standin/requests  every request received, oldest first
  GET  /_standin/log       {"lines": [...]}
  GET  /_standin/state     accounts, devices and tokens
  POST /_standin/transfer-token {"email"}  mints a transfer token for the
                           account, as the web site would: {"token": ...}
  POST /_standin/ai-answer {"content": "..."}  what /ai/proxy answers

usage: qor_account_standin.py [--port N] [--log FILE]
"""

import argparse
import datetime
import hashlib
import json
import re
import secrets
import signal
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, unquote, urlsplit


class Reply:
    def __init__(self, status, body=None, raw=None, blob=None):
        self.status = status
        self.body = body  # a JSON value, written by the stand-in
        self.raw = raw    # or text sent as it is
        self.blob = blob  # or bytes sent as they are (a stored file)

    def text(self):
        if self.raw is not None:
            return self.raw
        if self.body is None:
            return ""
        return json.dumps(self.body, ensure_ascii=False, separators=(",", ":"))


def error(status, code, message):
    return Reply(status, {"error": {"code": code, "message": message}})


def now_text():
    return datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")


class Service:
    """The accounts, devices and tokens, behind one lock."""

    def __init__(self, log_path):
        self.lock = threading.Lock()
        self.log_path = log_path
        self.stopping = threading.Event()
        self.reset()

    def reset(self):
        self.accounts = {}
        self.devices = {}      # email -> {device id -> device}
        self.access = {}       # token -> {"email", "device_id", "expired"}
        self.refresh = {}      # token -> {"email", "device_id"}
        self.counters = {}
        self.requests = []
        self.faults = []
        self.lines = []
        self.holds = {}        # name -> threading.Event
        self.backups = []      # newest last: {"email", "meta", "data", "upload_token"}
        self.transfer = {}     # transfer token -> email; gone once used
        self.ai_answer = "A review from the official AI."
        self.ai_used = {}      # email -> calls today

    def log(self, line):
        self.lines.append(line)
        if self.log_path:
            with open(self.log_path, "a", encoding="utf-8") as f:
                f.write(line + "\n")

    def issue_tokens(self, email, device_id):
        access = "at-" + secrets.token_hex(16)
        refresh = "rt-" + secrets.token_hex(16)
        self.access[access] = {"email": email, "device_id": device_id, "expired": False}
        self.refresh[refresh] = {"email": email, "device_id": device_id}
        return access, refresh

    def bearer(self, handler):
        """The session of the request's access token, or an error reply."""
        header = handler.headers.get("Authorization", "")
        if not header.startswith("Bearer "):
            return None, error(401, "UNAUTHORIZED", "missing bearer token")
        session = self.access.get(header[len("Bearer "):])
        if session is None:
            return None, error(401, "INVALID_TOKEN", "unknown access token")
        if session["expired"]:
            return None, error(401, "UNAUTHORIZED", "access token expired")
        return session, None

    def take_fault(self, route):
        for fault in self.faults:
            if fault["route"] == route and fault["times"] > 0:
                fault["times"] -= 1
                return fault
        return None


def fields(body, record, names):
    """The body's values of `names`, or a 400 reply naming the first missing."""
    if not isinstance(body, dict):
        return None, error(400, "BAD_REQUEST", f"{record}: body is not an object")
    for name in names:
        if name not in body:
            return None, error(400, "BAD_REQUEST", f"{record}: missing field {name}")
    return [body[name] for name in names], None


# --- the account service's endpoints --------------------------------------

def register(svc, handler, body, match):
    values, bad = fields(body, "RegisterRequest", [
        "email", "auth_key", "salt1", "salt2", "wrapped_dek_kek",
        "wrapped_dek_recovery", "recovery_code", "e2e"])
    if bad:
        return bad
    email, auth_key, salt1, salt2, wrapped, wrapped_recovery, recovery_code, e2e = values
    if email in svc.accounts:
        return error(409, "EMAIL_EXISTS", "email already registered")
    code = "%06d" % secrets.randbelow(1000000)
    svc.accounts[email] = {
        "email": email, "auth_key": auth_key, "salt1": salt1, "salt2": salt2,
        "wrapped_dek_kek": wrapped, "wrapped_dek_recovery": wrapped_recovery,
        "recovery_code": recovery_code, "e2e": e2e, "verified": False,
        "verify_code": code,
    }
    svc.log(f"verification code for {email}: {code}")
    return Reply(200, {"expires_in": 600})


def verify_email(svc, handler, body, match):
    values, bad = fields(body, "VerifyRequest", ["email", "code"])
    if bad:
        return bad
    email, code = values
    account = svc.accounts.get(email)
    if account is None or account["verify_code"] != code:
        return error(400, "INVALID_CODE", "wrong or expired code")
    account["verified"] = True
    svc.log(f"verified {email}")
    return Reply(200, {"ok": True})


def salts(svc, handler, body, match):
    query = parse_qs(urlsplit(handler.path).query, keep_blank_values=True)
    email = query.get("email", [""])[0]
    account = svc.accounts.get(email)
    if account is None:
        return error(404, "NOT_FOUND", "no such account")
    return Reply(200, {"salt1": account["salt1"], "salt2": account["salt2"], "e2e": account["e2e"]})


def login(svc, handler, body, match):
    values, bad = fields(body, "LoginRequest", ["email", "auth_key", "device_id", "device_name", "platform"])
    if bad:
        return bad
    email, auth_key, device_id, device_name, platform = values
    account = svc.accounts.get(email)
    if account is None or account["auth_key"] != auth_key:
        return error(401, "INVALID_CREDENTIALS", "wrong e-mail or password")
    if not account["verified"]:
        return error(403, "EMAIL_NOT_VERIFIED", "verify the e-mail address first")
    devices = svc.devices.setdefault(email, {})
    stamp = now_text()
    entry = devices.setdefault(device_id, {"id": device_id, "created_at": stamp})
    entry.update({"name": device_name, "platform": platform, "last_seen_at": stamp})
    access, refresh = svc.issue_tokens(email, device_id)
    svc.log(f"login {email} device {device_id}")
    return Reply(200, {
        "access_token": access, "expires_in": 3600, "refresh_token": refresh,
        "wrapped_dek_kek": account["wrapped_dek_kek"] or None, "e2e": account["e2e"],
    })


def refresh(svc, handler, body, match):
    values, bad = fields(body, "RefreshRequest", ["refresh_token"])
    if bad:
        return bad
    session = svc.refresh.get(values[0])
    if session is None:
        return error(401, "INVALID_REFRESH_TOKEN", "unknown refresh token")
    access = "at-" + secrets.token_hex(16)
    svc.access[access] = {"email": session["email"], "device_id": session["device_id"], "expired": False}
    svc.log(f"refresh {session['email']}")
    return Reply(200, {"access_token": access, "expires_in": 3600})


def store_dek(svc, handler, body, match):
    session, bad = svc.bearer(handler)
    if bad:
        return bad
    values, bad = fields(body, "DekRequest", ["wrapped_dek_kek"])
    if bad:
        return bad
    svc.accounts[session["email"]]["wrapped_dek_kek"] = values[0]
    svc.log(f"dek stored for {session['email']}")
    return Reply(200, {"ok": True})


def list_devices(svc, handler, body, match):
    session, bad = svc.bearer(handler)
    if bad:
        return bad
    devices = list(svc.devices.get(session["email"], {}).values())
    return Reply(200, {"devices": [
        {k: d[k] for k in ("id", "name", "platform", "created_at", "last_seen_at")} for d in devices]})


def revoke_device(svc, handler, body, match):
    session, bad = svc.bearer(handler)
    if bad:
        return bad
    device_id = unquote(match.group(1))
    devices = svc.devices.get(session["email"], {})
    if device_id not in devices:
        return error(404, "NOT_FOUND", "no such device")
    del devices[device_id]
    for table in (svc.access, svc.refresh):
        for token in [t for t, s in table.items()
                      if s["email"] == session["email"] and s["device_id"] == device_id]:
            del table[token]
    svc.log(f"device revoked {device_id}")
    return Reply(204)


AI_DAILY_CALLS = 50
AI_TOKENS_PER_CALL = 1000


def ai_quota(svc, handler, body, match):
    session, bad = svc.bearer(handler)
    if bad:
        return bad
    used = svc.ai_used.get(session["email"], 0)
    return Reply(200, {
        "available": True, "dailyCalls": AI_DAILY_CALLS, "usedCalls": used,
        "remainingCalls": AI_DAILY_CALLS - used, "dailyTokens": AI_DAILY_CALLS * AI_TOKENS_PER_CALL,
        "usedTokens": used * AI_TOKENS_PER_CALL,
        "remainingTokens": (AI_DAILY_CALLS - used) * AI_TOKENS_PER_CALL,
        "resetAt": "2099-01-01T00:00:00Z"})


def ai_proxy(svc, handler, body, match):
    session, bad = svc.bearer(handler)
    if bad:
        return bad
    values, bad = fields(body, "AiProxyRequest", ["system", "user", "temperature"])
    if bad:
        return bad
    svc.ai_used[session["email"]] = svc.ai_used.get(session["email"], 0) + 1
    return Reply(200, {"content": svc.ai_answer, "model": "standin"})


def exchange(svc, handler, body, match):
    values, bad = fields(body, "ExchangeRequest", ["transfer_token", "device_id", "device_name"])
    if bad:
        return bad
    token, device_id, device_name = values
    email = svc.transfer.pop(token, None)
    if email is None or email not in svc.accounts:
        return error(401, "INVALID_TRANSFER_TOKEN", "transfer token unknown or used")
    account = svc.accounts[email]
    devices = svc.devices.setdefault(email, {})
    stamp = now_text()
    entry = devices.setdefault(device_id, {"id": device_id, "created_at": stamp})
    entry.update({"name": device_name, "platform": "desktop", "last_seen_at": stamp})
    access, refresh_token = svc.issue_tokens(email, device_id)
    svc.log(f"exchange {email} device {device_id}")
    return Reply(200, {
        "email": email, "auth_key": account["auth_key"], "salt1": account["salt1"],
        "salt2": account["salt2"], "wrapped_dek_kek": account["wrapped_dek_kek"] or None,
        "access_token": access, "expires_in": 3600, "refresh_token": refresh_token,
        "e2e": account["e2e"]})


def backup_of(svc, backup_id, email=None):
    for entry in svc.backups:
        if entry["meta"]["id"] == backup_id and (email is None or entry["email"] == email):
            return entry
    return None


def create_backup(svc, handler, body, match):
    session, bad = svc.bearer(handler)
    if bad:
        return bad
    values, bad = fields(body, "CreateBackupRequest", ["filename", "size", "sha256"])
    if bad:
        return bad
    filename, size, sha256 = values
    backup_id = "bk-" + secrets.token_hex(8)
    token = secrets.token_hex(16)
    svc.backups.append({"email": session["email"], "data": None, "upload_token": token, "meta": {
        "id": backup_id, "seq": len(svc.backups) + 1, "filename": filename, "size": size,
        "sha256": sha256, "status": "pending", "created_at": now_text()}})
    svc.log(f"backup created {backup_id} {filename}")
    return Reply(200, {"id": backup_id, "upload": {
        "method": "PUT", "url": f"/storage/{backup_id}", "headers": {"X-Upload-Token": token}}})


def list_backups(svc, handler, body, match):
    session, bad = svc.bearer(handler)
    if bad:
        return bad
    mine = [e for e in svc.backups if e["email"] == session["email"]]
    return Reply(200, {"limit_bytes": 1 << 30, "used_bytes": sum(len(e["data"] or b"") for e in mine),
                       "backups": [dict(e["meta"]) for e in reversed(mine)]})


def download_url(svc, handler, body, match):
    session, bad = svc.bearer(handler)
    if bad:
        return bad
    backup_id = unquote(match.group(1))
    if backup_of(svc, backup_id, session["email"]) is None:
        return error(404, "NOT_FOUND", "no such backup")
    return Reply(200, {"id": backup_id, "download": {
        "method": "GET", "url": f"/storage/{backup_id}", "headers": None}})


def storage_put(svc, handler, body, match):
    entry = backup_of(svc, unquote(match.group(1)))
    if entry is None or handler.headers.get("X-Upload-Token") != entry["upload_token"]:
        return Reply(403, raw="<Error>AccessDenied</Error>")
    if handler.headers.get("Authorization"):
        return Reply(400, raw="<Error>a ticket carries no credentials</Error>")
    data = handler.raw_body
    meta = entry["meta"]
    if len(data) != meta["size"] or hashlib.sha256(data).hexdigest() != meta["sha256"]:
        meta["status"] = "corrupt"
        return Reply(400, raw="<Error>BadDigest</Error>")
    entry["data"] = data
    meta["status"] = "complete"
    svc.log(f"backup stored {meta['id']} {len(data)} bytes")
    return Reply(200, {"status": "complete"})


def storage_get(svc, handler, body, match):
    entry = backup_of(svc, unquote(match.group(1)))
    if entry is None or entry["data"] is None:
        return Reply(404, raw="<Error>NoSuchKey</Error>")
    return Reply(200, blob=entry["data"])


# (method, path pattern, counter name, handler)
ROUTES = [
    ("POST", r"/auth/register", "POST /auth/register", register),
    ("POST", r"/auth/verify-email", "POST /auth/verify-email", verify_email),
    ("GET", r"/auth/salts", "GET /auth/salts", salts),
    ("POST", r"/auth/login", "POST /auth/login", login),
    ("POST", r"/auth/refresh", "POST /auth/refresh", refresh),
    ("POST", r"/auth/dek", "POST /auth/dek", store_dek),
    ("GET", r"/me/devices", "GET /me/devices", list_devices),
    ("DELETE", r"/me/devices/([^/?]*)", "DELETE /me/devices/{id}", revoke_device),
    ("POST", r"/backups", "POST /backups", create_backup),
    ("GET", r"/backups", "GET /backups", list_backups),
    ("GET", r"/backups/([^/?]*)/download-url", "GET /backups/{id}/download-url", download_url),
    ("PUT", r"/storage/([^/?]*)", "PUT /storage/{id}", storage_put),
    ("GET", r"/storage/([^/?]*)", "GET /storage/{id}", storage_get),
    ("GET", r"/ai/quota", "GET /ai/quota", ai_quota),
    ("POST", r"/ai/proxy", "POST /ai/proxy", ai_proxy),
    ("POST", r"/auth/exchange", "POST /auth/exchange", exchange),
]


# --- the test's knobs -------------------------------------------------------

def control(svc, method, path, body):
    if method == "POST" and path == "/_standin/fault":
        fault = {"route": body["route"], "times": body.get("times", 1), "status": body.get("status"),
                 "body": body.get("body"), "mutate": body.get("mutate"),
                 "delay_ms": body.get("delay_ms", 0), "stall": body.get("stall", False),
                 "hold": body.get("hold")}
        if fault["hold"]:
            svc.holds.setdefault(fault["hold"], threading.Event())
        svc.faults.append(fault)
        return Reply(200, {"ok": True})
    if method == "POST" and path == "/_standin/expire-access-tokens":
        for session in svc.access.values():
            session["expired"] = True
        return Reply(200, {"ok": True})
    if method == "POST" and path == "/_standin/account":
        account = {"auth_key": "", "salt1": "", "salt2": "", "wrapped_dek_kek": "",
                   "wrapped_dek_recovery": None, "recovery_code": None, "e2e": True,
                   "verified": True, "verify_code": ""}
        account.update(body)
        svc.accounts[account["email"]] = account
        return Reply(200, {"ok": True})
    if method == "POST" and path == "/_standin/release":
        svc.holds.setdefault(body["name"], threading.Event()).set()
        return Reply(200, {"ok": True})
    if method == "POST" and path == "/_standin/reset":
        for event in svc.holds.values():
            event.set()
        svc.reset()
        return Reply(200, {"ok": True})
    if method == "GET" and path == "/_standin/counters":
        return Reply(200, svc.counters)
    if method == "GET" and path == "/_standin/requests":
        return Reply(200, svc.requests)
    if method == "GET" and path == "/_standin/log":
        return Reply(200, {"lines": svc.lines})
    if method == "POST" and path == "/_standin/transfer-token":
        token = "tt-" + secrets.token_hex(16)
        svc.transfer[token] = body["email"]
        return Reply(200, {"token": token})
    if method == "POST" and path == "/_standin/ai-answer":
        svc.ai_answer = body["content"]
        return Reply(200, {"ok": True})
    if method == "GET" and path == "/_standin/state":
        return Reply(200, {"accounts": svc.accounts, "devices": svc.devices,
                           "access_tokens": svc.access, "refresh_tokens": list(svc.refresh)})
    return error(404, "NOT_FOUND", "no such knob")


def mutated(reply, change):
    """The reply's JSON text with one fault written into it."""
    body = dict(reply.body) if isinstance(reply.body, dict) else reply.body
    if "drop" in change:
        body.pop(change["drop"], None)
    if "null" in change:
        body[change["null"]] = None
    if "set" in change:
        body.update(change["set"])
    text = json.dumps(body, ensure_ascii=False, separators=(",", ":"))
    if "float" in change:
        key = change["float"]
        text = re.sub(r'("%s":)(-?\d+)' % re.escape(key), r"\g<1>\g<2>.0", text)
    if "duplicate" in change:
        key = change["duplicate"]
        text = text[:-1] + "," + json.dumps(key) + ":" + json.dumps(body.get(key)) + "}"
    if "trailing" in change:
        text += change["trailing"]
    return Reply(reply.status, raw=text)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "QorStandin/1"

    def log_message(self, *args):
        pass

    def handle_any(self):
        svc = self.server.service
        length = int(self.headers.get("Content-Length") or 0)
        raw = self.rfile.read(length) if length else b""
        self.raw_body = raw
        path = urlsplit(self.path).path
        try:
            body = json.loads(raw) if raw else None
        except ValueError:
            body = raw.decode("utf-8", "replace")
        with svc.lock:
            if path.startswith("/_standin/"):
                self.send(control(svc, self.command, path, body or {}))
                return
            svc.requests.append({
                "method": self.command, "path": self.path, "body": raw.decode("utf-8", "replace"),
                "authorization": self.headers.get("Authorization"),
                "content_type": self.headers.get("Content-Type")})
            for method, pattern, name, func in ROUTES:
                match = re.fullmatch(pattern, path)
                if match and method == self.command:
                    break
            else:
                self.send(error(404, "NOT_FOUND", f"no route {self.command} {path}"))
                return
            svc.counters[name] = svc.counters.get(name, 0) + 1
            fault = svc.take_fault(name)
            if fault is None or fault["status"] is None or fault["mutate"]:
                reply = func(svc, self, body, match)
            if fault is not None:
                if fault["status"] is not None:
                    reply = Reply(fault["status"], raw=fault["body"] or "")
                elif fault["body"] is not None:
                    reply = Reply(reply.status, raw=fault["body"])
                if fault["mutate"]:
                    reply = mutated(reply, fault["mutate"])
        if fault is not None and fault["stall"]:
            # No answer at all: the client's own deadline or cancellation
            # has to end its wait.
            while not svc.stopping.wait(0.05):
                pass
            return
        if fault is not None and fault["hold"]:
            held = svc.holds[fault["hold"]]
            while not held.wait(0.05) and not svc.stopping.is_set():
                pass
        if fault is not None and fault["delay_ms"]:
            time.sleep(fault["delay_ms"] / 1000.0)
        self.send(reply)

    def send(self, reply):
        data = reply.blob if reply.blob is not None else reply.text().encode("utf-8")
        self.send_response(reply.status)
        if reply.blob is not None:
            self.send_header("Content-Type", "application/octet-stream")
        elif data:
            self.send_header("Content-Type", "application/json")
        if reply.status not in (204, 304):
            self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if data and self.command != "HEAD":
            self.wfile.write(data)

    do_GET = do_POST = do_PUT = do_DELETE = handle_any


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A client that hung up (a size limit, a deadline) is part of the
        # tests, not a fault of the stand-in.
        if not isinstance(sys.exc_info()[1], (ConnectionError, TimeoutError)):
            super().handle_error(request, client_address)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--log", default=None)
    args = parser.parse_args()
    server = Server(("127.0.0.1", args.port), Handler)
    server.service = Service(args.log)
    print(server.server_address[1], flush=True)
    try:
        server.serve_forever()
    finally:
        server.service.stopping.set()
        server.server_close()


def stop(*_):
    raise SystemExit(0)


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, stop)
    main()
