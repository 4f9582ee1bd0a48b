"""The front-end packer (app/cmake/pack_assets.cmake), run as the build runs it.

The executable embeds whatever the packer lists, so these check the list
against real folders: every file of the built front end is in it under its
served path and decompresses to its source, the app's own page stands in when
no front end was built, and the list is rewritten exactly when a file changed
(the object that embeds the files is rebuilt by the list alone).
"""
import os
import re
import shutil
import subprocess
import tempfile
import unittest

CMAKE = os.environ.get("KV_CMAKE", "cmake")
BROTLI = os.environ.get("KV_BROTLI", "brotli")
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
PACKER = os.path.join(ROOT, "app", "cmake", "pack_assets.cmake")
FALLBACK = os.path.join(ROOT, "app", "fallback")

ENTRY = re.compile(r'^KV_ASSET\((kv_asset_\d+), "([^"]+)", "([^"]+)"\)$')


class PackerTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="kv-pack-")
        self.dist = os.path.join(self.tmp, "dist")
        self.out = os.path.join(self.tmp, "packed")

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def write(self, rel, data):
        path = os.path.join(self.dist, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)

    def pack(self):
        return subprocess.run(
            [CMAKE, f"-DWEB_DIST={self.dist}", f"-DFALLBACK_DIR={FALLBACK}", f"-DOUT_DIR={self.out}",
             f"-DBROTLI={BROTLI}", "-P", PACKER],
            capture_output=True, text=True)

    def pack_ok(self):
        r = self.pack()
        self.assertEqual(r.returncode, 0, r.stderr)

    def inc(self):
        with open(os.path.join(self.out, "assets.inc")) as f:
            return f.read()

    def entries(self):
        """Served path -> packed file, in the list's order."""
        found = {}
        for line in self.inc().splitlines():
            if line.startswith("//"):
                continue
            m = ENTRY.match(line)
            self.assertIsNotNone(m, f"malformed line {line!r}")
            found[m.group(2)] = m.group(3)
        return found

    def unpacked(self, packed_file):
        return subprocess.run([BROTLI, "-d", "-c", packed_file], capture_output=True, check=True).stdout

    def built_front_end(self):
        self.write("index.html", b'<script src="./assets/index-AbC12345.js"></script>')
        self.write("assets/index-AbC12345.js", b"console.log('one');\n" * 50)
        self.write("assets/style-Zz9_x-0q.css", b"body{margin:0}")

    def test_every_file_of_the_built_front_end_is_listed_and_unpacks_to_its_source(self):
        self.built_front_end()
        self.write("assets/fonts/a.woff2", bytes(range(256)))
        self.write("robots.txt", b"not served")
        self.pack_ok()
        entries = self.entries()
        self.assertEqual(
            sorted(entries),
            ["/assets/fonts/a.woff2", "/assets/index-AbC12345.js", "/assets/style-Zz9_x-0q.css", "/index.html"])
        for path, packed in entries.items():
            with open(os.path.join(self.dist, path.lstrip("/")), "rb") as f:
                self.assertEqual(self.unpacked(packed), f.read(), path)
        symbols = re.findall(r"KV_ASSET\((\w+),", self.inc())
        self.assertEqual(len(symbols), len(set(symbols)))

    def test_without_a_built_front_end_the_apps_own_page_is_packed(self):
        for dist_state in ("missing", "without index.html"):
            with self.subTest(dist_state):
                shutil.rmtree(self.dist, ignore_errors=True)
                if dist_state != "missing":
                    self.write("assets/index-AbC12345.js", b"orphan")
                self.pack_ok()
                self.assertEqual(sorted(self.entries()), ["/assets/index.css", "/assets/index.js", "/index.html"])
                with open(os.path.join(FALLBACK, "index.html"), "rb") as f:
                    self.assertEqual(self.unpacked(self.entries()["/index.html"]), f.read())

    def test_the_list_is_left_alone_until_a_file_changes(self):
        self.built_front_end()
        self.pack_ok()
        inc = os.path.join(self.out, "assets.inc")
        first_text, first_stat = self.inc(), os.stat(inc)

        self.pack_ok()
        self.assertEqual(os.stat(inc).st_mtime_ns, first_stat.st_mtime_ns, "an unchanged front end rewrote the list")

        # Same name, new content (as when the app's own page is edited): the
        # list must point at a new packed copy holding the new content.
        old_packed = self.entries()["/assets/style-Zz9_x-0q.css"]
        self.write("assets/style-Zz9_x-0q.css", b"body{margin:1px}")
        self.pack_ok()
        self.assertNotEqual(self.inc(), first_text)
        new_packed = self.entries()["/assets/style-Zz9_x-0q.css"]
        self.assertNotEqual(new_packed, old_packed)
        self.assertEqual(self.unpacked(new_packed), b"body{margin:1px}")
        self.assertFalse(os.path.exists(old_packed), "the replaced file's packed copy was kept")

    def test_a_new_build_replaces_the_old_names(self):
        self.built_front_end()
        self.pack_ok()
        os.remove(os.path.join(self.dist, "assets/index-AbC12345.js"))
        self.write("assets/index-NeW98765.js", b"console.log('two');")
        self.pack_ok()
        self.assertEqual(sorted(self.entries()), ["/assets/index-NeW98765.js", "/assets/style-Zz9_x-0q.css", "/index.html"])
        self.assertEqual(sorted(os.listdir(self.out)), sorted(
            [os.path.basename(p) for p in self.entries().values()] + ["assets.inc"]))

    def test_a_name_that_cannot_go_into_the_source_is_refused(self):
        for name in ('assets/a"b.js', "assets/a b.js", "assets/a'b.js"):
            with self.subTest(name):
                shutil.rmtree(self.dist, ignore_errors=True)
                self.built_front_end()
                self.write(name, b"x")
                r = self.pack()
                self.assertNotEqual(r.returncode, 0)
                self.assertIn("cannot embed", r.stderr)


if __name__ == "__main__":
    unittest.main()
