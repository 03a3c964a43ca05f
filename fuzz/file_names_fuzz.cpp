// Maps arbitrary DOS-style names onto a small file system on a fake host, for reading and for
// writing, and checks that every answer is a path inside the layers or one of the name failures.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/run_failure.h"
#include "files/file_names.h"
#include "fuzz_support.h"
#include "host/fake_host.h"

namespace {

using tavrin::fuzz::check;

// A fake host with a few files in the data home, a system layer and the current directory.
void putTree(tavrin::FakeHost& host) {
  host.env = {"HOME=" + (host.root() / "home").string(),
              "XDG_DATA_DIRS=" + (host.root() / "usr/share").string() + "::rel"};
  host.shareDir = host.root() / "opt/share";
  for (const char* file : {"home/.local/share/tavrin/Jan.dat", "home/.local/share/tavrin/JAN.DAT",
                           "home/.local/share/tavrin/personal.dat", "usr/share/tavrin/Feb.dat",
                           "cwd/tt.log", "cwd/Sub/a.txt"}) {
    host.writeFile(file, "");
  }
}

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
  tavrin::FakeHost host;
  putTree(host);
  tavrin::FileNames names(host, host);
  try {
    checkPath(names.pathForReading(name));
  } catch (const tavrin::StepFailure& error) {
    check(isNameFailure(error.kind()));
    check(error.location() == name);
  }
  try {
    const std::string path = names.pathForWriting(name);
    checkPath(path);
    // A drive name is written nowhere but in the data home.
    if (name.size() >= 2 && name[1] == ':') {
      check(path.rfind((host.root() / "home/.local/share/").string(), 0) == 0);
    }
  } catch (const tavrin::StepFailure& error) {
    check(error.kind() != tavrin::FailureKind::kFileNotFound);
    check(isNameFailure(error.kind()) || error.kind() == tavrin::FailureKind::kPermissionDenied);
  }
  // No name reaches the host with a NUL in it, where the kernel would cut it short.
  for (const auto* paths : {&host.pathsLookedUp, &host.directoriesListed, &host.pathsCreated}) {
    for (const std::string& path : *paths) check(path.find('\0') == std::string::npos);
  }
  return 0;
}
