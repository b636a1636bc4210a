/*
 * Parses JSON that may hold comments and trailing commas and checks what comes out: values and
 * their kinds, one-based positions, and the exact wording of errors. Malformed text goes through
 * one helper that turns the thrown error into a returned value, so its line, column and reason can
 * be compared. The string and number writers are checked twice, against literal output and by
 * parsing what they wrote. The tests share no state and can run in any order; the one that needs
 * files makes its own directory and removes it.
 */
#include "engine/base/jsonc.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace {

using eng::jsonc::parse;
using eng::jsonc::ParseError;
using eng::jsonc::Value;

ParseError parse_error(std::string_view text) {
  try {
    parse(text, "f.json");
  } catch (const ParseError& e) {
    return e;
  }
  ADD_FAILURE() << "parsed without error: " << text;
  return ParseError("", 0, 0, "");
}

TEST(Jsonc, ReadsCommentsTrailingCommasAndKeepsFileOrder) {
  // The text starts with a byte order mark and uses CRLF line ends, so both must be skipped as
  // well as the comments before, inside and after the object.
  Value doc = parse(
      "\xEF\xBB\xBF// scene\r\n"
      "{\r\n"
      "  \"scene\": \"Menu\", /* inline */ \"zeta\": null,\r\n"
      "  \"alpha\": [1, 2.5, true, false, {},],  // trailing comma\r\n"
      "  \"nested\": {\"k\": [],},\r\n"
      "}\r\n"
      "/* done */",
      "f.json");
  ASSERT_TRUE(doc.is_object());
  std::vector<std::string> keys;
  for (const auto& m : doc.members()) keys.push_back(m.key);
  // File order differs from sorted order here: "alpha" would come first if members were kept in a
  // sorted map.
  EXPECT_EQ(keys, (std::vector<std::string>{"scene", "zeta", "alpha", "nested"}));
  EXPECT_EQ(doc.find("scene")->as_string(), "Menu");
  EXPECT_TRUE(doc.find("zeta")->is_null());
  const auto& a = doc.find("alpha")->items();
  // The comma after {} adds no sixth item. The size is asserted, not just expected, because the
  // lines below index up to a[4].
  ASSERT_EQ(a.size(), 5u);
  EXPECT_EQ(a[1].as_number(), 2.5);
  EXPECT_TRUE(a[2].as_bool());
  // The kind is checked first because as_bool() also gives false for a value that is no bool, so
  // false alone would prove nothing.
  EXPECT_TRUE(a[3].is_bool() && !a[3].as_bool());
  EXPECT_TRUE(a[4].is_object() && a[4].members().empty());
  EXPECT_TRUE(doc.find("nested")->find("k")->is_array());
  EXPECT_EQ(doc.find("missing"), nullptr);
  EXPECT_EQ(a[0].find("scene"), nullptr);  // not an object
}

TEST(Jsonc, PositionsOfNestedValuesAndKeys) {
  Value doc = parse(
      "{\n"
      "  \"a\": [\n"
      "    10,\n"
      "      {\"b\":\n"
      "\n"
      "   \"x\"}\n"
      "  ],\n"
      "  /* a\n comment */ \"é\": 1, \"c\": 2\n"
      "}",
      "f.json");
  EXPECT_EQ(doc.line, 1);
  EXPECT_EQ(doc.column, 1);
  const auto& m = doc.members();
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0].key_line, 2);
  EXPECT_EQ(m[0].key_column, 3);
  EXPECT_EQ(m[0].value.line, 2);
  // Two spaces, the three characters of "a" with its quotes, a colon and a space fill columns 1 to
  // 7, so the bracket is at 8.
  EXPECT_EQ(m[0].value.column, 8);
  const auto& items = m[0].value.items();
  EXPECT_EQ(items[0].line, 3);
  EXPECT_EQ(items[0].column, 5);
  EXPECT_EQ(items[1].line, 4);
  EXPECT_EQ(items[1].column, 7);
  EXPECT_EQ(items[1].members()[0].key_line, 4);
  EXPECT_EQ(items[1].find("b")->line, 6);
  EXPECT_EQ(items[1].find("b")->column, 4);
  // Columns count characters, not bytes: "é" is two bytes.
  EXPECT_EQ(m[1].key_line, 9);
  EXPECT_EQ(m[1].key_column, 13);
  // The quoted key fills 13 to 15, the colon 16 and the space 17. Counting bytes would give 19.
  EXPECT_EQ(m[1].value.column, 18);
  EXPECT_EQ(m[2].key_column, 21);
}

