// Maps the data drive's names under arbitrary XDG_DATA_HOME, HOME and XDG_DATA_DIRS values and
// checks where the answers may lie: a file is written nowhere but in the data home, directories
// are made nowhere else, read from nowhere but the layers, and no relative entry is ever looked at.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_names.h"
#include "files/run_failure.h"
#include "fuzz_support.h"

namespace {

using tavrin::fuzz::check;

// The same path with doubled slashes folded and a trailing one dropped: "//a//b/" is "/a/b".
// Written into `out`, whose buffer is kept from one path to the next, and folded there.
std::string_view foldedInto(std::string_view path, std::string& out) {
  out.assign(path);
  char* const folding = out.data();
  std::size_t length = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (folding[i] == '/' && length > 0 && folding[length - 1] == '/') continue;
    folding[length++] = folding[i];
  }
  if (length > 1 && folding[length - 1] == '/') --length;
  out.resize(length);
  return out;
}

// Whether `inside` (folded) lies strictly below the folded directory `directory`; compared in
// place, for the oracle asks it of every path the mapping touched.
bool isBelow(std::string_view inside, std::string_view directory) {
  if (directory == "/") return inside.size() > 1 && inside.front() == '/';
  return inside.size() > directory.size() + 1 && inside.starts_with(directory) &&
         inside[directory.size()] == '/';
}

bool isAbsolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

// Where the folded path `at` lies: its parent directory and its last part. "/a" lies in "/".
std::string_view parentOf(std::string_view at) {
  const std::size_t slash = at.find_last_of('/');
  return slash == 0 ? std::string_view("/") : at.substr(0, slash);
}
std::string_view lastPartOf(std::string_view at) { return at.substr(at.find_last_of('/') + 1); }

// Paths (or environment entries) kept for one name or input after another. Each slot keeps its
// buffer when the list is cleared, so that the next ones are copied into memory already had,
// rather than allocated (and quarantined when freed) on every host call of every input.
class PathList {
 public:
  std::string& add(std::string_view path) {
    if (size_ == slots_.size()) slots_.emplace_back();
    slots_[size_].assign(path);
    return slots_[size_++];
  }
  std::string_view addFolded(std::string_view path) { return foldedInto(path, add({})); }
  void clear() { size_ = 0; }
  bool empty() const { return size_ == 0; }
  bool contains(std::string_view path) const {
    for (std::size_t i = 0; i < size_; ++i) {
      if (slots_[i] == path) return true;
    }
    return false;
  }
  const std::string* begin() const { return slots_.data(); }
  const std::string* end() const { return slots_.data() + size_; }
  const std::string& back() const { return slots_[size_ - 1]; }

 private:
  std::vector<std::string> slots_;
  std::size_t size_ = 0;
};

// A personal file in one system directory and the installed share directory, by folded path;
// every name of every input starts from them. An entry of a directory is a path whose parent it
// is.
constexpr std::string_view kStartingDirectories[] = {
    "/",       "/usr", "/usr/share", "/usr/share/tavrin", "/home",
    "/home/u", "/opt", "/opt/share", "/opt/share/tavrin"};
constexpr std::string_view kStartingFiles[] = {"/usr/share/tavrin/personal.dat",
                                               "/opt/share/tavrin/Jan.dat"};

// A small file system in memory: the starting tree and the directories this host has made on top
// of it; the environment comes from the input. One host serves every name of every input, each
// begun with `reset`, so that what it records lives in memory it keeps.
class LayeredHost final : public tavrin::fuzz::NullHost {
 public:
  void reset(const PathList& environment) {
    environment_ = &environment;
    made_.clear();
    listed.clear();
    made.clear();
  }

  std::vector<std::string> environment() override {
    return {environment_->begin(), environment_->end()};
  }
  std::string currentDirectory() override { return "/home/u"; }
  std::string installedShareDirectory() override { return "/opt/share"; }

  tavrin::HostStatus lookUpPath(const std::string& path, bool& isDirectory) override {
    checkHostPath(path);
    const std::string_view at = listed.addFolded(path);
    isDirectory = isADirectory(at);
    if (isDirectory) return 0;
    for (std::string_view file : kStartingFiles) {
      if (file == at) return 0;
    }
    return ENOENT;
  }
  tavrin::HostStatus listDirectory(const std::string& path,
                                   std::vector<std::string>& names) override {
    checkHostPath(path);
    const std::string_view at = listed.addFolded(path);
    if (!isADirectory(at)) return ENOENT;
    entries_.clear();
    const auto addIfIn = [&](std::string_view entry) {
      if (entry != "/" && parentOf(entry) == at) entries_.push_back(lastPartOf(entry));
    };
    for (std::string_view directory : kStartingDirectories) addIfIn(directory);
    for (std::string_view file : kStartingFiles) addIfIn(file);
    for (const std::string& directory : made_) addIfIn(directory);
    // In name order and once each, as a directory's entries are: a directory made over a file's
    // name is that file's entry again.
    std::sort(entries_.begin(), entries_.end());
    entries_.erase(std::unique(entries_.begin(), entries_.end()), entries_.end());
    names.assign(entries_.begin(), entries_.end());
    return 0;
  }
  tavrin::HostStatus makeDirectory(const std::string& path) override {
    checkHostPath(path);
    const std::string_view at = made.addFolded(path);
    if (isADirectory(at)) return EEXIST;
    if (!isADirectory(parentOf(at))) return ENOENT;
    made_.add(at);
    return 0;
  }

