#pragma once

#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host/host.h"

namespace tavrin {

// A host for tests: a fixed clock, a scripted key queue, arguments and environment as set, files
// on the real file system below a temporary directory that the fake creates and removes, and
// every image the program presented, kept for the test to compare.
class FakeHost final : public Host {
 public:
  FakeHost();
  ~FakeHost() override;
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;

  // Set-up, before the program runs.
  LocalDateTime clock{1993, 3, 5, 12, 0, 0, 0};
  std::vector<std::string> args;
  // Holds HOME=root()/home and XDG_DATA_DIRS=root()/xdg to begin with.
  std::vector<std::string> env;
  // Keys that pollKey and waitKey hand out, oldest first. When the queue is empty, waitKey
  // reports the end of the input.
  std::deque<Key> keys;
  // False stands for a run with no terminal to press a key on.
  bool keysCanCome = true;
  // When set, typed lines come whole from `lines`, oldest first (an empty text once they run
  // out); a line over 255 characters is refused as too long.
  bool readsLinesWhole = false;
  std::deque<std::string> lines;
  // Each next call of the named file operation ("lookUpPath", "listDirectory", "makeDirectory",
  // "openForReading", "openForReplacing", "openForAppending", "read", "write", "commit", and
  // "lock", an append's advisory lock) fails with the given errno, once per entry.
  std::multimap<std::string, HostStatus> failures;

  // The temporary directory standing for the whole file system the test uses.
  const std::filesystem::path& root() const { return root_; }
  // The current directory (default: root()/cwd, created) and the installed share directory
  // (default: root()/share, created).
  std::filesystem::path currentDir;
  std::filesystem::path shareDir;
  // Writes a file below root(), creating its directories. Returns its path.
  std::filesystem::path writeFile(const std::filesystem::path& relative, const std::string& bytes);
  // Reads a file below root(); empty when missing.
  std::string readFile(const std::filesystem::path& relative) const;

  // What the program did.
  struct Frame {
    ScreenImage image;
    PresentReason reason;
  };
  std::vector<Frame> frames;
  int beeps = 0;
  // Every look-up and listing, in order, as "lookUpPath <path>" or "listDirectory <path>".
  std::vector<std::string> fileCalls;
  int pauses = 0;
  // The last image presented; a blank default image before any.
  const ScreenImage& lastImage() const;
  // The images presented before key waits, in order (readLine frames left out).
  std::vector<ScreenImage> keyWaitImages() const;

  LocalDateTime now() override;
  std::vector<std::string> arguments() override;
  std::vector<std::string> environment() override;
  std::string currentDirectory() override;
  std::string installedShareDirectory() override;
  void present(const ScreenImage& image, PresentReason reason) override;
  void beep() override;
  std::optional<Key> pollKey() override;
  std::optional<Key> waitKey() override;
  void discardTypeahead() override;
  void pause(std::chrono::milliseconds duration) override;
  bool waitsForKeys() override { return keysCanCome; }
  bool readsWholeLines() override { return readsLinesWhole; }
  WholeLine readWholeLine(std::string& line) override;
  HostStatus lookUpPath(const std::string& path, bool& isDirectory) override;
  HostStatus listDirectory(const std::string& path, std::vector<std::string>& names) override;
  HostStatus makeDirectory(const std::string& path) override;
  HostStatus openForReading(const std::string& path, std::unique_ptr<ReadStream>& stream) override;
  HostStatus openForReplacing(const std::string& path,
                              std::unique_ptr<WriteStream>& stream) override;
  HostStatus openForAppending(const std::string& path, const std::string& copyUpFrom,
                              std::unique_ptr<WriteStream>& stream) override;

 private:
  // The injected failure for an operation, or 0.
  HostStatus takeFailure(const std::string& operation);

  std::filesystem::path root_;
};

}  // namespace tavrin
