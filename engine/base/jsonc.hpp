#pragma once
// A reader for the hand-written JSON of content files: JSON plus `//` and `/* */`
// comments and a trailing comma before `]` or `}`. Unlike a general-purpose JSON
// library it keeps, for every value and every object key, the line and column where
// it starts, so the loaders can report faults as "file:line: reason".
//
// Errors are thrown as `ParseError` (a std::runtime_error whose what() is the
// "file:line: reason" line). The first fault stops the parse: after a syntax error
// the rest of the file cannot be trusted anyway.
//
// Positions: lines are counted at '\n' (a "\r\n" file counts the same), columns in
// characters (UTF-8 code points) from 1; a tab is one column.
//
// Also here: the writers of JSON strings and numbers, shared with the trace writer.
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace eng::jsonc {

// Deeper nesting than this is refused (hostile or broken input must not exhaust the stack).
inline constexpr int kMaxDepth = 256;

struct Member;

struct Value {
  enum class Kind { Null, Bool, Number, String, Array, Object };

  // Where the value starts (its first character); 0 for a default-constructed value.
  int line = 0;
  int column = 0;

  Kind kind() const { return kind_; }
  bool is_null() const { return kind_ == Kind::Null; }
  bool is_bool() const { return kind_ == Kind::Bool; }
  bool is_number() const { return kind_ == Kind::Number; }
  // A number written without fraction or exponent: `3`, not `3.0` or `3e0`.
  bool is_integer() const { return kind_ == Kind::Number && integer_; }
  bool is_string() const { return kind_ == Kind::String; }
  bool is_array() const { return kind_ == Kind::Array; }
  bool is_object() const { return kind_ == Kind::Object; }

  // The accessors never fail: on a value of another kind they return that kind's
  // empty value (false, 0, "", no items), so a caller that forgot to check gets a
  // harmless answer rather than undefined behaviour.
  bool as_bool() const { return kind_ == Kind::Bool && bool_; }
  double as_number() const { return kind_ == Kind::Number ? number_ : 0.0; }
  // Exact for integer literals within int64; other numbers are truncated toward
  // zero, and values outside int64 saturate, so a range check on the result still
  // rejects them.
  std::int64_t as_int() const;
  const std::string& as_string() const;
  const std::vector<Value>& items() const;
  // In file order. Keys are unique (a duplicate is a parse error).
  const std::vector<Member>& members() const;
  // The member's value, or nullptr when absent or when this is not an object.
  const Value* find(std::string_view key) const;

  // For messages: "null", "a boolean", "a number", "a string", "an array", "an object".
  std::string_view kind_name() const { return kind_name(kind_); }
  static std::string_view kind_name(Kind k);

 private:
  friend class Parser;
  Kind kind_ = Kind::Null;
  bool bool_ = false;
  bool integer_ = false;
  double number_ = 0;
  std::int64_t int_ = 0;  // set for integer literals
  std::string string_;
  std::vector<Value> items_;
  std::vector<Member> members_;
};

struct Member {
  std::string key;
  int key_line = 0;
  int key_column = 0;
  Value value;
};

class ParseError : public std::runtime_error {
 public:
  // `line` 0: the fault concerns the whole file (it could not be read).
  ParseError(std::string file, int line, int column, std::string reason);

  // "file:line: reason", or "file: reason" when line is 0. Same as what().
  std::string message() const { return what(); }

  std::string file;
  int line;
  int column;
  std::string reason;
};

// Parses one document (a single value, any kind). `file_name` only goes into errors.
// A number that a double cannot hold (1e999, and 1e-400, which would become 0) is an
// error rather than a silent infinity or zero.
Value parse(std::string_view text, std::string_view file_name);
// Reads and parses a file; an unreadable one throws "file: cannot read: <reason>".
// Errors name the file as `file.string()`.
Value parse_file(const std::filesystem::path& file);

// Appends `s` as a JSON string literal: quotes, backslash and control characters
// escaped (\n, \t, ... or \u00XX), UTF-8 passed through as it is. Bytes that are
// not valid UTF-8 are written as U+FFFD, so the output is always valid JSON.
void append_json_string(std::string& out, std::string_view s);
std::string to_json_string(std::string_view s);
// The shortest text that reads back as the same double ("1", "0.1", "1e+20");
// NaN and infinities, which JSON cannot express, are written as null.
void append_json_number(std::string& out, double v);

}  // namespace eng::jsonc
