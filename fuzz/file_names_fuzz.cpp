// Maps arbitrary DOS-style names onto a small in-memory file system, for reading and for
// writing, and checks that every answer is a path inside the layers or one of the name failures.
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "files/file_names.h"
#include "files/run_failure.h"
#include "fuzz_support.h"

namespace {

using tavrin::fuzz::check;

// A host with a few directories in memory; nothing else is used by the name mapping.
class TreeHost final : public tavrin::fuzz::NullHost {
 public:
  TreeHost() {
    directories_["/"] = {"home", "usr", "cwd"};
    directories_["/home"] = {"u"};
    directories_["/home/u"] = {".local"};
    directories_["/home/u/.local"] = {"share"};
    directories_["/home/u/.local/share"] = {"tavrin"};
    directories_["/home/u/.local/share/tavrin"] = {"Jan.dat", "JAN.DAT", "personal.dat"};
    directories_["/usr"] = {"share"};
    directories_["/usr/share"] = {"tavrin"};
    directories_["/usr/share/tavrin"] = {"Feb.dat"};
    directories_["/cwd"] = {"tt.log", "Sub"};
    directories_["/cwd/Sub"] = {"a.txt"};
  }

  std::vector<std::string> environment() override {
    return {"HOME=/home/u", "XDG_DATA_DIRS=/usr/share::rel"};
  }
  std::string currentDirectory() override { return "/cwd"; }
  std::string installedShareDirectory() override { return "/opt/share"; }

  tavrin::HostStatus lookUpPath(const std::string& path, bool& isDirectory) override {
    check(path.find('\0') == std::string::npos);
    isDirectory = directories_.count(path) != 0;
    if (isDirectory) return 0;
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ENOENT;
    auto parent = directories_.find(slash == 0 ? "/" : path.substr(0, slash));
    if (parent == directories_.end()) return ENOENT;
    return parent->second.count(path.substr(slash + 1)) != 0 ? 0 : ENOENT;
  }
  tavrin::HostStatus listDirectory(const std::string& path,
                                   std::vector<std::string>& names) override {
    check(path.find('\0') == std::string::npos);
    auto found = directories_.find(path);
    if (found == directories_.end()) return ENOENT;
    names.assign(found->second.begin(), found->second.end());
    return 0;
  }
  tavrin::HostStatus makeDirectory(const std::string& path) override {
    if (directories_.count(path) != 0) return EEXIST;
    const std::size_t slash = path.find_last_of('/');
    const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    auto found = directories_.find(parent);
    if (found == directories_.end()) return ENOENT;
    found->second.insert(path.substr(slash + 1));
    directories_[path];
    return 0;
  }

 private:
  std::map<std::string, std::set<std::string>> directories_;
};

bool isNameFailure(tavrin::FailureKind kind) {
  using tavrin::FailureKind;
  return kind == FailureKind::kBadFileName || kind == FailureKind::kBadFileNameOrNumber ||
         kind == FailureKind::kPathNotFound || kind == FailureKind::kFileNotFound;
}

void checkPath(const std::string& path) {
  check(!path.empty() && path.front() == '/');
  check(path.size() < PATH_MAX);
  check(path.find('\0') == std::string::npos);
  check(path.find('\\') == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string name(reinterpret_cast<const char*>(data), size);
  TreeHost host;
  tavrin::FileNames names(host);
  try {
    checkPath(names.pathForReading(name));
  } catch (const tavrin::FileError& error) {
    check(isNameFailure(error.kind()));
    check(error.location() == name);
  }
  try {
    const std::string path = names.pathForWriting(name);
    checkPath(path);
    // A drive name is written nowhere but in the data home.
    if (name.size() >= 2 && name[1] == ':') check(path.rfind("/home/u/.local/share/", 0) == 0);
  } catch (const tavrin::FileError& error) {
    check(error.kind() != tavrin::FailureKind::kFileNotFound);
    check(isNameFailure(error.kind()) || error.kind() == tavrin::FailureKind::kPermissionDenied);
  }
  return 0;
}
