#pragma once
// Under the test harness only: moments of the page a benchmark asks about,
// such as "the first task row is on the screen". The harness folder may hold
// a file page-marks, one "<name> <css selector>" a line; a script of the
// bridge world then watches the page and, once an element first matches a
// selector and a frame has been drawn with it, sends the name through the
// channel, which notes "page-mark <name>". The program knows no selector of
// its own here: the benchmark brings them.
#include <optional>
#include <string>

namespace kv::shell {

// The watching script for the page-marks file, with the channel's `token`;
// absent without the harness or the file.
std::optional<std::string> page_marks_script(const std::string& token);

// Main thread: notes a mark the script sent (a name of letters, digits and
// dashes); anything else, or no harness, is ignored.
void note_page_mark(const std::string& name);

}  // namespace kv::shell
