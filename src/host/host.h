#pragma once

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/ascii_text.h"
#include "host/environment.h"
#include "host/host_status.h"
#include "host/key.h"
#include "host/screen_image.h"

namespace tavrin {

// How a line read whole came out.
enum class WholeLine {
  kRead,        // a line, possibly empty (the input may have ended)
  kTooLong,     // longer than kLongestTypedLine characters; nothing of it is kept
  kUnreadable,  // the input failed to read (EIO) before the line ended; nothing of it is kept
};

// The most characters a typed line may hold.
inline constexpr std::size_t kLongestTypedLine = 255;

// What opening a data file gives when something other than a regular file stands in its place: a
// FIFO, a device or a socket (a directory gives EISDIR). Such a file is refused at once, never
// waited on or read.
inline constexpr HostStatus kNotARegularFile = EINVAL;

// A file being read as a stream of bytes.
class ReadStream {
 public:
  virtual ~ReadStream() = default;
  // Reads up to `capacity` bytes into `buffer`; `got` is 0 only at the end of the file.
  virtual HostStatus read(char* buffer, std::size_t capacity, std::size_t& got) = 0;
};

// A file being written. Nothing reaches the target until commit() succeeds; destroying the
// stream without a commit leaves the target as it was.
class WriteStream {
 public:
  virtual ~WriteStream() = default;
  // Adds bytes to what commit() will write; may keep them in memory.
  virtual HostStatus write(std::string_view bytes) = 0;
  // Puts the written bytes in the target, all or nothing; how durably is the opener's promise.
  virtual HostStatus commit() = 0;
};

// Everything the program needs from the operating system. Paths given to the file calls are host
// paths; the program's own DOS-style names are mapped onto them above this seam.
class Host : public Environment {
 public:
  ~Host() override = default;

  // Makes the terminal show `image`. Called before every key wait and pause, after each key of a
  // line being typed, and once at the end of the run.
  virtual void present(const ScreenImage& image, PresentReason reason) = 0;
  // Sounds the terminal's bell.
  virtual void beep() = 0;
  // The oldest waiting key, or nullopt when none is waiting; never blocks.
  virtual std::optional<Key> pollKey() = 0;
  // Blocks until a key arrives and gives it; nullopt when the input has ended or gone away.
  virtual std::optional<Key> waitKey() = 0;
  // The same, for a wait that any key ends, whatever it is: a host may end it as soon as a key
  // has begun to arrive (the Esc of a sequence whose rest is still on its way, which it then
  // takes with it).
  virtual std::optional<Key> waitAnyKey() { return waitKey(); }
  // Drops every key typed so far and not yet read.
  virtual void discardTypeahead() = 0;
  // Waits for a short while without reading keys.
  virtual void pause(std::chrono::milliseconds duration) = 0;
  // False when no terminal is there to press a key on, or nobody sees a terminal: every key
  // wait then passes at once, and its prompt would only be noise.
  virtual bool waitsForKeys() { return true; }
  // The grid as it stands just before `change`. A terminal needs nothing here.
  virtual void beforeScreenChange(const ScreenImage& image, ScreenChange change) {
    static_cast<void>(image);
    static_cast<void>(change);
  }
  // True when a typed line comes whole from readWholeLine (a pipe, a file, or a terminal in its
  // own line mode) rather than key by key through waitKey.
  virtual bool readsWholeLines() { return false; }
  // Reads one line up to and including its end (LF, CR LF or CR) and nothing after it. Gives the
  // text without its line end as code page 437 bytes, an empty text when the input has ended;
  // an input that fails to read gives kUnreadable with nothing of what came before: the text is
  // then the host's description of the error ("Input/output error"), for the run's report.
  virtual WholeLine readWholeLine(std::string& line) {
    line.clear();
    return WholeLine::kRead;
  }

  // Whether something is at a path (one stat, following symbolic links): 0 when there is, with
  // `isDirectory` set; otherwise the errno (ENOENT when nothing is there, ENOTDIR when a
  // directory part is not a directory). Cheaper than listing the directory it lies in.
  virtual HostStatus lookUpPath(const std::string& path, bool& isDirectory) = 0;
  // The names in a directory, without "." and "..".
  virtual HostStatus listDirectory(const std::string& path, std::vector<std::string>& names) = 0;
  // The names in a directory that equal `name` without regard to ASCII letter case; the others
  // are passed over as they are read, never kept, so a large directory costs no memory. Status as
  // listDirectory.
  virtual HostStatus listNamesLike(const std::string& path, std::string_view name,
                                   std::vector<std::string>& names) {
    const HostStatus status = listDirectory(path, names);
    std::erase_if(names,
                  [name](const std::string& entry) { return !sameIgnoringAsciiCase(entry, name); });
    return status;
  }
  // Creates one directory (its parent must exist); EEXIST when it is there already.
  virtual HostStatus makeDirectory(const std::string& path) = 0;
  // Opens an existing regular file for reading from its first byte.
  virtual HostStatus openForReading(const std::string& path,
                                    std::unique_ptr<ReadStream>& stream) = 0;
  // Opens a file to be replaced whole: the bytes go to a file beside it that commit() renames
  // over it, so the old content survives any failure. A symbolic link in the file's place is
  // followed (and kept) only when the user the program runs as, or root, owns it, link by link;
  // another user's link gives EACCES, as every write does. Temporaries of this file that a killed
  // run left (unchanged for a minute) are removed by the next replace, which finds the temporary
  // file's usual name taken. An existing target must be a regular file.
  // Nothing is flushed to disk: a crash of the machine may lose the new content (the old, or on
  // some file systems an empty file, is found instead), which only the rotation state, a
  // replaced file, can afford.
  virtual HostStatus openForReplacing(const std::string& path,
                                      std::unique_ptr<WriteStream>& stream) = 0;
  // Opens a regular file for appending, creating it when missing. When it is missing and
  // `copyUpFrom` names a file (a lower layer's copy of it), the new file starts as a copy of that
  // one, made whole before it appears, with that file's permission bits less the umask. Each
  // open removes the file's stale temporaries, as a replace does. commit() writes the bytes in
  // one write under an advisory lock (none where the file system has no locks), at the first
  // byte 26 among the file's last 128 bytes or else at its end (an O_APPEND write, so an
  // append-only file takes it), and flushes them to disk; once they are flushed it succeeds,
  // whatever closing the file gives. Links are followed as for a replace.
  virtual HostStatus openForAppending(const std::string& path, const std::string& copyUpFrom,
                                      std::unique_ptr<WriteStream>& stream) = 0;
};

}  // namespace tavrin
