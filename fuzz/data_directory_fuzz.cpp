// Maps the data drive's names under arbitrary XDG_DATA_HOME, HOME and XDG_DATA_DIRS values and
// checks where the answers may lie: a file is written nowhere but in the data home, directories
// are made nowhere else, read from nowhere but the layers, and no relative entry is ever looked at.
#include <array>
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
  out.reserve(path.size());
  for (char c : path) {
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out.push_back(c);
  }
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

// A directory folded once, for the many paths that are compared with it.
struct FoldedDirectory {
  explicit FoldedDirectory(const std::string& directory) : path(folded(directory)) {}
  std::string path;
};

// Whether `inside` (folded) lies strictly below the folded directory `directory`; compared in
// place, for the oracle asks it of every path the mapping touched.
bool isBelow(std::string_view inside, std::string_view directory) {
  if (directory == "/") return inside.size() > 1 && inside.front() == '/';
  return inside.size() > directory.size() + 1 && inside.starts_with(directory) &&
         inside[directory.size()] == '/';
}
bool isBelow(std::string_view inside, const FoldedDirectory& directory) {
  return isBelow(inside, directory.path);
}

bool isAbsolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

// Directories and the entries of each, by folded path.
using Tree = std::map<std::string, std::set<std::string>>;

// A personal file in one system directory and the installed share directory; built once, since
// every name of every input starts from it.
const Tree& startingTree() {
  static const Tree tree = [] {
    Tree directories;
    for (const char* directory : {"/", "/usr", "/usr/share", "/usr/share/tavrin", "/home",
                                  "/home/u", "/opt", "/opt/share", "/opt/share/tavrin"}) {
      directories[directory];
    }
    for (const auto& [directory, entries] : directories) {
      if (directory == "/") continue;
      const std::size_t slash = directory.find_last_of('/');
      directories[slash == 0 ? "/" : directory.substr(0, slash)].insert(
          directory.substr(slash + 1));
    }
    directories["/usr/share/tavrin"].insert("personal.dat");
    directories["/opt/share/tavrin"].insert("Jan.dat");
    return directories;
  }();
  return tree;
}

// A small file system in memory: the starting tree and what this host has made on top of it; the
// environment comes from the input.
class LayeredHost final : public tavrin::fuzz::NullHost {
 public:
  explicit LayeredHost(std::vector<std::string> environment)
      : environment_(std::move(environment)) {}

  std::vector<std::string> environment() override { return environment_; }
  std::string currentDirectory() override { return "/home/u"; }
  std::string installedShareDirectory() override { return "/opt/share"; }

  tavrin::HostStatus lookUpPath(const std::string& path, bool& isDirectory) override {
    checkHostPath(path);
    const std::string& at = listed.emplace_back(folded(path));
    isDirectory = isADirectory(at);
    if (isDirectory) return 0;
    const std::size_t slash = at.find_last_of('/');
    if (slash == std::string::npos) return ENOENT;
    return hasEntry(slash == 0 ? "/" : at.substr(0, slash), at.substr(slash + 1)) ? 0 : ENOENT;
  }
  tavrin::HostStatus listDirectory(const std::string& path,
                                   std::vector<std::string>& names) override {
    checkHostPath(path);
    const std::string& at = listed.emplace_back(folded(path));
    if (!isADirectory(at)) return ENOENT;
    std::set<std::string> entries;
    for (const Tree* tree : std::array<const Tree*, 2>{&startingTree(), &made_}) {
      if (auto found = tree->find(at); found != tree->end()) {
        entries.insert(found->second.begin(), found->second.end());
      }
    }
    names.assign(entries.begin(), entries.end());
    return 0;
  }
  tavrin::HostStatus makeDirectory(const std::string& path) override {
    checkHostPath(path);
    const std::string at = made.emplace_back(folded(path));
    if (isADirectory(at)) return EEXIST;
    const std::size_t slash = at.find_last_of('/');
    const std::string parent = slash == 0 ? "/" : at.substr(0, slash);
    if (!isADirectory(parent)) return ENOENT;
    made_[parent].insert(at.substr(slash + 1));
    made_[at];
    return 0;
  }

  // The paths looked up or listed, and made, folded; each was checked absolute as it came.
  std::vector<std::string> listed;
  std::vector<std::string> made;

 private:
  static void checkHostPath(const std::string& path) {
    check(isAbsolute(path));
    check(path.find('\0') == std::string::npos);
  }

  // Every key of made_ is a directory: one this host made, or the parent it made one in.
  bool isADirectory(const std::string& at) const {
    return startingTree().count(at) != 0 || made_.count(at) != 0;
  }
  bool hasEntry(const std::string& directory, const std::string& name) const {
    for (const Tree* tree : std::array<const Tree*, 2>{&startingTree(), &made_}) {
      if (auto found = tree->find(directory); found != tree->end() && found->second.count(name)) {
        return true;
      }
    }
    return false;
  }

  std::vector<std::string> environment_;
  Tree made_;
};

// Up to three NUL-separated values: XDG_DATA_HOME, HOME, XDG_DATA_DIRS. A value that begins with
// byte 1 is left unset.
struct Environment {
  std::vector<std::string> entries;
  std::vector<std::string> dataDirs;    // the absolute XDG_DATA_DIRS entries, or the default ones
  std::string dataHome;                 // empty when neither variable gives one
  std::vector<FoldedDirectory> layers;  // the data directories, the installed one, the data home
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
  for (const std::string& directory : environment.dataDirs)
    environment.layers.emplace_back(directory);
  environment.layers.emplace_back("/opt/share");
  if (!environment.dataHome.empty()) environment.layers.emplace_back(environment.dataHome);
  return environment;
}

// A path (folded) that reading may give or look into: the data home, a system layer or the
// installed one.
bool isInALayer(const std::string& inside, const Environment& environment, bool strictlyBelow) {
  for (const FoldedDirectory& layer : environment.layers) {
    if (isBelow(inside, layer) || (!strictlyBelow && inside == layer.path)) return true;
  }
  return false;
}

// Whether `at` (folded) is the data home, lies below it, or is one of the directories above it.
bool isOnTheWayToHome(const std::string& at, const FoldedDirectory& home) {
  return at == home.path || isBelow(home.path, at) || at == "/" || isBelow(at, home);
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
      check(isInALayer(folded(path), environment, true));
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
      check(!environment.dataHome.empty() && isBelow(folded(path), environment.layers.back()));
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
        check(isOnTheWayToHome(path, environment.layers.back()));
      }
    }
  }
  return 0;
}
