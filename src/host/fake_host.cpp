#include "host/fake_host.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "host/posix_files.h"

namespace tavrin {
namespace {

// Takes the first injected failure for an operation out of the table; 0 when there is none.
HostStatus takeFailureFrom(std::multimap<std::string, HostStatus>& failures,
                           const std::string& operation) {
  auto found = failures.find(operation);
  if (found == failures.end()) return 0;
  HostStatus failure = found->second;
  failures.erase(found);
  return failure;
}

// A write stream whose write and commit calls can be made to fail from the test. As with the
// real streams, a failed write leaves the stream failed: its commit gives that failure and writes
// nothing, so the target keeps its old content.
class FaultyWriteStream final : public WriteStream {
 public:
  FaultyWriteStream(std::unique_ptr<WriteStream> inner,
                    std::multimap<std::string, HostStatus>& failures)
      : inner_(std::move(inner)), failures_(failures) {}
  HostStatus write(std::string_view bytes) override {
    if (failed_ != 0) return failed_;
    if ((failed_ = takeFailureFrom(failures_, "write")) != 0) return failed_;
    return inner_->write(bytes);
  }
  HostStatus commit() override {
    if (failed_ != 0) return failed_;
    if (HostStatus failure = takeFailureFrom(failures_, "commit")) return failure;
    return inner_->commit();
  }

 private:
  std::unique_ptr<WriteStream> inner_;
  std::multimap<std::string, HostStatus>& failures_;
  HostStatus failed_ = 0;
};

// A read stream whose reads can be made to fail from the test, as a disk fault would.
class FaultyReadStream final : public ReadStream {
 public:
  FaultyReadStream(std::unique_ptr<ReadStream> inner,
                   std::multimap<std::string, HostStatus>& failures)
      : inner_(std::move(inner)), failures_(failures) {}
  HostStatus read(char* buffer, std::size_t capacity, std::size_t& got) override {
    got = 0;
    if (HostStatus failure = takeFailureFrom(failures_, "read")) return failure;
    return inner_->read(buffer, capacity, got);
  }

 private:
  std::unique_ptr<ReadStream> inner_;
  std::multimap<std::string, HostStatus>& failures_;
};

}  // namespace

FakeHost::FakeHost() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tavrin-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp");
  }
  root_ = pattern;
  currentDir = root_ / "cwd";
  shareDir = root_ / "share";
  std::filesystem::create_directories(currentDir);
  std::filesystem::create_directories(shareDir);
  // Keep the user's data home and the system data directories inside the sandbox too.
  env = {"HOME=" + (root_ / "home").string(), "XDG_DATA_DIRS=" + (root_ / "xdg").string()};
}

FakeHost::~FakeHost() {
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::filesystem::path FakeHost::writeFile(const std::filesystem::path& relative,
                                          const std::string& bytes) {
  std::filesystem::path path = root_ / relative;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::string FakeHost::readFile(const std::filesystem::path& relative) const {
  std::ifstream in(root_ / relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const ScreenImage& FakeHost::lastImage() const {
  static const ScreenImage kBlank{};
  return frames.empty() ? kBlank : frames.back().image;
}

std::vector<ScreenImage> FakeHost::keyWaitImages() const {
  std::vector<ScreenImage> images;
  for (const Frame& frame : frames) {
    if (frame.reason == PresentReason::kKeyWait) images.push_back(frame.image);
  }
  return images;
}

LocalDateTime FakeHost::now() { return clock; }
std::vector<std::string> FakeHost::arguments() { return args; }
std::vector<std::string> FakeHost::environment() { return env; }
std::string FakeHost::currentDirectory() { return currentDir.string(); }
std::string FakeHost::installedShareDirectory() { return shareDir.string(); }

void FakeHost::present(const ScreenImage& image, PresentReason reason) {
  frames.push_back(Frame{image, reason});
}

void FakeHost::beep() { ++beeps; }

std::optional<Key> FakeHost::pollKey() {
  if (keys.empty()) return std::nullopt;
  Key key = keys.front();
  keys.pop_front();
  return key;
}

std::optional<Key> FakeHost::waitKey() { return pollKey(); }

void FakeHost::discardTypeahead() { keys.clear(); }

void FakeHost::pause(std::chrono::milliseconds) { ++pauses; }

HostStatus FakeHost::takeFailure(const std::string& operation) {
  return takeFailureFrom(failures, operation);
}

HostStatus FakeHost::lookUpPath(const std::string& path, bool& isDirectory) {
  fileCalls.push_back("lookUpPath " + path);
  if (HostStatus failure = takeFailure("lookUpPath")) return failure;
  return posix_files::lookUpPath(path, isDirectory);
}

HostStatus FakeHost::listDirectory(const std::string& path, std::vector<std::string>& names) {
  fileCalls.push_back("listDirectory " + path);
  if (HostStatus failure = takeFailure("listDirectory")) return failure;
  return posix_files::listDirectory(path, names);
}

HostStatus FakeHost::makeDirectory(const std::string& path) {
  if (HostStatus failure = takeFailure("makeDirectory")) return failure;
  return posix_files::makeDirectory(path);
}

HostStatus FakeHost::openForReading(const std::string& path, std::unique_ptr<ReadStream>& stream) {
  if (HostStatus failure = takeFailure("openForReading")) return failure;
  std::unique_ptr<ReadStream> inner;
  if (HostStatus status = posix_files::openForReading(path, inner)) return status;
  stream = std::make_unique<FaultyReadStream>(std::move(inner), failures);
  return 0;
}

HostStatus FakeHost::openForReplacing(const std::string& path,
                                      std::unique_ptr<WriteStream>& stream) {
  if (HostStatus failure = takeFailure("openForReplacing")) return failure;
  std::unique_ptr<WriteStream> inner;
  if (HostStatus status = posix_files::openForReplacing(path, inner)) return status;
  stream = std::make_unique<FaultyWriteStream>(std::move(inner), failures);
  return 0;
}

HostStatus FakeHost::openForAppending(const std::string& path, const std::string& copyUpFrom,
                                      std::unique_ptr<WriteStream>& stream) {
  if (HostStatus failure = takeFailure("openForAppending")) return failure;
  std::unique_ptr<WriteStream> inner;
  auto lock = [this](int fd) {
    if (HostStatus failure = takeFailure("lock")) return failure;
    return posix_files::lockExclusive(fd);
  };
  if (HostStatus status = posix_files::openForAppending(path, copyUpFrom, inner, lock)) {
    return status;
  }
  stream = std::make_unique<FaultyWriteStream>(std::move(inner), failures);
  return 0;
}

WholeLine FakeHost::readWholeLine(std::string& line) {
  line.clear();
  if (lines.empty()) return WholeLine::kRead;
  std::string next = std::move(lines.front());
  lines.pop_front();
  if (next.size() > kLongestTypedLine) return WholeLine::kTooLong;
  line = std::move(next);
  return WholeLine::kRead;
}

}  // namespace tavrin