TEST(Jsonc, NumbersKeepWhetherTheyWereIntegers) {
  // A number is an integer by its spelling, not its value: 3 is one, 3.0 and 3e0 are not. as_int()
  // cuts towards zero (-2.75 gives -2) and stops at the int64 limits when the number lies beyond
  // them. 9007199254740993 is 2^53 + 1, which a double cannot hold, so as_number() gives ...992
  // while as_int() must still be exact and cannot be derived from the double.
  struct Case {
    const char* text;
    bool integer;
    double number;
    std::int64_t as_int;
  };
  const Case cases[] = {
      {"3", true, 3, 3},
      {"3.0", false, 3, 3},
      {"3e0", false, 3, 3},
      {"-0", true, 0, 0},
      {"-2.75", false, -2.75, -2},
      {"1E+2", false, 100, 100},
      {"9007199254740993", true, 9007199254740992.0, 9007199254740993},
      {"-9223372036854775808", true, -9223372036854775808.0, std::numeric_limits<std::int64_t>::min()},
      {"123456789012345678901234", true, 123456789012345678901234.0, std::numeric_limits<std::int64_t>::max()},
      {"-1e300", false, -1e300, std::numeric_limits<std::int64_t>::min()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Value v = parse(c.text, "f.json");
    ASSERT_TRUE(v.is_number());
    EXPECT_EQ(v.is_integer(), c.integer);
    EXPECT_EQ(v.as_number(), c.number);
    EXPECT_EQ(v.as_int(), c.as_int);
  }
  // -0 compares equal to 0, so the table cannot see a lost sign; signbit can.
  EXPECT_TRUE(std::signbit(parse("-0", "f.json").as_number()));
}

TEST(Jsonc, AccessorsOnTheWrongKindAreHarmless) {
  // Reading a value as the wrong kind gives zero, false or an empty list and does not throw, so
  // callers that need to tell "absent" from "wrong kind" must ask for the kind first.
  Value s = parse("\"x\"", "f.json");
  EXPECT_FALSE(s.as_bool());
  EXPECT_EQ(s.as_number(), 0);
  EXPECT_EQ(s.as_int(), 0);
  EXPECT_TRUE(s.items().empty());
  EXPECT_TRUE(s.members().empty());
  EXPECT_EQ(s.kind_name(), "a string");
  Value def;
  EXPECT_TRUE(def.is_null());
  EXPECT_EQ(def.as_string(), "");
  EXPECT_EQ(parse("[]", "f.json").kind_name(), "an array");
  EXPECT_EQ(parse("{}", "f.json").kind_name(), "an object");
  EXPECT_EQ(parse("1", "f.json").kind_name(), "a number");
}

TEST(Jsonc, StringEscapesDecodeToUtf8) {
  // The expected value is a std::string because one case holds a NUL, where a C string would end.
  // The surrogate pair D83D DE00 joins to 0x10000 + (0x3D << 10) + 0x200 = U+1F600, four bytes in
  // UTF-8.
  struct Case {
    const char* literal;
    std::string value;
  };
  const Case cases[] = {
      {R"("a\"b\\c\/d")", "a\"b\\c/d"},
      {R"("\b\f\n\r\t")", "\b\f\n\r\t"},
      {R"("\u0041\u00e9\u20AC")", "A\xC3\xA9\xE2\x82\xAC"},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {R"("\u0000x")", std::string("\0x", 2)},
      {"\"d\xC3\xA9j\xC3\xA0 \xF0\x9F\x8E\xAE\"", "d\xC3\xA9j\xC3\xA0 \xF0\x9F\x8E\xAE"},
      {"\"\x7F\"", "\x7F"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.literal);
    EXPECT_EQ(parse(c.literal, "f.json").as_string(), c.value);
  }
}