  // The paths looked up or listed, and made, folded; each was checked absolute as it came.
  PathList listed;
  PathList made;

 private:
  static void checkHostPath(const std::string& path) {
    check(isAbsolute(path));
    check(path.find('\0') == std::string::npos);
  }

  bool isADirectory(std::string_view at) const {
    for (std::string_view directory : kStartingDirectories) {
      if (directory == at) return true;
    }
    return made_.contains(at);
  }

  const PathList* environment_ = nullptr;
  PathList made_;                          // the directories made, folded
  std::vector<std::string_view> entries_;  // a listing being gathered
};

// Up to three NUL-separated values: XDG_DATA_HOME, HOME, XDG_DATA_DIRS. A value that begins with
// byte 1 is left unset. One is kept for every input, its lists in slots that keep their buffers.
struct Environment {
  PathList entries;      // NAME=value
  std::string dataHome;  // empty when neither variable gives one
  // Folded: the absolute XDG_DATA_DIRS entries (or the default ones), the installed directory and
  // the data home.
  PathList layers;
};

void environmentFrom(std::string_view input, Environment& environment) {
  constexpr std::string_view kNames[] = {"XDG_DATA_HOME", "HOME", "XDG_DATA_DIRS"};
  std::string_view values[3];
  bool set[3] = {};
  for (int i = 0; i < 3 && !input.empty(); ++i) {
    const std::size_t end = std::min(input.find('\0'), input.size());
    std::string_view value = input.substr(0, end);
    input.remove_prefix(std::min(end + 1, input.size()));
    if (!value.empty() && value[0] == '\1') continue;
    set[i] = true;
    values[i] = value;
  }
  environment.entries.clear();
  for (int i = 0; i < 3; ++i) {
    if (!set[i]) continue;
    std::string& entry = environment.entries.add(kNames[i]);
    entry += '=';
    entry += values[i];
  }
  environment.dataHome.clear();
  if (set[0] && isAbsolute(values[0])) {
    environment.dataHome = values[0];
  } else if (set[1] && isAbsolute(values[1])) {
    environment.dataHome = values[1];
    environment.dataHome += "/.local/share";
  }
  environment.layers.clear();
  const std::string_view dirs =
      set[2] && !values[2].empty() ? values[2] : "/usr/local/share:/usr/share";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string_view::npos) end = dirs.size();
    if (std::string_view entry = dirs.substr(start, end - start); isAbsolute(entry)) {
      environment.layers.addFolded(entry);
    }
    start = end + 1;
  }
  environment.layers.add("/opt/share");
  if (!environment.dataHome.empty()) {
    environment.layers.addFolded(environment.dataHome);
  }
}

// A path (folded) that reading may give or look into: the data home, a system layer or the
// installed one.
bool isInALayer(std::string_view inside, const Environment& environment, bool strictlyBelow) {
  for (const std::string& layer : environment.layers) {
    if (isBelow(inside, layer) || (!strictlyBelow && inside == layer)) return true;
  }
  return false;
}

// Whether `at` (folded) is the data home, lies below it, or is one of the directories above it.
bool isOnTheWayToHome(std::string_view at, std::string_view home) {
  return at == home || isBelow(home, at) || at == "/" || isBelow(at, home);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Environment environment;
  environmentFrom(std::string_view(reinterpret_cast<const char*>(data), size), environment);
  static LayeredHost host;
  static std::string returned;  // the path a mapping gave, folded
  for (const char* name : {"c:\\tavrin\\personal.dat", "c:\\tavrin\\Jan.dat", "c:tt.log"}) {
    host.reset(environment.entries);
    tavrin::FileNames names(host);
    try {
      const std::string path = names.pathForReading(name);
      check(isInALayer(foldedInto(path, returned), environment, true));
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
      check(!environment.dataHome.empty() &&
            isBelow(foldedInto(path, returned), environment.layers.back()));
    } catch (const tavrin::FileError& error) {
      check(error.kind() == tavrin::FailureKind::kPathNotFound ||
            error.kind() == tavrin::FailureKind::kBadFileName ||
            error.kind() == tavrin::FailureKind::kPermissionDenied ||
            error.kind() == tavrin::FailureKind::kPathFileAccessError);
    }
    // Writing looks and makes directories on the way to the data home and inside it, nowhere
    // else.
    for (const PathList* touched : {&host.listed, &host.made}) {
      for (const std::string& path : *touched) {
        check(!environment.dataHome.empty());
        check(isOnTheWayToHome(path, environment.layers.back()));
      }
    }
  }
  return 0;
}
