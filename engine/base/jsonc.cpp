/*
 * Turns commented JSON text into a tree of Value nodes by recursive descent, and writes JSON
 * strings and numbers back out. Parser holds one cursor into the text: parse_value skips blanks,
 * notes the position and dispatches on the first character, while the array and object routines
 * call back into it for their contents. Any fault throws ParseError and abandons the parse, so no
 * routine restores state on failure. parse_file loads the bytes and hands them to parse. The UTF-8
 * length check is shared by the reader, which refuses bad bytes, and the string writer, which
 * replaces them.
 */
#include "engine/base/jsonc.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>

#include "engine/base/utf8.hpp"

namespace eng::jsonc {

namespace {

// The accessors return references, so a value of the wrong kind needs something with static
// lifetime to refer to; returning a temporary would dangle.
const std::string kEmptyString;
const std::vector<Value> kEmptyItems;
const std::vector<Member> kEmptyMembers;

// Length of the well-formed UTF-8 sequence at p (1..4), or 0 when it is not one:
// overlong forms, UTF-16 surrogates and code points past U+10FFFF are refused.
int utf8_length(const unsigned char* p, std::size_t avail) {
  // Reads p[0] unconditionally, so avail must be at least 1. Later bytes are checked against avail
  // first, which makes a sequence cut off by the end of input return 0.
  unsigned char c = p[0];
  if (c < 0x80) return 1;
  auto cont = [&](std::size_t i, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
    return i < avail && p[i] >= lo && p[i] <= hi;
  };
  // C0 and C1 could only start overlong two-byte forms, so the range begins at C2.
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    // Only the second byte needs a narrower range: E0 80 80 would be an overlong NUL, and ED A0 80
    // would be the surrogate U+D800.
    unsigned char lo = c == 0xE0 ? 0xA0 : 0x80;
    unsigned char hi = c == 0xED ? 0x9F : 0xBF;
    return cont(1, lo, hi) && cont(2) ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    // The same trick for four bytes: F0 80 would be overlong, and F4 90 80 80 would be U+110000,
    // one past the last code point.
    unsigned char lo = c == 0xF0 ? 0x90 : 0x80;
    unsigned char hi = c == 0xF4 ? 0x8F : 0xBF;
    return cont(1, lo, hi) && cont(2) && cont(3) ? 4 : 0;
  }
  return 0;
}

// Plain ASCII ranges, so the result does not depend on the locale and bytes from 0x80 up are
// simply not matched.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_word_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_word_char(char c) { return is_word_start(c) || is_digit(c); }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string format_message(const std::string& file, int line, const std::string& reason) {
  return line > 0 ? fmt::format("{}:{}: {}", file, line, reason) : fmt::format("{}: {}", file, reason);
}

}  // namespace

// The base class is initialised first, so the message is formatted from file_name and why before
// the members move them away. Keep the moves out of the base initialiser.
ParseError::ParseError(std::string file_name, int at_line, int at_column, std::string why)
    : std::runtime_error(format_message(file_name, at_line, why)),
      file(std::move(file_name)),
      line(at_line),
      column(at_column),
      reason(std::move(why)) {}

