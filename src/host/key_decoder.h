#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

#include "host/key.h"
#include "host/utf8_decoder.h"

namespace tavrin {

// Turns the bytes typed on a terminal into the program's keys: one character code, or a PC scan
// code for keys that have none (arrows, Home, End, Page Up, Page Down, Insert, Delete, F1 to F12,
// Alt with a letter or a digit), or a key for a character without a code page 437 code or for a
// bracketed paste. It understands the xterm, VT220, rxvt and linux console encodings; modifiers
// other than Alt are ignored. Mouse and focus reports (X10, SGR, urxvt) are swallowed whole. It
// never reads the terminal or the clock: the host feeds it bytes, and tells it when the short
// wait for the rest of a sequence (at most 50 ms) is over.
class KeyDecoder {
 public:
  // The terminal sends escape sequences, and UTF-8 when `utf8`. `suspendCharacter` is the
  // terminal's suspend character (-1 for none): it is no key, and takeSuspend() reports it.
  explicit KeyDecoder(bool utf8 = true, int suspendCharacter = -1);

  // Takes one input byte. Complete keys join the queue at once; an incomplete escape sequence
  // or UTF-8 character waits for more bytes or for timeout().
  void feed(unsigned char byte);
  // The wait for the rest of a sequence is over: a lone Esc becomes the key 27, an unfinished
  // sequence is dropped, an unfinished UTF-8 character counts as refused, and a paste whose end
  // never came ends here.
  void timeout();
  // True while an incomplete sequence waits for more bytes; the host should then wait at most
  // the short delay (longer while pasting()) before calling timeout().
  bool awaitingMore() const;
  // True inside a bracketed paste: its bytes may come in bursts with pauses between them.
  bool pasting() const { return state_ == State::kPaste; }
  // True when the suspend character came since the last call.
  bool takeSuspend();

  // The oldest decoded key, taken out of the queue; nullopt when none is waiting.
  std::optional<Key> takeKey();
  // How many typed byte sequences were not valid UTF-8 since the last call; the host beeps.
  int takeRefused();
  // Drops the queued keys and any incomplete key; a paste or mouse report in progress is still
  // swallowed to its end, and the paste gives no key.
  void clear();

 private:
  enum class State { kGround, kEscape, kCsi, kLinuxFunction, kSs3, kUtf8, kMouse, kPaste };

  // A byte with no sequence in progress.
  void ground(unsigned char byte);
  // A byte after Esc.
  void afterEscape(unsigned char byte);
  // A byte inside a CSI or SS3 sequence.
  void inSequence(unsigned char byte);
  // A byte inside a UTF-8 character.
  void inUtf8(unsigned char byte);
  // The key a finished CSI or SS3 sequence stands for, if any.
  void finishSequence(unsigned char final);
  // Abandons an unfinished sequence at a byte that cannot belong to it, then handles the byte.
  void abandonSequence(unsigned char byte);
  // A byte of a bracketed paste, its end marker included.
  void inPaste(unsigned char byte);
  // A byte of the paste's text.
  void pasteByte(unsigned char byte);
  // The paste is over: it joins the queue as one key.
  void finishPaste();
  void pushCode(unsigned char code);
  void pushScanCode(unsigned char scanCode);

  bool utf8_;
  State state_ = State::kGround;
  // The parameter and intermediate bytes of the sequence in progress.
  std::string sequence_;
  bool sequenceSpoilt_ = false;
  // The typed UTF-8 character in progress.
  Utf8Decoder utf8Character_;
  // The last byte was a carriage return, so a line feed right after it is part of that Enter.
  bool afterCarriageReturn_ = false;
  std::deque<Key> keys_;
  int refused_ = 0;
  int suspendCharacter_;
  bool suspended_ = false;
  // The coordinate bytes of an X10 mouse report still to come.
  int mouseBytesLeft_ = 0;
  // The paste in progress: its bytes up to the first line end (kept up to a bound), how much of
  // its end marker has matched, and whether the last byte was a carriage return.
  std::string pasteBytes_;
  std::size_t pasteEndMatched_ = 0;
  bool pasteLineEnd_ = false;
  bool pasteCut_ = false;
  bool pasteAfterCarriageReturn_ = false;
  // clear() came during the paste: it ends without a key.
  bool pasteDropped_ = false;
};

}  // namespace tavrin
