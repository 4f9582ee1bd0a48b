"""End-to-end: a session file that the program did not write never stops the
start. With a named pipe, the record's values as an array, or a file over
1 MiB at <data>/qor-state.json, the real program starts, answers
`qor_status` signed out, and leaves the file as it found it until a save
replaces it."""

import json
import os
import stat
import unittest

import kvdriver as kv

SIGNED_IN = {
    "serverUrl": "http://127.0.0.1:9",
    "email": "ada@example.test",
    "deviceId": "5e0c1bde-29a6-4f55-a3f4-2ffa4a1f0d61",
    "salt1": "00112233445566778899aabbccddeeff",
    "salt2": "ffeeddccbbaa99887766554433221100",
    "authKey": "a" * 64,
    "wrappedDekKek": "W" * 80,
    "accessToken": "access-1",
    "refreshToken": "refresh-1",
    "e2e": True,
}


def named_pipe(path):
    os.mkfifo(path, 0o600)


def values_as_an_array(path):
    with open(path, "w", encoding="utf-8") as f:
        json.dump(list(SIGNED_IN.values()), f)


def over_one_mib(path):
    # A whole record followed by white space: only its size is at fault.
    with open(path, "w", encoding="utf-8") as f:
        f.write(json.dumps(SIGNED_IN, indent=2) + " " * (1 << 20))


class SessionFileTest(unittest.TestCase):

    def setUp(self):
        self.display = kv.Display().__enter__()

    def tearDown(self):
        self.display.__exit__(None, None, None)

    def test_a_session_file_the_program_did_not_write_starts_signed_out(self):
        for put in (named_pipe, values_as_an_array, over_one_mib):
            with self.subTest(put.__name__):
                profile = kv.Profile()
                try:
                    os.makedirs(profile.data_dir)
                    path = os.path.join(profile.data_dir, "qor-state.json")
                    put(path)
                    before = os.stat(path)
                    with kv.Session(self.display, profile) as app:
                        app.wait_for_page()
                        status = app.invoke("qor_status")
                        self.assertFalse(status["loggedIn"])
                        self.assertIsNone(status["email"])
                    after = os.stat(path)
                    self.assertEqual(stat.S_IFMT(after.st_mode), stat.S_IFMT(before.st_mode))
                    self.assertEqual((after.st_size, after.st_mtime_ns), (before.st_size, before.st_mtime_ns))
                finally:
                    profile.remove()


if __name__ == "__main__":
    unittest.main()
