#pragma once

#include <memory>
#include <string>

#include "files/error_trap.h"
#include "files/file_names.h"
#include "host/host.h"

namespace tavrin {

// The way a data file is opened.
enum class FileMode { kReading, kWriting, kAppending };

// The program's one data-file slot: at most one file open at a time, read line by line or item by
// item, or written line by line. Every operation is one step under the error trap: a failure
// throws FileError into trap.run(), so an armed handler sees it.
class DataFile {
 public:
  DataFile(Host& host, ErrorTrap& trap, const FileNames& names);
  ~DataFile();
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;

  // Opens a DOS-style name. Reading: the file must exist. Writing: created or emptied (the old
  // content is replaced only when the file is closed). Appending: created when missing; new lines
  // go at the first byte 26 among the last 128 bytes, or at the end. "File already open" while a
  // file is open.
  void openDataFile(const std::string& name, FileMode mode);
  // The next line: up to a CR (a LF right after it taken too), a byte 26 or the end of the data;
  // a LF not after a CR stays in the line; bytes 0 are dropped. "Input past end of file" when
  // nothing is left.
  std::string readTextLine();
  // The next item: a quoted text, or the text up to a comma or CR, trimmed as the rules say.
  std::string readTextItem();
  // True when the next read would meet the end of the file or a byte 26; reads nothing away.
  bool atEndOfFile();
  // Writes the text unchanged, then CR LF.
  void writeTextLine(const std::string& text);
  // Writes the number text of `value`, one blank, then CR LF.
  void writeNumberLine(float value);
  // Writes out what is buffered and closes the file; nothing happens when none is open.
  void closeDataFile();
  // The same for every open file.
  void closeAllFiles();
  // Whether a file is open.
  bool isOpen() const;

 private:
  struct Open;
  Host& host_;
  ErrorTrap& trap_;
  const FileNames& names_;
  std::unique_ptr<Open> open_;
};

}  // namespace tavrin
