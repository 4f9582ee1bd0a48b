#!/usr/bin/env python3
"""A real WebDAV server for the tests: Debian's lighttpd with mod_webdav and
Basic authorization, serving a folder of the test's own on an ephemeral
loopback port.

Run it as a program; it prints one JSON line and then becomes lighttpd:

    python3 webdav_server.py --root DIR --state-dir DIR --user U --password P
    -> {"origin": "http://127.0.0.1:PORT", "port": PORT, "pid": PID, "root": DIR}

The printed pid is this process's, which stays lighttpd's after the exec, so
the caller stops the server by it (SIGKILL) and reaps it like any child. The
listening socket is bound here, before lighttpd starts, and handed over the
way systemd hands one over: the port is known at once, no other program can
take it in between, and a request sent before lighttpd is up simply waits in
the socket's queue. Nothing of the system's own lighttpd service is used.

From Python, `start()` does the same and returns a handle with `stop()`.
"""
import argparse
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def lighttpd_binary():
    found = shutil.which("lighttpd") or shutil.which("lighttpd", path="/usr/sbin:/sbin")
    if not found:
        sys.exit("lighttpd is not installed (Debian packages lighttpd and lighttpd-mod-webdav)")
    return found


def lighttpd_quote(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def write_config(state_dir, root, port, user, password):
    users = os.path.join(state_dir, "users")
    with open(users, "w", encoding="utf-8") as f:
        f.write(f"{user}:{password}\n")
    os.chmod(users, 0o600)
    conf = os.path.join(state_dir, "lighttpd.conf")
    with open(conf, "w", encoding="utf-8") as f:
        f.write(f"""
server.document-root = {lighttpd_quote(root)}
server.bind = "127.0.0.1"
server.port = {port}
server.systemd-socket-activation = "enable"
server.errorlog = {lighttpd_quote(os.path.join(state_dir, "error.log"))}
server.upload-dirs = ( {lighttpd_quote(state_dir)} )
server.modules = ( "mod_auth", "mod_authn_file", "mod_webdav" )
# A wrong password is answered at once, not after the pause that slows
# guessing down: the tests send wrong ones on purpose.
server.feature-flags = ( "auth.delay-invalid-creds" => "disable" )
webdav.activate = "enable"
webdav.is-readonly = "disable"
auth.backend = "plain"
auth.backend.plain.userfile = {lighttpd_quote(users)}
auth.require = ( "/" => ( "method" => "basic", "realm" => "kelvarion-tests",
                          "require" => "valid-user" ) )
""")
    return conf


def parse_args(argv):
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--root", required=True, help="the folder served, created if missing")
    p.add_argument("--state-dir", required=True, help="config, user file and logs go here")
    p.add_argument("--user", required=True)
    p.add_argument("--password", required=True)
    return p.parse_args(argv)


def main(argv):
    args = parse_args(argv)
    root = os.path.abspath(args.root)
    state_dir = os.path.abspath(args.state_dir)
    os.makedirs(root, exist_ok=True)
    os.makedirs(state_dir, exist_ok=True)
    binary = lighttpd_binary()

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(128)
    port = listener.getsockname()[1]
    conf = write_config(state_dir, root, port, args.user, args.password)

    print(json.dumps({"origin": f"http://127.0.0.1:{port}", "port": port,
                      "pid": os.getpid(), "root": root}), flush=True)

    # The hand-over: the socket as descriptor 3, announced for this pid.
    os.dup2(listener.fileno(), 3, inheritable=True)
    os.set_inheritable(3, True)
    devnull = os.open(os.devnull, os.O_RDWR)
    os.dup2(devnull, 0)
    os.dup2(devnull, 1)
    env = dict(os.environ, LISTEN_FDS="1", LISTEN_PID=str(os.getpid()))
    env.pop("LISTEN_FDNAMES", None)
    os.execve(binary, [binary, "-D", "-f", conf], env)


class Running:
    def __init__(self, process, info, state_dir, owned_dir):
        self.process = process
        self.origin = info["origin"]
        self.port = info["port"]
        self.pid = info["pid"]
        self.root = info["root"]
        self.state_dir = state_dir
        self._owned_dir = owned_dir

    def url(self, path=""):
        return self.origin + "/" + path.lstrip("/")

    def stop(self):
        # SIGKILL: lighttpd looks at its signal flag only between two waits of
        # up to a second, so SIGTERM costs a second now and then, and every
        # request it answered is on disk already.
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        if self._owned_dir:
            shutil.rmtree(self._owned_dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def start(user="alice", password="s3cret pass", root=None, state_dir=None):
    """Starts a server; its folders default to a temporary folder removed by stop()."""
    owned = None
    if root is None or state_dir is None:
        owned = tempfile.mkdtemp(prefix="kv-webdav-")
        root = root or os.path.join(owned, "root")
        state_dir = state_dir or os.path.join(owned, "lighttpd")
    process = subprocess.Popen(
        [sys.executable, os.path.join(HERE, "webdav_server.py"), "--root", root,
         "--state-dir", state_dir, "--user", user, "--password", password],
        stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
    line = process.stdout.readline()
    process.stdout.close()
    if not line:
        process.wait()
        raise RuntimeError("the WebDAV server did not start")
    return Running(process, json.loads(line), state_dir, owned)


if __name__ == "__main__":
    main(sys.argv[1:])
