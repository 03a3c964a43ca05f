#include "host/posix_host.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <system_error>

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "host/posix_files.h"
#include "host/text_dump.h"

namespace tavrin {
namespace {

constexpr int kInput = STDIN_FILENO;
constexpr int kOutput = STDOUT_FILENO;
// How long the rest of an escape sequence may take to arrive after its Esc.
constexpr std::chrono::milliseconds kSequenceWait{50};
// How long a write may wait for a terminal that does not take bytes before it counts as gone.
constexpr int kWriteStallMs = 5000;
constexpr std::string_view kBell = "\a";

// The terminal's size, rows then columns; the grid's own size when the terminal will not say.
std::pair<int, int> terminalSize() {
  winsize size{};
  if (ioctl(kOutput, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    return {size.ws_row, size.ws_col};
  }
  return {kScreenRows, kScreenColumns};
}

}  // namespace

PosixHost::PosixHost(int argc, char** argv, char** envp)
    : inputIsTerminal_(isatty(kInput) == 1),
      outputIsTerminal_(isatty(kOutput) == 1),
      drawsScreen_(false) {
  for (int i = 1; i < argc; ++i) arguments_.emplace_back(argv[i]);
  for (char** entry = envp; entry != nullptr && *entry != nullptr; ++entry) {
    environment_.emplace_back(*entry);
  }
  traits_ = terminalTraits(environment_);
  drawsScreen_ = outputIsTerminal_ && traits_.placesCursor;
  decoder_ =
      KeyDecoder(inputIsTerminal_ ? KeyDecoder::Source::kTerminal : KeyDecoder::Source::kRawBytes,
                 traits_.utf8);
  if (drawsScreen_) {
    auto [rows, columns] = terminalSize();
    renderer_.emplace(TerminalOptions{traits_.colour, traits_.utf8}, rows, columns);
  }
  session_ = std::make_unique<TerminalSession>(
      inputIsTerminal_ ? kInput : -1, kOutput,
      drawsScreen_ ? TerminalRenderer::restoreSequence() : std::string(), drawsScreen_);
}

PosixHost::~PosixHost() {
  if (drawsScreen_) {
    writeOut(renderer_->finish());
  } else if (!sawEnd_ && lastImage_) {
    // The run stopped without showing its final image: the last one shown stands for it.
    dumpText(*lastImage_);
  }
  session_.reset();
}

LocalDateTime PosixHost::now() {
  timespec stamp{};
  clock_gettime(CLOCK_REALTIME, &stamp);
  std::tm local{};
  localtime_r(&stamp.tv_sec, &local);
  return LocalDateTime{local.tm_year + 1900,
                       local.tm_mon + 1,
                       local.tm_mday,
                       local.tm_hour,
                       local.tm_min,
                       local.tm_sec,
                       static_cast<int>(stamp.tv_nsec / 10'000'000)};
}

std::vector<std::string> PosixHost::arguments() { return arguments_; }

std::vector<std::string> PosixHost::environment() { return environment_; }

std::string PosixHost::currentDirectory() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::current_path(error);
  return error ? std::string() : path.string();
}

std::string PosixHost::installedShareDirectory() {
  std::error_code error;
  std::filesystem::path executable = std::filesystem::canonical("/proc/self/exe", error);
  if (error) return {};
  std::filesystem::path share =
      std::filesystem::canonical(executable.parent_path() / ".." / "share", error);
  if (error || !std::filesystem::is_directory(share, error)) return {};
  return share.string();
}

void PosixHost::present(const ScreenImage& image, PresentReason reason) {
  lastImage_ = image;
  if (reason == PresentReason::kEnd) sawEnd_ = true;
  if (drawsScreen_) {
    if (session_->takeResize()) {
      auto [rows, columns] = terminalSize();
      renderer_->resize(rows, columns);
    }
    writeOut(renderer_->render(image));
  } else if (reason != PresentReason::kLineEdit) {
    dumpText(image);
  }
}

void PosixHost::beep() {
  // Only a terminal hears a bell; in a file it would be a stray control code.
  if (outputIsTerminal_) writeOut(kBell);
}

std::string PosixHost::pollKey() {
  if (std::optional<std::string> key = decoder_.takeKey()) return *key;
  if (!inputEnded_) takeInput(0);
  expirePartialKey();
  beepForRefused();
  return decoder_.takeKey().value_or(std::string());
}

std::optional<std::string> PosixHost::waitKey() {
  for (;;) {
    if (std::optional<std::string> key = decoder_.takeKey()) return key;
    if (inputEnded_) return std::nullopt;
    int timeoutMs = -1;
    if (partialSince_) {
      auto left = kSequenceWait - (std::chrono::steady_clock::now() - *partialSince_);
      timeoutMs = static_cast<int>(
          std::max<long>(0, std::chrono::ceil<std::chrono::milliseconds>(left).count()));
    }
    takeInput(timeoutMs);
    expirePartialKey();
    beepForRefused();
  }
}

void PosixHost::discardTypeahead() {
  if (!inputIsTerminal_) return;
  decoder_.clear();
  partialSince_.reset();
  tcflush(kInput, TCIFLUSH);
}

void PosixHost::pause(std::chrono::milliseconds duration) {
  const auto until = std::chrono::steady_clock::now() + duration;
  for (;;) {
    auto left =
        std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    poll(nullptr, 0, static_cast<int>(std::min<long>(left.count(), 60'000)));
  }
}

HostStatus PosixHost::listDirectory(const std::string& path, std::vector<std::string>& names) {
  return posix_files::listDirectory(path, names);
}

HostStatus PosixHost::makeDirectory(const std::string& path) {
  return posix_files::makeDirectory(path);
}

HostStatus PosixHost::openForReading(const std::string& path, std::unique_ptr<ReadStream>& stream) {
  return posix_files::openForReading(path, stream);
}

HostStatus PosixHost::openForReplacing(const std::string& path,
                                       std::unique_ptr<WriteStream>& stream) {
  return posix_files::openForReplacing(path, stream);
}

HostStatus PosixHost::openForAppending(const std::string& path, const std::string& copyUpFrom,
                                       std::unique_ptr<WriteStream>& stream) {
  return posix_files::openForAppending(path, copyUpFrom, stream);
}

void PosixHost::takeInput(int timeoutMs) {
  // Standard output is watched for errors alone: a pipe whose reader went away, or a terminal
  // that hung up, ends the run now rather than at the next key that happens to come.
  pollfd watched[3] = {
      {kInput, POLLIN, 0}, {session_->resizeFd(), POLLIN, 0}, {outputGone_ ? -1 : kOutput, 0, 0}};
  const int ready = poll(watched, 3, timeoutMs);
  if (ready < 0) {
    if (errno != EINTR) endInput();
    return;
  }
  if (watched[2].revents != 0) {
    outputGone_ = true;
    endInput();
    return;
  }
  if (watched[1].revents != 0) takeResize();
  if (watched[0].revents == 0) return;
  unsigned char bytes[256];
  const ssize_t got = read(kInput, bytes, sizeof bytes);
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (got <= 0) {
    endInput();  // end of file, a hang-up (EIO) or a closed descriptor
    return;
  }
  for (ssize_t i = 0; i < got; ++i) decoder_.feed(bytes[i]);
  if (!decoder_.awaitingMore()) {
    partialSince_.reset();
  } else if (!partialSince_) {
    partialSince_ = std::chrono::steady_clock::now();
  }
}

void PosixHost::expirePartialKey() {
  if (!partialSince_) return;
  if (std::chrono::steady_clock::now() - *partialSince_ < kSequenceWait) return;
  decoder_.timeout();
  partialSince_.reset();
}

void PosixHost::beepForRefused() {
  if (decoder_.takeRefused() > 0) beep();
}

void PosixHost::takeResize() {
  if (!session_->takeResize() || !drawsScreen_) return;
  auto [rows, columns] = terminalSize();
  renderer_->resize(rows, columns);
  if (lastImage_) writeOut(renderer_->render(*lastImage_));
}

void PosixHost::endInput() {
  decoder_.timeout();
  partialSince_.reset();
  inputEnded_ = true;
}

void PosixHost::dumpText(const ScreenImage& image) {
  std::string text = textDump(image);
  if (text == lastText_) return;
  writeOut(text);
  lastText_ = std::move(text);
}

void PosixHost::writeOut(std::string_view bytes) {
  while (!bytes.empty() && !outputGone_) {
    const ssize_t wrote = write(kOutput, bytes.data(), bytes.size());
    if (wrote > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(wrote));
      continue;
    }
    if (wrote < 0 && errno == EINTR) continue;
    pollfd writable{kOutput, POLLOUT, 0};
    if (wrote < 0 && errno == EAGAIN && poll(&writable, 1, kWriteStallMs) > 0) continue;
    // EPIPE, EIO after a hang-up, a full disk, or a terminal that stopped taking bytes: nobody
    // sees the program any more, so it stops writing and its key waits end.
    outputGone_ = true;
    endInput();
  }
}

}  // namespace tavrin
