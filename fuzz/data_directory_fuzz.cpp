// Maps the data drive's names under arbitrary XDG_DATA_HOME, HOME and XDG_DATA_DIRS values and
// checks where the answers may lie: a file is written nowhere but in the data home, directories
// are made nowhere else, read from nowhere but the layers, and no relative entry is ever looked at.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_names.h"
#include "files/run_failure.h"
#include "fuzz_support.h"

namespace {

using tavrin::fuzz::check;

// The same path with doubled slashes folded and a trailing one dropped: "//a//b/" is "/a/b".
std::string folded(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out.push_back(c);
  }
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

// Whether `path` lies strictly below `directory` (both folded).
bool isBelow(const std::string& path, const std::string& directory) {
  const std::string base = folded(directory);
  const std::string prefix = base == "/" ? base : base + "/";
  const std::string inside = folded(path);
  return inside.size() > prefix.size() && inside.compare(0, prefix.size(), prefix) == 0;
}

bool isAbsolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

// A small file system in memory, with a personal file in one system directory and the installed
// share directory; the environment comes from the input.
class LayeredHost final : public tavrin::fuzz::NullHost {
 public:
  explicit LayeredHost(std::vector<std::string> environment)
      : environment_(std::move(environment)) {
    for (const char* directory : {"/", "/usr", "/usr/share", "/usr/share/tavrin", "/home",
                                  "/home/u", "/opt", "/opt/share", "/opt/share/tavrin"}) {
      directories_[directory];
    }
    for (const auto& [directory, entries] : directories_) {
      if (directory == "/") continue;
      const std::size_t slash = directory.find_last_of('/');
      directories_[slash == 0 ? "/" : directory.substr(0, slash)].insert(
          directory.substr(slash + 1));
    }
    directories_["/usr/share/tavrin"].insert("personal.dat");
    directories_["/opt/share/tavrin"].insert("Jan.dat");
  }

  std::vector<std::string> environment() override { return environment_; }
  std::string currentDirectory() override { return "/home/u"; }
  std::string installedShareDirectory() override { return "/opt/share"; }

  tavrin::HostStatus lookUpPath(const std::string& path, bool& isDirectory) override {
    checkHostPath(path);
    listed.push_back(path);
    const std::string at = folded(path);
    isDirectory = directories_.count(at) != 0;
    if (isDirectory) return 0;
    const std::size_t slash = at.find_last_of('/');
    if (slash == std::string::npos) return ENOENT;
    auto parent = directories_.find(slash == 0 ? "/" : at.substr(0, slash));
    if (parent == directories_.end()) return ENOENT;
    return parent->second.count(at.substr(slash + 1)) != 0 ? 0 : ENOENT;
  }
  tavrin::HostStatus listDirectory(const std::string& path,
                                   std::vector<std::string>& names) override {
    checkHostPath(path);
    listed.push_back(path);
    auto found = directories_.find(folded(path));
    if (found == directories_.end()) return ENOENT;
    names.assign(found->second.begin(), found->second.end());
    return 0;
  }
  tavrin::HostStatus makeDirectory(const std::string& path) override {
    checkHostPath(path);
    made.push_back(path);
    const std::string at = folded(path);
    if (directories_.count(at) != 0) return EEXIST;
    const std::size_t slash = at.find_last_of('/');
    auto parent = directories_.find(slash == 0 ? "/" : at.substr(0, slash));
    if (parent == directories_.end()) return ENOENT;
    parent->second.insert(at.substr(slash + 1));
    directories_[at];
    return 0;
  }

  std::vector<std::string> listed;
  std::vector<std::string> made;

 private:
  static void checkHostPath(const std::string& path) {
    check(isAbsolute(path));
    check(path.find('\0') == std::string::npos);
  }