std::int64_t Value::as_int() const {
  if (kind_ != Kind::Number) return 0;
  // An integer literal comes back from int_, not through the double, which cannot hold every
  // integer above 2^53.
  if (integer_) return int_;
  // 2^63 is exact as a double; anything at or past it saturates.
  if (!(number_ < 9223372036854775808.0)) return std::numeric_limits<std::int64_t>::max();
  if (number_ < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(number_);
}

const std::string& Value::as_string() const { return kind_ == Kind::String ? string_ : kEmptyString; }
const std::vector<Value>& Value::items() const { return kind_ == Kind::Array ? items_ : kEmptyItems; }
const std::vector<Member>& Value::members() const { return kind_ == Kind::Object ? members_ : kEmptyMembers; }

const Value* Value::find(std::string_view key) const {
  if (kind_ != Kind::Object) return nullptr;
  for (const auto& m : members_)
    if (m.key == key) return &m.value;
  return nullptr;
}

std::string_view Value::kind_name(Kind k) {
  switch (k) {
    case Kind::Null:
      return "null";
    case Kind::Bool:
      return "a boolean";
    case Kind::Number:
      return "a number";
    case Kind::String:
      return "a string";
    case Kind::Array:
      return "an array";
    case Kind::Object:
      return "an object";
  }
  return "a value";
}

// Works on a view of the caller's text, which must outlive the parse; keys and strings are copied
// into the result, so the Value tree does not depend on it. One instance parses one document,
// since the cursor, line and depth are never reset.
class Parser {
 public:
  Parser(std::string_view text, std::string_view file) : s_(text), file_(file) {}

  Value document() {
    // Moving the line start along with the cursor keeps the mark out of the column count, so the
    // first real character is still column 1.
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") p_ = line_start_ = col_base_ = col_pos_ = 3;  // editors' byte-order mark
    Value v = parse_value();
    skip_ws();
    // A document is exactly one value; only blanks and comments may follow it.
    if (!eof()) fail_found(here(), "unexpected ", " after the end of the document");
    return v;
  }

 private:
  struct Where {
    int line, column;
  };

  bool eof() const { return p_ >= s_.size(); }
  // Precondition: not at the end. Callers test eof() first, because indexing past a string_view is
  // undefined.
  char peek() const { return s_[p_]; }
  unsigned char byte(std::size_t i) const { return static_cast<unsigned char>(s_[i]); }
  int utf8_at(std::size_t i) const {
    return utf8_length(reinterpret_cast<const unsigned char*>(s_.data()) + i, s_.size() - i);
  }

  // Columns are counted lazily from the last place asked on the same line, so a
  // minified file with everything on one line stays linear.
  Where here() {
    // The cached count is valid only for the line it began on and for positions at or before the
    // cursor; otherwise counting restarts at the line start.
    if (col_base_ != line_start_ || col_pos_ > p_) {
      col_base_ = col_pos_ = line_start_;
      col_ = 1;
    }
    // Continuation bytes (10xxxxxx) are not counted, so a two-byte character moves the column by
    // one. With the cursor on the third character of a line the result is 3.
    for (; col_pos_ < p_; ++col_pos_)
      if ((byte(col_pos_) & 0xC0) != 0x80) ++col_;
    return {line_, col_};
  }

  [[noreturn]] void fail(Where w, std::string reason) { throw ParseError(file_, w.line, w.column, std::move(reason)); }

  [[noreturn]] void fail_invalid_utf8() { fail(here(), fmt::format("invalid UTF-8 (byte 0x{:02X})", byte(p_))); }

  // "<before><what is at p_><after>", e.g. "expected a value, found 'x'".
  [[noreturn]] void fail_found(Where w, std::string_view before, std::string_view after = "") {
    // Only where a value or key was expected does a bare word mean missing quotes.
    std::string_view quotes = after.empty() ? " (strings and keys need double quotes)" : "";
    // The position w and the offending text are separate: w is what gets reported, while the
    // quoted text is taken from the cursor. A long word is cut at 40 characters to keep the
    // message readable.
    std::string what;
    if (eof()) {
      what = "end of file";
    } else if (is_word_start(peek())) {
      std::size_t e = p_;
      while (e < s_.size() && e - p_ < 40 && is_word_char(s_[e])) ++e;
      what = fmt::format("'{}'{}", s_.substr(p_, e - p_), quotes);
    } else if (peek() == '\'') {
      what = fmt::format("a single quote{}", quotes);
    } else if (byte(p_) < 0x20 || byte(p_) == 0x7F) {
      what = fmt::format("control character U+{:04X}", byte(p_));
    } else if (byte(p_) >= 0x80) {
      int n = utf8_at(p_);
      // Bad bytes must not be copied into the message, so they are reported by hex value instead.
      if (n == 0) fail_invalid_utf8();
      what = fmt::format("'{}'", s_.substr(p_, static_cast<std::size_t>(n)));
    } else {
      what = fmt::format("'{}'", peek());
    }
    fail(w, fmt::format("{}{}{}", before, what, after));
  }

  // Call only after stepping over the '\n', since the cursor becomes the start of the new line.
  // Skipping this call for a line break would shift every later line number.
  void newline() {
    ++line_;
    line_start_ = p_;
  }

  // Whitespace and comments. Comments may hold any UTF-8 but must be valid UTF-8.
  void skip_ws() {
    while (!eof()) {
      char c = peek();
      if (c == ' ' || c == '\t' || c == '\r') {
        ++p_;
      } else if (c == '\n') {
        ++p_;
        newline();
      } else if (c == '/' && p_ + 1 < s_.size() && s_[p_ + 1] == '/') {
        // Stops before the '\n' and leaves it to the outer loop, which does the line counting.
        p_ += 2;
        while (!eof() && peek() != '\n') skip_comment_char();
      } else if (c == '/' && p_ + 1 < s_.size() && s_[p_ + 1] == '*') {
        // Remembered so that an unclosed comment is reported where it opens rather than at the end
        // of the file.
        Where start = here();
        p_ += 2;
        for (;;) {
          if (eof()) fail(start, "unterminated block comment ('/*' without '*/')");
          if (peek() == '*' && p_ + 1 < s_.size() && s_[p_ + 1] == '/') {
            p_ += 2;
            break;
          }
          if (peek() == '\n') {
            ++p_;
            newline();
          } else {
            skip_comment_char();
          }
        }
      } else {
        // A '/' that starts no comment also ends up here and is rejected by whichever caller
        // expected something else.
        return;
      }
    }
  }

  void skip_comment_char() {
    if (byte(p_) < 0x80) {
      ++p_;
      return;
    }
    int n = utf8_at(p_);
    if (n == 0) fail_invalid_utf8();
    p_ += static_cast<std::size_t>(n);
  }

  // Pairs with the --depth_ at each normal exit of parse_array and parse_object. With a limit of
  // 256, the 257th open bracket fails, at its own position. A throw needs no matching decrement
  // because the parse is over.
  void enter(Where open) {
    if (++depth_ > kMaxDepth) fail(open, fmt::format("nesting deeper than {} levels", kMaxDepth));
  }

  Value parse_value() {
    skip_ws();
    Value v;
    // Taken after the blanks and before anything is consumed, so the stored position is the
    // value's first character and also serves as the opening position in errors.
    Where w = here();
    v.line = w.line;
    v.column = w.column;
    if (eof()) fail_found(w, "expected a value, found ");
    char c = peek();
    if (c == '{') {
      parse_object(v, w);
    } else if (c == '[') {
      parse_array(v, w);
    } else if (c == '"') {
      v.kind_ = Value::Kind::String;
      v.string_ = parse_string();
    } else if (c == '-' || is_digit(c)) {
      parse_number(v, w);
    } else {
      // Takes the whole word before comparing, so "trueish" is refused instead of being read as
      // true followed by junk. The cursor moves only on success, which lets fail_found quote the
      // word.
      std::size_t e = p_;
      while (e < s_.size() && is_word_char(s_[e])) ++e;
      std::string_view word = s_.substr(p_, e - p_);
      if (word == "true" || word == "false") {
        v.kind_ = Value::Kind::Bool;
        v.bool_ = word == "true";
      } else if (word == "null") {
        v.kind_ = Value::Kind::Null;
      } else {
        fail_found(w, "expected a value, found ");
      }
      p_ = e;
    }
    return v;
  }

  void parse_array(Value& v, Where open) {
    enter(open);
    v.kind_ = Value::Kind::Array;
    ++p_;
    auto unterminated = [&] { fail(open, "unterminated array ('[' never closed)"); };
    skip_ws();
    if (eof()) unterminated();
    // The empty array is handled here because the loop below requires a value first: "[,]" fails
    // in parse_value, while "[1,]" is accepted as one item.
    if (peek() == ']') {
      ++p_;
      --depth_;
      return;
    }
    for (;;) {
      v.items_.push_back(parse_value());
      skip_ws();
      if (eof()) unterminated();
      char c = peek();
      if (c == ']') {
        ++p_;
        break;
      }
      if (c == ',') {
        ++p_;
        skip_ws();
        // Checked here so that "[1," is reported as an unclosed array at its '[' and not as a
        // missing value at the end of the file.
        if (eof()) unterminated();
        if (peek() == ']') {  // trailing comma
          ++p_;
          break;
        }
        continue;
      }
      // The next character could begin another value, so the likely slip is a forgotten comma, as
      // in "[1 2]"; anything else gets the general message.
      if (c == '{' || c == '[' || c == '"' || c == '-' || is_digit(c) || is_word_start(c))
        fail(here(), "missing ',' between array items");
      fail_found(here(), "expected ',' or ']' after an array item, found ");
    }
    --depth_;
  }

  void parse_object(Value& v, Where open) {
    enter(open);
    v.kind_ = Value::Kind::Object;
    ++p_;
    auto unterminated = [&] { fail(open, "unterminated object ('{' never closed)"); };
    // Duplicate keys are looked up linearly in small objects, through an index in big ones.
    constexpr std::size_t kIndexFrom = 16;
    // Maps a key to its position in members_, not to a pointer, because push_back may move the
    // members. It stays empty until the sixteenth member is stored, so the seventeenth key is the
    // first one looked up through it.
    std::optional<std::unordered_map<std::string, std::size_t>> index;
    for (;;) {
      skip_ws();
      if (eof()) unterminated();
      // Reached both right after '{' and after a comma, which is how one test accepts "{}" and
      // "{"a":1,}". A lone comma, "{,}", falls through to the key error.
      if (peek() == '}') {  // empty object or trailing comma
        ++p_;
        break;
      }
      if (peek() != '"') fail_found(here(), "expected a key in double quotes or '}', found ");
      Member m;
      Where kw = here();
      m.key_line = kw.line;
      m.key_column = kw.column;
      m.key = parse_string();
      // Points into members_, so it is valid only until the push_back below; it is used before
      // that, for the error alone.
      const Member* first = nullptr;
      if (index) {
        if (auto it = index->find(m.key); it != index->end()) first = &v.members_[it->second];
      } else {
        for (const auto& e : v.members_)
          if (e.key == m.key) {
            first = &e;
            break;
          }
      }
      if (first) {
        std::string reason = "duplicate key ";
        // The key is escaped again for the message, so a line break or quote inside it cannot
        // garble the report.
        append_json_string(reason, m.key);
        fail(kw, fmt::format("{} (first at line {})", reason, first->key_line));
      }
      skip_ws();
      if (eof()) unterminated();
      if (peek() != ':') {
        std::string before = "expected ':' after the key ";
        append_json_string(before, m.key);
        fail_found(here(), before + ", found ");
      }
      ++p_;
      // The duplicate check came before this, so a repeated key is reported without parsing its
      // value.
      m.value = parse_value();
      v.members_.push_back(std::move(m));
      if (index) {
        // Must follow the push_back: the key has been moved into members_ by then, and size() - 1
        // is its position.
        index->emplace(v.members_.back().key, v.members_.size() - 1);
      } else if (v.members_.size() >= kIndexFrom) {
        // Built once, from all members so far including the one just added; later members are
        // added one at a time above.
        index.emplace();
        for (std::size_t i = 0; i < v.members_.size(); ++i) index->emplace(v.members_[i].key, i);
      }
      skip_ws();
      if (eof()) unterminated();
      char c = peek();
      if (c == ',') {
        ++p_;
        continue;
      }
      if (c == '}') {
        ++p_;
        break;
      }
      if (c == '"') fail(here(), "missing ',' between members");
      fail_found(here(), "expected ',' or '}' after a member, found ");
    }
    --depth_;
  }

  // At the opening quote; leaves p_ past the closing one.
  std::string parse_string() {
    Where start = here();
    ++p_;
    std::string out;
    for (;;) {
      // Plain ASCII is copied a stretch at a time; the inner loop stops at whatever needs a
      // decision: a quote, a backslash, a control character or a non-ASCII byte.
      std::size_t run = p_;
      while (!eof()) {
        unsigned char c = byte(p_);
        if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) break;
        ++p_;
      }
      out.append(s_.data() + run, p_ - run);
      if (eof()) fail(start, "unterminated string");
      unsigned char c = byte(p_);
      if (c == '"') {
        ++p_;
        return out;
      }
      // Strings cannot span lines, so this is blamed on the opening quote, where a missing closing
      // quote is easiest to find. It also means no newline() call is needed in here.
      if (c == '\n' || c == '\r') fail(start, "unterminated string (line break before the closing quote)");
      // A raw tab lands here too and is reported as U+0009; it has to be written as \t.
      if (c < 0x20) fail(here(), fmt::format("control character U+{:04X} in a string (write it as an escape)", c));
      if (c >= 0x80) {
        int n = utf8_at(p_);
        if (n == 0) fail_invalid_utf8();
        out.append(s_.data() + p_, static_cast<std::size_t>(n));
        p_ += static_cast<std::size_t>(n);
        continue;
      }
      parse_escape(out, start);
    }
  }

  void parse_escape(std::string& out, Where string_start) {
    // Position of the backslash; errors in the escape point at it, even those found in the second
    // half of a surrogate pair.
    Where esc = here();
    ++p_;
    if (eof()) fail(string_start, "unterminated string");
    char c = peek();
    ++p_;
    switch (c) {
      case '"':
        out.push_back('"');
        return;
      case '\\':
        out.push_back('\\');
        return;
      case '/':
        out.push_back('/');
        return;
      case 'b':
        out.push_back('\b');
        return;
      case 'f':
        out.push_back('\f');
        return;
      case 'n':
        out.push_back('\n');
        return;
      case 'r':
        out.push_back('\r');
        return;
      case 't':
        out.push_back('\t');
        return;
      case 'u':
        break;
      default:
        // Only printable ASCII is echoed. A byte from 0x80 up would be just part of a character
        // and would make the message invalid UTF-8.
        if (static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7F)
          fail(esc, fmt::format("invalid escape \"\\{}\"", c));
        fail(esc, "invalid escape: '\\' must be followed by one of \"\\/bfnrtu");
    }
    char32_t cp = hex4(esc);
    // A low surrogate is meaningful only as the second half of a pair, so one that comes first is
    // an error.
    if (cp >= 0xDC00 && cp <= 0xDFFF) fail(esc, fmt::format("unpaired surrogate \\u{:04X}", static_cast<unsigned>(cp)));
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (s_.substr(p_, 2) != "\\u") fail(esc, fmt::format("unpaired surrogate \\u{:04X}", static_cast<unsigned>(cp)));
      p_ += 2;
      char32_t lo = hex4(esc);
      if (lo < 0xDC00 || lo > 0xDFFF) fail(esc, fmt::format("unpaired surrogate \\u{:04X}", static_cast<unsigned>(cp)));
      cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
    }
    eng::append_utf8(out, cp);
  }

  char32_t hex4(Where esc) {
    char32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      int h = eof() ? -1 : hex_value(peek());
      if (h < 0) fail(esc, "invalid \\u escape (four hex digits must follow)");
      v = v * 16 + static_cast<char32_t>(h);
      ++p_;
    }
    return v;
  }

  void parse_number(Value& v, Where w) {
    std::size_t start = p_;
    // Consumes a run of digits and tells whether there was at least one, which is what the
    // fraction and the exponent each require.
    auto digits = [&] {
      std::size_t from = p_;
      while (!eof() && is_digit(peek())) ++p_;
      return p_ > from;
    };
    if (peek() == '-') ++p_;
    if (eof() || !is_digit(peek())) fail(w, "invalid number ('-' must be followed by a digit)");
    if (peek() == '0') {
      ++p_;
      // "0" must stand alone before '.', an exponent or the end of the number, so "007" is refused
      // and "0.7" is not.
      if (!eof() && is_digit(peek())) fail(w, "invalid number (no leading zeros)");
    } else {
      digits();
    }
    bool integer = true;
    if (!eof() && peek() == '.') {
      ++p_;
      integer = false;
      if (!digits()) fail(w, "invalid number (digits must follow '.')");
    }
    if (!eof() && (peek() == 'e' || peek() == 'E')) {
      ++p_;
      integer = false;
      if (!eof() && (peek() == '+' || peek() == '-')) ++p_;
      if (!digits()) fail(w, "invalid number (digits must follow the exponent)");
    }
    const char* b = s_.data() + start;
    const char* e = s_.data() + p_;
    v.kind_ = Value::Kind::Number;
    v.integer_ = integer;
    // Conversion to double comes first and decides the range, so an integer literal of 400 digits
    // is an error and never reaches the saturating step below.
    auto r = std::from_chars(b, e, v.number_);
    if (r.ec != std::errc() || !std::isfinite(v.number_)) fail(w, "number out of range");
    if (integer) {
      // On overflow from_chars leaves int_ untouched, so the limit is chosen by sign:
      // 9223372036854775808 becomes the int64 maximum, while number_ keeps the value as a double.
      if (std::from_chars(b, e, v.int_).ec != std::errc())
        v.int_ = *b == '-' ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    }
  }

  std::string_view s_;
  std::string file_;
  std::size_t p_ = 0;
  int line_ = 1;
  std::size_t line_start_ = 0;
  std::size_t col_base_ = 0, col_pos_ = 0;
  int col_ = 1;
  // Containers currently open, counting the one being parsed.
  int depth_ = 0;
};