TEST(Jsonc, ErrorsNameTheirLine) {
  // Exactly kMaxDepth open arrays are still accepted; the table below has the case with one more,
  // whose expected text spells out the limit as 256.
  std::string deep_ok(eng::jsonc::kMaxDepth, '[');
  deep_ok += std::string(eng::jsonc::kMaxDepth, ']');
  EXPECT_NO_THROW(parse(deep_ok, "f.json"));

  struct Case {
    std::string text;
    int line;
    std::string reason;
  };
  const Case cases[] = {
      {"", 1, "expected a value, found end of file"},
      {"{\n\"a\": \"abc\n}", 2, "unterminated string (line break before the closing quote)"},
      {"[\n\"abc", 2, "unterminated string"},
      {"\n[\"a\\q\"]", 2, "invalid escape \"\\q\""},
      {"\"\\u12G4\"", 1, "invalid \\u escape (four hex digits must follow)"},
      {"\"\\ud83d x\"", 1, "unpaired surrogate \\uD83D"},
      {"\"\\ud83d\\u0041\"", 1, "unpaired surrogate \\uD83D"},
      {"\"\\ude00\"", 1, "unpaired surrogate \\uDE00"},
      {"[\"a\tb\"]", 1, "control character U+0009 in a string (write it as an escape)"},
      {"[1,\n 2\n 3]", 3, "missing ',' between array items"},
      {"{\"a\": 1\n \"b\": 2}", 2, "missing ',' between members"},
      {"[1 :]", 1, "expected ',' or ']' after an array item, found ':'"},
      {"{\"a\": 1 ]", 1, "expected ',' or '}' after a member, found ']'"},
      {"{\"a\" 1}", 1, "expected ':' after the key \"a\", found '1'"},
      {"[1,,2]", 1, "expected a value, found ','"},
      {"{,}", 1, "expected a key in double quotes or '}', found ','"},
      {"{\n name: 1}", 2, "expected a key in double quotes or '}', found 'name' (strings and keys need double quotes)"},
      {"['a']", 1, "expected a value, found a single quote (strings and keys need double quotes)"},
      {"[NaN]", 1, "expected a value, found 'NaN' (strings and keys need double quotes)"},
      {"{\n\"x\": 1,\n\"y\": 2,\n\"x\": 3}", 4, "duplicate key \"x\" (first at line 2)"},
      {"1 /* one\n two", 1, "unterminated block comment ('/*' without '*/')"},
      {"[\n{\"a\": [1,\n", 2, "unterminated array ('[' never closed)"},
      {"[\n{\"a\": 1,\n", 2, "unterminated object ('{' never closed)"},
      {std::string(eng::jsonc::kMaxDepth + 1, '['), 1, "nesting deeper than 256 levels"},
      {"{}\n\n}", 3, "unexpected '}' after the end of the document"},
      {"1 2", 1, "unexpected '2' after the end of the document"},
      {"{} x", 1, "unexpected 'x' after the end of the document"},
      {"\n\n[\"\xC3\x28\"]", 3, "invalid UTF-8 (byte 0xC3)"},
      {"// \xFF\n1", 1, "invalid UTF-8 (byte 0xFF)"},
      {"1\n/* \xED\xA0\x80 */", 2, "invalid UTF-8 (byte 0xED)"},  // an encoded surrogate
      {"[\"\xE0\x80\x80\"]", 1, "invalid UTF-8 (byte 0xE0)"},     // overlong
      {"[\xF4\x90\x80\x80]", 1, "invalid UTF-8 (byte 0xF4)"},     // past U+10FFFF
      {"[\xC3\xA9]", 1, "expected a value, found '\xC3\xA9'"},
      {"[\x01]", 1, "expected a value, found control character U+0001"},
      {"01", 1, "invalid number (no leading zeros)"},
      {"[1.]", 1, "invalid number (digits must follow '.')"},
      {"[.5]", 1, "expected a value, found '.'"},
      {"[+1]", 1, "expected a value, found '+'"},
      {"[-]", 1, "invalid number ('-' must be followed by a digit)"},
      {"[1e]", 1, "invalid number (digits must follow the exponent)"},
      {"\n[1e999]", 2, "number out of range"},
      {"[truex]", 1, "expected a value, found 'truex' (strings and keys need double quotes)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ParseError e = parse_error(c.text);
    EXPECT_EQ(e.line, c.line);
    EXPECT_EQ(e.reason, c.reason);
    EXPECT_EQ(e.file, "f.json");
    // The message holds file, line and reason but not the column, which is only available as a
    // field.
    EXPECT_EQ(e.message(), "f.json:" + std::to_string(c.line) + ": " + c.reason);
    EXPECT_STREQ(e.what(), e.message().c_str());
  }
}

TEST(Jsonc, ErrorColumns) {
  ParseError e = parse_error("{\"a\": 1,\n  \"\xC3\xA9\": [1 2]}");
  EXPECT_EQ(e.line, 2);
  // Points at the 2 that lacks a comma before it. The two-byte "é" counts as one column; in bytes
  // it would be 12.
  EXPECT_EQ(e.column, 11);
  e = parse_error("[\"ok\",\n    \"abc]");
  EXPECT_EQ(e.line, 2);
  // An unterminated string is reported at its opening quote; the bracket after abc is part of the
  // string.
  EXPECT_EQ(e.column, 5);
}

TEST(Jsonc, DuplicateKeysAreFoundInBigObjectsToo) {
  std::string text = "{";
  for (int i = 0; i < 100; ++i) text += "\n\"k" + std::to_string(i) + "\": " + std::to_string(i) + ",";
  EXPECT_EQ(parse(text + "}", "f.json").members().size(), 100u);
  for (int dup : {3, 40}) {
    SCOPED_TRACE(dup);
    ParseError e = parse_error(text + "\n\"k" + std::to_string(dup) + "\": 0}");
    EXPECT_EQ(e.line, 102);
    EXPECT_EQ(e.reason,
              "duplicate key \"k" + std::to_string(dup) + "\" (first at line " + std::to_string(dup + 2) + ")");
  }
}

TEST(Jsonc, ParseFile) {
  auto dir = std::filesystem::temp_directory_path() / ("jsonc_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto good = dir / "good.json";
  auto bad = dir / "bad.json";
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before it is parsed.
  std::ofstream(good) << "{\"a\": [1, 2,],}";
  std::ofstream(bad) << "{\n\"a\": }";
  EXPECT_EQ(eng::jsonc::parse_file(good).find("a")->items().size(), 2u);
  try {
    eng::jsonc::parse_file(bad);
    ADD_FAILURE();
  } catch (const ParseError& e) {
    EXPECT_EQ(e.message(), bad.string() + ":2: expected a value, found '}'");
  }
  for (auto [path, why] :
       {std::pair{dir / "none.json", "No such file or directory"}, std::pair{dir, "Is a directory"}}) {
    try {
      eng::jsonc::parse_file(path);
      ADD_FAILURE() << path;
    } catch (const ParseError& e) {
      EXPECT_EQ(e.line, 0);
      EXPECT_EQ(e.message(), path.string() + ": cannot read: " + why);
    }
  }
  std::filesystem::remove_all(dir);
}

TEST(Jsonc, StringWriterEscapesAndRoundTrips) {
  using eng::jsonc::to_json_string;
  EXPECT_EQ(to_json_string("plain"), "\"plain\"");
  EXPECT_EQ(to_json_string("a\"b\\c\n\t\r\b\f"), R"("a\"b\\c\n\t\r\b\f")");
  EXPECT_EQ(to_json_string(std::string("\x01\x1F\0", 3)), R"("\u0001\u001f\u0000")");
  EXPECT_EQ(to_json_string("/\x7F\xC3\xA9"), "\"/\x7F\xC3\xA9\"");
  // Broken UTF-8 becomes U+FFFD, one per bad byte, so the output is always valid.
  EXPECT_EQ(to_json_string("a\xFF\xC3"), "\"a\xEF\xBF\xBD\xEF\xBF\xBD\"");
  // An encoded surrogate is invalid UTF-8 as a whole, so its three bytes give three replacement
  // characters.
  EXPECT_EQ(to_json_string("\xED\xA0\x80"), "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"");

  // Strings the writer or the parser could mistake for something else: a backslash followed by
  // u0041 must come back as six characters, not as A, and comment marks inside quotes are plain
  // text. Broken UTF-8 is left out because its replacement cannot round-trip.
  std::vector<std::string> tricky = {
      "",
      "\"",
      "\\",
      "\\\"",
      "\\u0041",
      "//not a comment",
      "/* neither */",
      "line\nbreak\r\n",
      std::string("nul\0inside", 10),
      "\xF0\x9F\x98\x80 \xE2\x82\xAC \xC3\xA9 \xEF\xBF\xBF \xF4\x8F\xBF\xBF",
      "\x7F\x1B[31m",
  };
  std::string all;
  for (int c = 0; c < 0x80; ++c) all.push_back(static_cast<char>(c));
  tricky.push_back(all);
  for (const auto& s : tricky) {
    SCOPED_TRACE(to_json_string(s));
    std::string out = "[";
    eng::jsonc::append_json_string(out, s);
    out += ",";
    eng::jsonc::append_json_string(out, s);  // appends, keeps what is there
    out += "]";
    Value v = parse(out, "f.json");
    ASSERT_EQ(v.items().size(), 2u);
    EXPECT_EQ(v.items()[0].as_string(), s);
    EXPECT_EQ(v.items()[1].as_string(), s);
  }
}

TEST(Jsonc, NumberWriterIsShortestAndRoundTrips) {
  auto num = [](double v) {
    std::string out;
    eng::jsonc::append_json_number(out, v);
    return out;
  };
  EXPECT_EQ(num(1.0), "1");
  EXPECT_EQ(num(-3), "-3");
  EXPECT_EQ(num(0.1), "0.1");
  // 0.3 would read back as a neighbouring double, so all 17 digits are needed, whereas 0.1 above
  // needs just one.
  EXPECT_EQ(num(0.30000000000000004), "0.30000000000000004");
  EXPECT_EQ(num(static_cast<double>(0.3f)), "0.30000001192092896");
  EXPECT_EQ(num(1e20), "1e+20");
  // JSON has no spelling for NaN or infinity. They come back as null, not as a number, so the
  // round trip below uses finite values only.
  EXPECT_EQ(num(std::nan("")), "null");
  EXPECT_EQ(num(std::numeric_limits<double>::infinity()), "null");
  EXPECT_EQ(num(-std::numeric_limits<double>::infinity()), "null");
  for (double v : {0.0, -0.0, 1.0, 0.1, 1.0 / 3, -2.5e-8, 1e300, 5e-324, 123456789.0,
                   std::numeric_limits<double>::max(), std::numeric_limits<double>::min()}) {
    SCOPED_TRACE(num(v));
    Value back = parse(num(v), "f.json");
    ASSERT_TRUE(back.is_number());
    EXPECT_EQ(back.as_number(), v);
    // 0.0 and -0.0 compare equal, so the sign needs a check of its own.
    EXPECT_EQ(std::signbit(back.as_number()), std::signbit(v));
  }
}

}  // namespace
