/*
 * Makes the running executable the current user's handler for a URL scheme by writing two files.
 * The registrar resolves the target paths and its own executable, then write_desktop_entry
 * produces the desktop entry and the edited mimeapps.list. The text builders work on strings
 * alone, and both writes go through one helper that reports folder and file failures alike as
 * OsError.
 */
#include "platform/linux/ports/url_scheme_registrar.hpp"

#include <sstream>
#include <system_error>
#include <vector>

#include "src/core/files.hpp"

namespace kv::platform {
namespace {

constexpr char kMimeKey[] = "x-scheme-handler/kelvarion";
constexpr char kDesktopId[] = "kelvarion.desktop";

// Replaces `path` by `text` whole, creating its folder first.
void write_creating_folder(const std::filesystem::path& path, const std::string& text) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) throw OsError(path.parent_path().string() + ": " + ec.message());
  try {
    files::replace_file(path, text);
  } catch (const files::FileError& e) {
    throw OsError(e.path().string() + ": " + e.what());
  }
}

// Quotes one Exec argument by the desktop entry rules: inside double quotes
// the characters " ` $ \ take a backslash; then the whole value escapes its
// backslashes once more, and a literal percent sign is doubled.
std::string exec_argument(const std::string& arg) {
  static const char kReserved[] = " \t\n\"'\\><~|&;$*?#()`";
  std::string quoted;
  if (arg.find_first_of(kReserved) == std::string::npos) {
    quoted = arg;
  } else {
    quoted = "\"";
    for (char c : arg) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
      quoted += c;
    }
    quoted += '"';
  }
  // Second pass, over the quoted form: the path /opt/a$b has become "/opt/a\$b" and now ends as
  // "/opt/a\\$b". A percent sign alone does not trigger quoting, so /opt/50% simply becomes
  // /opt/50%%.
  std::string value;
  for (char c : quoted) {
    if (c == '\\') value += "\\\\";
    else if (c == '%') value += "%%";
    else if (c == '\n') value += "\\n";
    else value += c;
  }
  return value;
}

std::filesystem::path own_executable() {
  std::error_code ec;
  // The kernel's link gives the path whatever the working directory or argv[0] was.
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) throw OsError("cannot find the program's own path: " + ec.message());
  return exe;
}

// The file's text; empty when there is none yet or it cannot be read.
std::string read_text_file(const std::filesystem::path& path) {
  try {
    return files::read_file(path);
  } catch (const files::FileError&) {
    return {};
  }
}

}  // namespace

DesktopEntryPaths desktop_entry_paths() {
  return {user_folders().data_home() / "applications" / kDesktopId,
          user_folders().config_home() / "mimeapps.list"};
}

std::string desktop_entry_text(const std::filesystem::path& executable) {
  // The %u field code is added outside exec_argument, which would double its percent sign and turn
  // it into literal text.
  return std::string(
             "[Desktop Entry]\n"
             "Type=Application\n"
             "Name=Kelvarion Qor\n"
             "Comment=Personal achievement tracker\n"
             "Exec=") +
         exec_argument(executable.string()) +
         " %u\n"
         "Icon=kelvarion\n"
         "Terminal=false\n"
         "Categories=Office;\n"
         "MimeType=x-scheme-handler/kelvarion;\n"
         "StartupWMClass=kelvarion\n";
}

std::string with_default_handler(const std::string& mimeapps) {
  const std::string entry = std::string(kMimeKey) + "=" + kDesktopId;
  std::istringstream in(mimeapps);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);

  bool in_defaults = false, have_section = false, placed = false;
  // Stays at the end of the file when the section is the last one; otherwise the header that
  // follows the section moves it.
  size_t insert_at = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (!line.empty() && line[0] == '[') {
      if (in_defaults && !placed) insert_at = i;
      in_defaults = line == "[Default Applications]";
      have_section = have_section || in_defaults;
      continue;
    }
    if (!in_defaults) continue;
    // Without an equals sign the key is the whole line, which is why the match below also asks for
    // one. Trailing blanks are cut so that "key =value" matches too.
    std::string key = line.substr(0, line.find('='));
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
    if (key == kMimeKey && line.find('=') != std::string::npos) {
      // The whole line is replaced, including any other handlers it listed; a duplicate key in the
      // section is rewritten the same way.
      lines[i] = entry;
      placed = true;
    }
  }
  if (!placed) {
    if (have_section) {
      // After the section's last non-blank line, so blank separators stay.
      while (insert_at > 0 && lines[insert_at - 1].empty()) --insert_at;
      // With the header at 0, one entry at 1, a blank at 2 and the next header at 3, insert_at
      // starts at 3, steps back to 2, and the new entry lands right below the existing one.
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insert_at), entry);
    } else {
      // Empty input gets no separator, so the result is just the header and the entry.
      if (!lines.empty() && !lines.back().empty()) lines.push_back("");
      lines.push_back("[Default Applications]");
      lines.push_back(entry);
    }
  }
  std::string out;
  for (const auto& line : lines) out += line + "\n";
  return out;
}

void write_desktop_entry(const DesktopEntryPaths& paths, const std::filesystem::path& executable) {
  // The desktop entry goes first: if writing it throws, mimeapps.list is untouched and does not
  // name an entry that was never written.
  write_creating_folder(paths.desktop_file, desktop_entry_text(executable));
  write_creating_folder(paths.mimeapps, with_default_handler(read_text_file(paths.mimeapps)));
}

void DesktopEntryRegistrar::register_url_scheme() {
  write_desktop_entry(desktop_entry_paths(), own_executable());
}

}  // namespace kv::platform
