"""The include check of cmake/kv_modules.cmake, run by CMake itself on small
projects laid out like this one: it must let through what the DEPS and the
layer rules allow, and stop the configuration, naming the file, the header
and the rule, for anything else.
"""
import os
import shutil
import subprocess
import tempfile
import textwrap
import unittest

CMAKE = os.environ.get("KV_CMAKE", "cmake")
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
MODULES = os.path.join(ROOT, "cmake", "kv_modules.cmake")


class IncludeRulesTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="kv-rules-")
        self.src = os.path.join(self.tmp, "project")

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def write(self, rel, text):
        path = os.path.join(self.src, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(textwrap.dedent(text))

    def project(self, files):
        """A project of modules: `files` maps paths to their text; each
        folder's CMakeLists.txt is given there as well."""
        folders = sorted({os.path.dirname(p) for p in files if p.endswith("CMakeLists.txt")})
        self.write("CMakeLists.txt", f"""\
            cmake_minimum_required(VERSION 3.25)
            project(rules LANGUAGES CXX)
            include({MODULES})
            {''.join(f'add_subdirectory({d}){chr(10)}' for d in folders)}
            kv_check_includes()
            """)
        for path, text in files.items():
            self.write(path, text)

    def configure(self):
        run = subprocess.run([CMAKE, "-S", self.src, "-B", os.path.join(self.tmp, "build")],
                             capture_output=True, text=True)
        # CMake wraps long messages; the checks read them as one line.
        return run.returncode, " ".join(run.stderr.split())

    def base(self):
        return {
            "src/core/CMakeLists.txt": "kv_module(kv_core)\n",
            "src/core/core.hpp": "#pragma once\n",
            "src/core/core.cpp": '#include "src/core/core.hpp"\n',
            "src/db/CMakeLists.txt": "kv_module(kv_db DEPS kv_core)\n",
            "src/db/db.cpp": '#include "src/core/core.hpp"\n',
            "src/tasks/CMakeLists.txt": "kv_module(kv_tasks DEPS kv_db)\n",
            "src/tasks/tasks.hpp": "#pragma once\n",
            "src/tasks/tasks.cpp": '#include "src/core/core.hpp"\n#include "src/tasks/tasks.hpp"\n',
            "src/settings/CMakeLists.txt": "kv_module(kv_settings DEPS kv_core)\n",
            "src/settings/settings.cpp": '#include "src/core/core.hpp"\n',
            "platform/os/CMakeLists.txt": "kv_module(kv_os DEPS kv_tasks)\n",
            "platform/os/os.cpp": '#include "src/core/core.hpp"\n',
        }

    def test_includes_within_the_deps_pass(self):
        # kv_tasks reaches kv_core through kv_db: transitive DEPS count.
        self.project(self.base())
        code, err = self.configure()
        self.assertEqual(code, 0, err)

    def test_each_broken_rule_is_named_and_the_configuration_stops(self):
        files = self.base()
        files["src/settings/settings.cpp"] += '#include "src/tasks/tasks.hpp"\n'
        files["src/db/db.cpp"] += '#include "platform/os/os.hpp"\n'
        files["platform/os/os.cpp"] += '#include "src/tasks/tasks.hpp"\n'
        files["src/tasks/tasks.cpp"] += '#include "src/loose/x.hpp"\n#include "src/core/gone.hpp"\n'
        files["src/loose/x.hpp"] = "#pragma once\n"  # a folder that is no module
        self.project(files)
        code, err = self.configure()
        self.assertNotEqual(code, 0)
        self.assertIn('src/settings/settings.cpp includes "src/tasks/tasks.hpp": it belongs to '
                      "kv_tasks, which is not among the DEPS of kv_settings", err)
        self.assertIn('src/db/db.cpp includes "platform/os/os.hpp": files under src/ may include '
                      "only headers under src/", err)
        self.assertIn('platform/os/os.cpp includes "src/tasks/tasks.hpp": files under platform/ '
                      "may include only headers under src/core/ src/router/ src/runtime/", err)
        self.assertIn('src/tasks/tasks.cpp includes "src/loose/x.hpp": no module holds', err)
        self.assertIn('src/tasks/tasks.cpp includes "src/core/gone.hpp": there is no such header',
                      err)
        self.assertIn("5 include(s) break the module rules", err)

    def test_raw_opens_and_renames_pass_only_in_core_and_the_platform(self):
        raw = textwrap.dedent("""\
            #include <fcntl.h>
            int a = ::open("x", O_RDONLY);
            int b = std::rename("x", "y");
            void c() { std::filesystem::rename("x", "y"); }
            """)
        # Methods of that name, and the files module's own calls, are no
        # raw calls.
        allowed = textwrap.dedent("""\
            #include <sys/stat.h>
            auto conn = db::Connection::open(path, flags);
            void Writer::open(char bracket) { open('{'); store.open(); }
            void d() { files::rename_file(from, to); }
            """)
        files = self.base()
        files["src/core/core.cpp"] += raw
        files["platform/os/os.cpp"] += raw
        files["src/settings/settings.cpp"] += allowed
        self.project(files)
        code, err = self.configure()
        self.assertEqual(code, 0, err)

        files["src/tasks/tasks.cpp"] += raw
        self.project(files)
        code, err = self.configure()
        self.assertNotEqual(code, 0)
        for breach in ("includes <fcntl.h>", "calls ::open", "calls std::rename",
                       "calls filesystem::rename"):
            self.assertIn(f"src/tasks/tasks.cpp {breach}: files under src/ are opened, created "
                          "and renamed only through src/core/files.hpp", err)
        self.assertEqual(err.count("File rule broken"), 4, err)
        self.assertIn("4 file call(s) bypass src/core/files", err)


if __name__ == "__main__":
    unittest.main()
