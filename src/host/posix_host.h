#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "host/key_decoder.h"
#include "host/terminal_renderer.h"
#include "host/terminal_session.h"
#include "host/terminal_traits.h"

namespace tavrin {

// The real host on Linux. On a terminal it draws the grid with escape sequences and reads keys
// in raw mode; when standard output is not a terminal (or TERM is unset or "dumb") it writes the
// grid as plain text at each key wait and at the end instead, and when standard input is not a
// terminal its bytes are the keys. The destructor gives the terminal back as it found it.
class PosixHost final : public Host {
 public:
  // Takes the arguments after argv[0] and the NAME=value entries of `envp` (ended by a null
  // pointer), and takes over standard input and output.
  PosixHost(int argc, char** argv, char** envp);
  ~PosixHost() override;
  PosixHost(const PosixHost&) = delete;
  PosixHost& operator=(const PosixHost&) = delete;

  LocalDateTime now() override;
  std::vector<std::string> arguments() override;
  std::vector<std::string> environment() override;
  std::string currentDirectory() override;
  std::string installedShareDirectory() override;
  void present(const ScreenImage& image, PresentReason reason) override;
  void beep() override;
  std::string pollKey() override;
  std::optional<std::string> waitKey() override;
  // On a terminal drops the decoded keys and what the terminal holds unread. Input from a pipe
  // or a file has no typeahead: it is the script of the run, and nothing of it is dropped.
  void discardTypeahead() override;
  void pause(std::chrono::milliseconds duration) override;
  HostStatus listDirectory(const std::string& path, std::vector<std::string>& names) override;
  HostStatus makeDirectory(const std::string& path) override;
  HostStatus openForReading(const std::string& path, std::unique_ptr<ReadStream>& stream) override;
  HostStatus openForReplacing(const std::string& path,
                              std::unique_ptr<WriteStream>& stream) override;
  HostStatus openForAppending(const std::string& path, const std::string& copyUpFrom,
                              std::unique_ptr<WriteStream>& stream) override;

 private:
  // Waits at most `timeoutMs` (-1: without limit) for input or a resize, and takes what came.
  void takeInput(int timeoutMs);
  // Times out an unfinished key sequence once the short wait for its rest is over.
  void expirePartialKey();
  // Beeps once when the decoder refused typed characters.
  void beepForRefused();
  // Redraws the whole image after the terminal changed its size.
  void takeResize();
  // The input has ended or gone away: every key wait from now on ends at once.
  void endInput();
  // Writes the grid as text unless it is the text written last.
  void dumpText(const ScreenImage& image);
  // Writes all bytes to standard output; a failure means the terminal is gone.
  void writeOut(std::string_view bytes);

  std::vector<std::string> arguments_;
  std::vector<std::string> environment_;
  TerminalTraits traits_;
  bool inputIsTerminal_;
  bool outputIsTerminal_;
  // Standard output is a terminal that can place its cursor: the grid is drawn with escape
  // sequences rather than written as text.
  bool drawsScreen_;
  KeyDecoder decoder_;
  std::optional<TerminalRenderer> renderer_;
  std::unique_ptr<TerminalSession> session_;
  bool inputEnded_ = false;
  bool outputGone_ = false;
  // When the decoder began to wait for the rest of a sequence.
  std::optional<std::chrono::steady_clock::time_point> partialSince_;
  std::optional<ScreenImage> lastImage_;
  std::optional<std::string> lastText_;
  bool sawEnd_ = false;
};

}  // namespace tavrin