Value parse(std::string_view text, std::string_view file_name) { return Parser(text, file_name).document(); }

Value parse_file(const std::filesystem::path& file) {
  std::string name = file.string();
  auto cannot_read = [&](int err) {
    return ParseError(name, 0, 0, fmt::format("cannot read: {}", std::strerror(err)));
  };
  // Closes the file on every way out, including the throws below. errno is read as the argument of
  // cannot_read, before unwinding runs fclose, which could change it.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(file.c_str(), "rb"), &std::fclose);
  if (!f) throw cannot_read(errno);
  std::string text;
  char buf[1 << 16];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) text.append(buf, n);
  // A directory opens fine and fails here, with EISDIR.
  if (std::ferror(f.get())) throw cannot_read(errno);
  return parse(text, name);
}

void append_json_string(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  out.reserve(out.size() + n + 2);
  out.push_back('"');
  // Bytes from run up to i are passed over but not yet copied. Each special byte first flushes
  // them, then sets run just past itself; the append after the loop writes the last stretch.
  std::size_t run = 0, i = 0;
  while (i < n) {
    unsigned char c = p[i];
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
      ++i;
      continue;
    }
    out.append(s.data() + run, i - run);
    if (c >= 0x80) {
      int len = utf8_length(p + i, n - i);
      if (len > 0) {
        out.append(s.data() + i, static_cast<std::size_t>(len));
        i += static_cast<std::size_t>(len);
      } else {
        // Advances a single byte, so a truncated sequence such as E2 82 yields two replacement
        // characters and scanning resumes at the very next byte.
        out += "\xEF\xBF\xBD";
        ++i;
      }
    } else {
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        default:
          out += "\\u00";
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 0xF]);
      }
      ++i;
    }
    run = i;
  }
  out.append(s.data() + run, n - run);
  out.push_back('"');
}

std::string to_json_string(std::string_view s) {
  std::string out;
  append_json_string(out, s);
  return out;
}

void append_json_number(std::string& out, double v) {
  // Tested up front because fmt would print "inf" or "nan", which no JSON reader has to accept.
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  fmt::format_to(std::back_inserter(out), "{}", v);
}

}  // namespace eng::jsonc