  std::vector<std::string> environment_;
  std::map<std::string, std::set<std::string>> directories_;
};

// Up to three NUL-separated values: XDG_DATA_HOME, HOME, XDG_DATA_DIRS. A value that begins with
// byte 1 is left unset.
struct Environment {
  std::vector<std::string> entries;
  std::vector<std::string> dataDirs;  // the absolute XDG_DATA_DIRS entries, or the default ones
  std::string dataHome;               // empty when neither variable gives one
};

Environment environmentFrom(std::string_view input) {
  constexpr std::string_view kNames[] = {"XDG_DATA_HOME", "HOME", "XDG_DATA_DIRS"};
  std::string values[3];
  bool set[3] = {};
  for (int i = 0; i < 3 && !input.empty(); ++i) {
    const std::size_t end = std::min(input.find('\0'), input.size());
    std::string_view value = input.substr(0, end);
    input.remove_prefix(std::min(end + 1, input.size()));
    if (!value.empty() && value[0] == '\1') continue;
    set[i] = true;
    values[i] = std::string(value);
  }
  Environment environment;
  for (int i = 0; i < 3; ++i) {
    if (set[i]) environment.entries.push_back(std::string(kNames[i]) + "=" + values[i]);
  }
  if (set[0] && isAbsolute(values[0])) {
    environment.dataHome = values[0];
  } else if (set[1] && isAbsolute(values[1])) {
    environment.dataHome = values[1] + "/.local/share";
  }
  const std::string dirs = set[2] && !values[2].empty() ? values[2] : "/usr/local/share:/usr/share";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    if (std::string entry = dirs.substr(start, end - start); isAbsolute(entry)) {
      environment.dataDirs.push_back(entry);
    }
    start = end + 1;
  }
  return environment;
}

// A path that reading may give or look into: the data home, a system layer or the installed one.
bool isInALayer(const std::string& path, const Environment& environment, bool strictlyBelow) {
  std::vector<std::string> layers = environment.dataDirs;
  layers.push_back("/opt/share");
  if (!environment.dataHome.empty()) layers.push_back(environment.dataHome);
  for (const std::string& layer : layers) {
    if (isBelow(path, layer) || (!strictlyBelow && folded(path) == folded(layer))) return true;
  }
  return false;
}

bool isHomeOrAbove(const std::string& path, const std::string& home) {
  return folded(path) == folded(home) || isBelow(home, path) || folded(path) == "/";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Environment environment =
      environmentFrom(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const char* name : {"c:\\tavrin\\personal.dat", "c:\\tavrin\\Jan.dat", "c:tt.log"}) {
    LayeredHost host(environment.entries);
    tavrin::FileNames names(host);
    try {
      const std::string path = names.pathForReading(name);
      check(isInALayer(path, environment, true));
    } catch (const tavrin::FileError& error) {
      check(error.kind() == tavrin::FailureKind::kFileNotFound ||
            error.kind() == tavrin::FailureKind::kPathNotFound ||
            error.kind() == tavrin::FailureKind::kBadFileName);
    }
    for (const std::string& listed : host.listed) check(isInALayer(listed, environment, false));
    check(host.made.empty());

    host.listed.clear();
    try {
      const std::string path = names.pathForWriting(name);
      check(!environment.dataHome.empty() && isBelow(path, environment.dataHome));
    } catch (const tavrin::FileError& error) {
      check(error.kind() == tavrin::FailureKind::kPathNotFound ||
            error.kind() == tavrin::FailureKind::kBadFileName ||
            error.kind() == tavrin::FailureKind::kPermissionDenied ||
            error.kind() == tavrin::FailureKind::kPathFileAccessError);
    }
    // Writing looks and makes directories on the way to the data home and inside it, nowhere
    // else.
    for (const std::vector<std::string>* touched : {&host.listed, &host.made}) {
      for (const std::string& path : *touched) {
        check(!environment.dataHome.empty());
        check(isHomeOrAbove(path, environment.dataHome) || isBelow(path, environment.dataHome));
      }
    }
  }
  return 0;
}
