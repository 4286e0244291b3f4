#include "displays/terminal/terminal_keys.h"

namespace platform::terminal {
namespace {

using Key = KeyPress::Key;

constexpr char kEsc = '\033';

// How a parse of the bytes at the front ended.
enum class Parsed {
  kKey,         // `length` bytes made `key`
  kSkipped,     // `length` bytes made a sequence of no key of ours
  kUnfinished,  // more bytes are needed
};

struct Result {
  Parsed parsed = Parsed::kSkipped;
  size_t length = 0;
  KeyPress key{};
};

Result KeyOf(size_t length, Key key) { return {Parsed::kKey, length, KeyPress{key}}; }

Result Character(size_t length, char32_t c, bool alt = false) {
  KeyPress key{Key::kCharacter, c};
  key.alt = alt;
  return {Parsed::kKey, length, key};
}

// A control character, or one of the keys that send one.
Result Control(size_t length, unsigned char c, bool alt) {
  KeyPress key;
  switch (c) {
    case 0x7f: case 0x08: key.key = Key::kBackspace; break;
    case '\r': case '\n': key.key = Key::kEnter; break;
    default:
      // Ctrl+A is 0x01 ... Ctrl+Z 0x1a; the rest (Ctrl+[ and so on) are
      // of no key of ours.
      if (c < 0x01 || c > 0x1a) return {Parsed::kSkipped, length};
      key = {Key::kCharacter, char32_t(U'a' + c - 1)};
      key.ctrl = true;
  }
  key.alt = alt;
  return {Parsed::kKey, length, key};
}

// A UTF-8 character starting at `bytes[0]` (a byte of 0x80 or more).
Result Utf8(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  const size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 1;
  if (length == 1) return {Parsed::kSkipped, 1};  // a stray continuation byte
  char32_t c = lead & (0x7f >> length);
  for (size_t i = 1; i < length; ++i) {
    if (i == bytes.size()) return {Parsed::kUnfinished};
    const auto next = static_cast<unsigned char>(bytes[i]);
    if ((next & 0xc0) != 0x80) return {Parsed::kSkipped, i};
    c = c << 6 | (next & 0x3f);
  }
  return Character(length, c);
}

// Shift, Alt and Ctrl from a CSI's modifier parameter (1 + their bits).
void ApplyModifiers(int modifiers, KeyPress& key) {
  if (modifiers < 2) return;
  const int bits = modifiers - 1;
  key.shift = bits & 1;
  key.alt = bits & 2;
  key.ctrl = bits & 4;
}

// ESC [ parameters intermediates final. `bytes` starts with ESC [.
Result ControlSequence(std::string_view bytes) {
  size_t i = 2;
  while (i < bytes.size() && bytes[i] >= 0x30 && bytes[i] <= 0x3f) ++i;  // parameters
  while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x2f) ++i;  // intermediates
  if (i == bytes.size()) return {Parsed::kUnfinished};
  const char final = bytes[i];
  const size_t length = i + 1;
  // A byte that belongs in no sequence ends this one unread; it is read
  // again on its own.
  if (final < 0x40 || final > 0x7e) return {Parsed::kSkipped, i};
  const std::string_view params = bytes.substr(2, i - 2);
  // Up to two numbers: CSI 1;2C is Shift+Right, CSI 24~ F12.
  int numbers[2] = {0, 0};
  int count = 0;
  for (const char c : params) {
    if (c >= '0' && c <= '9') {
      if (count == 0) count = 1;
      if (count <= 2 && numbers[count - 1] < 10000) numbers[count - 1] = numbers[count - 1] * 10 + (c - '0');
    } else if (c == ';') {
      count = count == 0 ? 2 : count + 1;
    } else {
      return {Parsed::kSkipped, length};  // private parameters: no key
    }
  }
  if (count > 2) return {Parsed::kSkipped, length};
  Result result{Parsed::kKey, length};
  switch (final) {
    case 'A': case 'B': return {Parsed::kSkipped, length};  // up, down: no key of ours
    case 'C': result.key.key = Key::kRight; break;
    case 'D': result.key.key = Key::kLeft; break;
    case 'H': result.key.key = Key::kHome; break;
    case 'F': result.key.key = Key::kEnd; break;
    case '~':
      switch (numbers[0]) {
        case 1: case 7: result.key.key = Key::kHome; break;
        case 4: case 8: result.key.key = Key::kEnd; break;
        case 23: result.key.key = Key::kF11; break;
        case 24: result.key.key = Key::kF12; break;
        default: return {Parsed::kSkipped, length};
      }
      break;
    default:
      return {Parsed::kSkipped, length};
  }
  ApplyModifiers(numbers[1], result.key);
  return result;
}

// ESC O x: arrows, Home and End in the cursor-key mode some terminals use.
Result SingleShift(std::string_view bytes) {
  if (bytes.size() < 3) return {Parsed::kUnfinished};
  switch (bytes[2]) {
    case 'C': return KeyOf(3, Key::kRight);
    case 'D': return KeyOf(3, Key::kLeft);
    case 'H': return KeyOf(3, Key::kHome);
    case 'F': return KeyOf(3, Key::kEnd);
    default: return {Parsed::kSkipped, 3};
  }
}

// ESC ] (OSC), P (DCS), _ (APC), ^ (PM), X (SOS): a string up to ST (ESC \);
// an OSC may end in BEL instead.
Result ControlString(std::string_view bytes) {
  for (size_t i = 2; i < bytes.size(); ++i) {
    if (bytes[i] == '\a' && bytes[1] == ']') return {Parsed::kSkipped, i + 1};
    if (bytes[i] == kEsc) {
      if (i + 1 == bytes.size()) return {Parsed::kUnfinished};
      if (bytes[i + 1] == '\\') return {Parsed::kSkipped, i + 2};
    }
  }
  return {Parsed::kUnfinished};
}

Result Escape(std::string_view bytes) {
  if (bytes.size() < 2) return {Parsed::kUnfinished};
  const char next = bytes[1];
  switch (next) {
    case '[': return ControlSequence(bytes);
    case 'O': return SingleShift(bytes);
    case ']': case 'P': case '_': case '^': case 'X': return ControlString(bytes);
    case kEsc: return KeyOf(1, Key::kEscape);  // Esc, then whatever the second ESC starts
    default: break;
  }
  const auto c = static_cast<unsigned char>(next);
  if (c < 0x20 || c == 0x7f) return Control(2, c, true);  // Alt+Enter, Alt+Backspace, ...
  if (c < 0x80) return Character(2, char32_t(c), true);
  Result utf8 = Utf8(bytes.substr(1));
  if (utf8.parsed == Parsed::kUnfinished) return utf8;
  utf8.length += 1;
  utf8.key.alt = true;
  return utf8;
}

Result Next(std::string_view bytes) {
  const auto c = static_cast<unsigned char>(bytes[0]);
  if (c == 0x1b) return Escape(bytes);
  if (c < 0x20 || c == 0x7f) return Control(1, c, false);
  if (c < 0x80) return Character(1, char32_t(c));
  return Utf8(bytes);
}

}  // namespace

void KeyReader::Feed(std::string_view bytes, int64_t now_ms, std::vector<KeyPress>& keys) {
  const bool was_holding = holding();
  held_.append(bytes);
  if (!was_holding) held_since_ms_ = now_ms;
  size_t at = 0;
  while (at < held_.size()) {
    const Result result = Next(std::string_view(held_).substr(at));
    if (result.parsed == Parsed::kUnfinished) {
      // Nothing came in time to finish it: a lone ESC is the Esc key, the
      // rest of a sequence that never ended is dropped.
      if (now_ms >= held_since_ms_ + kEscapeDelayMs || held_.size() - at > kMaxHeld) {
        if (held_[at] == kEsc && held_.size() - at == 1) keys.push_back(KeyPress{Key::kEscape});
        at = held_.size();
      }
      break;
    }
    if (result.parsed == Parsed::kKey) keys.push_back(result.key);
    at += result.length;
  }
  held_.erase(0, at);
  // What is still held waits from now: it began in this read or the last.
  if (!held_.empty() && at > 0) held_since_ms_ = now_ms;
}

}  // namespace platform::terminal
