/*
 * Registers the URL scheme for the current user and passes incoming deep links to a replaceable
 * handler. setup_deep_link writes a desktop entry for the running executable, makes it the default
 * in mimeapps.list, and then forwards the links among the start arguments; a registration that
 * throws leaves them unforwarded. The handler is shared by the whole process and guarded by a
 * mutex. The functions that build the two file texts touch no files themselves:
 * with_default_handler takes the old list and returns the complete new one.
 */
#include "src/lib/deep_link.hpp"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>

#include "src/core/errors.hpp"
#include "src/core/files.hpp"

namespace kv {
namespace {

constexpr char kPrefix[] = "kelvarion://";
// sizeof also counts the closing NUL, which is not part of the prefix.
constexpr size_t kPrefixLen = sizeof(kPrefix) - 1;  // 12
constexpr char kMimeKey[] = "x-scheme-handler/kelvarion";
constexpr char kDesktopId[] = "kelvarion.desktop";

class DeepLinkError : public CommandError {
 public:
  explicit DeepLinkError(const std::string& detail)
      : CommandError("failed to register the kelvarion URL scheme: " + detail) {}
};

// Until the sign-in component installs its handler, deep links are dropped;
// a test harness folder records them so end-to-end tests can see them arrive.
void record_for_harness(AppHandle&, const std::string& url) {
  const char* dir = std::getenv("KELVARION_TEST_HARNESS");
  if (!dir || !*dir) return;
  std::ofstream out(std::filesystem::path(dir) / "deep-links.log", std::ios::app);
  out << url << '\n';
}

std::mutex& handler_mutex() {
  static std::mutex m;
  return m;
}

// The reference is to shared state: hold handler_mutex for as long as it is used.
DeepLinkHandler& installed_handler() {
  static DeepLinkHandler handler = record_for_harness;
  return handler;
}

std::filesystem::path env_folder(const char* var, const char* fallback_under_home) {
  const char* value = std::getenv(var);
  // A relative value is invalid under the XDG rules and is ignored.
  if (value && value[0] == '/') return value;
  // Reached when the variable is unset, empty or relative. With HOME=/home/u and the fallback
  // ".local/share" the result is /home/u/.local/share.
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') throw DeepLinkError("HOME is not set");
  return std::filesystem::path(home) / fallback_under_home;
}

// Replaces `path` by `text` whole, creating its folder first.
void write_file_atomically(const std::filesystem::path& path, const std::string& text) {
  std::error_code ec;
  // A folder that already exists is not an error here.
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) throw DeepLinkError(path.parent_path().string() + ": " + ec.message());
  try {
    files::replace_file(path, text);
  } catch (const files::FileError& e) {
    throw DeepLinkError(e.path().string() + ": " + e.what());
  }
}

// Quotes one Exec argument by the desktop entry rules: inside double quotes
// the characters " ` $ \ take a backslash; then the whole value escapes its
// backslashes once more, and a literal percent sign is doubled.
std::string exec_argument(const std::string& arg) {
  // A percent sign is not in this set: it needs doubling but no quotes.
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
  // The second pass works on the quoted text, so its backslashes are escaped too: /opt/a$b becomes
  // "/opt/a\$b" and then "/opt/a\\$b". An undoubled percent sign would be read as a field code
  // such as %u.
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
  // The kernel's link names the running binary whatever argv[0] or the working folder is.
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) throw DeepLinkError("cannot find the program's own path: " + ec.message());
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

void set_deep_link_handler(DeepLinkHandler handler) {
  std::lock_guard lock(handler_mutex());
  installed_handler() = std::move(handler);
}

void handle_deep_link_url(AppHandle& app, const std::string& url) {
  DeepLinkHandler handler;
  {
    std::lock_guard lock(handler_mutex());
    // The copy lets the handler run without the lock, so it may install another handler without
    // deadlock and stays alive if it is replaced meanwhile.
    handler = installed_handler();
  }
  // Installing an empty function is allowed and drops the links.
  if (handler) handler(app, url);
}

bool is_deep_link(const std::string& arg) {
  return arg.size() >= kPrefixLen && std::memcmp(arg.data(), kPrefix, kPrefixLen) == 0;
}

void forward_deep_link_args(AppHandle& app, const std::vector<std::string>& args) {
  for (const auto& arg : args)
    if (is_deep_link(arg)) handle_deep_link_url(app, arg);
}

DeepLinkPaths deep_link_paths() {
  return {env_folder("XDG_DATA_HOME", ".local/share") / "applications" / kDesktopId,
          env_folder("XDG_CONFIG_HOME", ".config") / "mimeapps.list"};
}

std::string desktop_entry_text(const std::filesystem::path& executable) {
  // The %u is added outside exec_argument, which would double its percent sign and stop the
  // launcher from putting the URL there.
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
  // Right when the section runs to the end of the file; a header that follows it moves this to its
  // own line.
  size_t insert_at = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (!line.empty() && line[0] == '[') {
      if (in_defaults && !placed) insert_at = i;
      in_defaults = line == "[Default Applications]";
      have_section = have_section || in_defaults;
      continue;
    }
    // The same key may stand in other sections, such as added associations, and must stay
    // untouched there.
    if (!in_defaults) continue;
    // Blanks before the equals sign are trimmed, so "x-scheme-handler/kelvarion = other.desktop"
    // is replaced too. Without an equals sign the key is the whole line, which the test below
    // rejects.
    std::string key = line.substr(0, line.find('='));
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
    if (key == kMimeKey && line.find('=') != std::string::npos) {
      // The loop goes on after a match, so duplicates in the section are set to this entry as
      // well.
      lines[i] = entry;
      placed = true;
    }
  }
  if (!placed) {
    if (have_section) {
      // After the section's last non-blank line, so blank separators stay.
      while (insert_at > 0 && lines[insert_at - 1].empty()) --insert_at;
      // For the lines header, "a=b", blank, next header, insert_at goes from 3 to 2 and the entry
      // lands right after "a=b". An empty section stops the walk at its own header.
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insert_at), entry);
    } else {
      if (!lines.empty() && !lines.back().empty()) lines.push_back("");
      lines.push_back("[Default Applications]");
      lines.push_back(entry);
    }
  }
  std::string out;
  // Each line gets a newline, so a last line that had none gains one.
  for (const auto& line : lines) out += line + "\n";
  return out;
}

void register_url_scheme(const DeepLinkPaths& paths, const std::filesystem::path& executable) {
  // The desktop file comes first, so the list does not name an entry that has yet to be written.
  write_file_atomically(paths.desktop_file, desktop_entry_text(executable));
  write_file_atomically(paths.mimeapps, with_default_handler(read_text_file(paths.mimeapps)));
}

void setup_deep_link(AppHandle& app, const std::vector<std::string>& start_args) {
  register_url_scheme(deep_link_paths(), own_executable());
  forward_deep_link_args(app, start_args);
}

}  // namespace kv
