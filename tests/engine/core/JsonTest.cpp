// Content JSON: every refusal names the file, the place and the fault, and nothing throws.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <functional>

#include "engine/core/JsonFile.h"

namespace qorm {
namespace {
using nlohmann::json;

TEST(JsonFile, RefusesWhatDoesNotFitWithItsPlace) {
  // Columns count from 1: in the first text the 1 of 1e400 is the 40th character. The unfinished
  // text has 11 characters, so its fault lies at column 12, just past the end.
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {R"({"blocks": [{"a": 1}, {"position": [0, 1e400, 2]}]})",
       "in.json: blocks[1].position[1] (line 1, column 40): the number is too large to read"},
      {R"([-1e999])", "in.json: [0] (line 1, column 2): the number is too large to read"},
      {R"({"a": 1, "a": 2})", "in.json: a: appears twice in the same object"},
      {R"({"a": [1, 2)", "in.json: line 1, column 12: not valid JSON: unexpected end of input"},
      {"{\n  \"a\": tru\n}", "in.json: line 2, column 11: not valid JSON: invalid literal"},
      {"", "in.json: line 1, column 1: not valid JSON"},
  };
  for (const Case& c : cases) {
    json out;
    std::string error;
    EXPECT_FALSE(ParseJsonText(c.text, "in.json", out, error)) << c.text;
    // Tests for a prefix: rfind starting at 0 can match only at the beginning. The messages may
    // therefore leave out the parser's further wording.
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.text << "\n" << error;
  }
}

TEST(JsonFile, BoundsNestingAndSize) {
  json out;
  std::string error;
  // Brackets this deep could exhaust the stack of a recursive reader, so the text has to be
  // refused at the level limit. The error spells out the path as [0][0] and so on, which is why
  // the failure output is cut to 200 characters.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_FALSE(ParseJsonText(deep, "deep.json", out, error));
  EXPECT_NE(error.find("deep.json: [0][0]"), std::string::npos) << error.substr(0, 200);
  EXPECT_NE(error.find("nested deeper than 64 levels"), std::string::npos);
  JsonFileLimits small;
  small.maxBytes = 10;
  // The text is 15 bytes long, against a limit of 10.
  EXPECT_FALSE(ParseJsonText("[1, 2, 3, 4, 5]", "big.json", out, error, small));
  EXPECT_EQ(error, "big.json: top level: too large (15 bytes, at most 10)");
  EXPECT_FALSE(LoadJsonFile("/nonexistent/x.json", out, error));
  EXPECT_EQ(error, "/nonexistent/x.json: top level: cannot open the file");
  // A pipe would block the start for ever; a folder is no file either.
  EXPECT_FALSE(LoadJsonFile(QORM_TEST_OUT, out, error));
  EXPECT_EQ(error, std::string(QORM_TEST_OUT) + ": top level: not a plain file");
  const std::string fifo = std::string(QORM_TEST_OUT) + "/json-fifo";
  // A pipe left by an earlier run would make mkfifo fail, so it is removed first.
  std::remove(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(LoadJsonFile(fifo, out, error));
  EXPECT_EQ(error, fifo + ": top level: not a plain file");
  const std::string path = std::string(QORM_TEST_OUT) + "/json-ok.json";
  // The temporary stream is closed at the end of this statement, so the file is complete before it
  // is loaded.
  std::ofstream(path) << R"({"n": [1, 2.5, -3], "s": "x"})";
  ASSERT_TRUE(LoadJsonFile(path, out, error)) << error;
  EXPECT_EQ(out["n"][1].get<double>(), 2.5);
}

TEST(JsonReader, TypedFieldsKeepTheirTypeAndRange) {
  // The numbers sit just past the limits: 2147483648 is one above the largest 32-bit integer,
  // -2147483649 one below the smallest, 18446744073709551615 is the largest unsigned 64-bit value,
  // and 1e39 exceeds the largest float, about 3.4e38.
  const json doc = json::parse(R"({
    "big": 2147483648, "huge": 18446744073709551615, "neg": -2147483649, "f39": 1e39, "frac": 1.5,
    "zero": 0, "s": "x", "b": 1, "v": [1, "2", 3], "v2": [1, 2], "e": "Round", "list": [1, 2, 3]})");
  // Each case makes one read that must fail. Reading "big" with limits 1 to 8 shows that the type
  // is checked before the range. The path argument goes in front of the key, so "m[2]" and "s"
  // give m[2].s. OnlyKeys reports "b" because the library keeps object keys sorted, and "b" comes
  // first among the unknown ones.
  struct Case {
    std::function<void(JsonReader&)> read;
    const char* message;
  } cases[] = {
      {[&](JsonReader& r) { r.Int(doc, "big", "", 0); }, "f.json: big: 2147483648 does not fit a 32-bit integer"},
      {[&](JsonReader& r) { r.Int(doc, "neg", "", 0); }, "f.json: neg: -2147483649 does not fit a 32-bit integer"},
      {[&](JsonReader& r) { r.Int64(doc, "huge", "", 0); },
       "f.json: huge: 18446744073709551615 does not fit a 64-bit integer"},
      {[&](JsonReader& r) { r.Float(doc, "f39", "", 0); }, "f.json: f39: 1e+39 does not fit a 32-bit float"},
      {[&](JsonReader& r) { r.Int(doc, "frac", "", 0); }, "f.json: frac: 1.5 must be a whole number"},
      {[&](JsonReader& r) { r.Float(doc, "zero", "", 1, Limits::Positive(10)); },
       "f.json: zero: 0 is out of range: must be above 0 and at most 10"},
      {[&](JsonReader& r) { r.Int(doc, "big", "", 0, Limits::Between(1, 8)); }, "does not fit a 32-bit integer"},
      {[&](JsonReader& r) { r.Float(doc, "s", "m[2]", 0); }, "f.json: m[2].s: must be a number, not a string"},
      {[&](JsonReader& r) { r.Bool(doc, "b", "", false); }, "f.json: b: must be true or false, not a number"},
      {[&](JsonReader& r) { r.String(doc, "missing", "a.b"); }, "f.json: a.b.missing: is missing"},
      {[&](JsonReader& r) { r.String(doc, "s", "", "", Need::Required, 0); }, "f.json: s: is too long (1 bytes"},
      {[&](JsonReader& r) { float v[3]; r.Vec(doc, "v", "", v, 3); }, "f.json: v[1]: must be a number, not a string"},
      {[&](JsonReader& r) { float v[3]; r.Vec(doc, "v2", "", v, 3); }, "f.json: v2: must be an array of 3 numbers"},
      {[&](JsonReader& r) { r.Choice(doc, "e", "", {"Square", "Flat"}, 0); },
       "f.json: e: unknown value \"Round\": must be one of Square, Flat"},
      {[&](JsonReader& r) { r.Array(doc, "list", "", 2); }, "f.json: list: has 3 entries, at most 2"},
      {[&](JsonReader& r) { r.Float(doc["s"], "x", "top", 0); }, "f.json: top: must be an object, not a string"},
      {[&](JsonReader& r) { r.OnlyKeys(doc, "", {"big"}); }, "f.json: b: unknown field (known: big)"},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh reader, so an error from one cannot satisfy the next.
    JsonReader r("f.json");
    c.read(r);
    EXPECT_FALSE(r.ok()) << c.message;
    // Searched for anywhere in the error, since one of the cases gives only the tail of its
    // message.
    EXPECT_NE(r.error().find(c.message), std::string::npos) << r.error();
  }
  JsonReader r("f.json");
  // The limits include both ends, so 0 passes at the lower one. The fallback is 5, so a result of
  // 0 shows that the field was really read.
  EXPECT_EQ(r.Int(doc, "zero", "", 5, Limits::Between(0, 1)), 0);
  // An absent field with a fallback yields the fallback and is no error.
  EXPECT_EQ(r.Int(doc, "absent", "", 5), 5);
  EXPECT_FLOAT_EQ(r.Float(doc, "frac", "", 0, Limits::Positive(2)), 1.5f);
  // The same number that Int refuses above fits here.
  EXPECT_EQ(r.Int64(doc, "big", "", 0), 2147483648LL);
  // One reader served all the reads since it was made, so a single check at the end covers them.
  EXPECT_TRUE(r.ok()) << r.error();
}

}  // namespace
}  // namespace qorm
