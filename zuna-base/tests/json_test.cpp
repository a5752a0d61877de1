/*
 * Takes JSON from text to value to typed record and back to text. Two local record types list
 * their keys in order, with a rule for each, and tables of small documents run through them. Most
 * failures are compared by their whole message, so a change of wording breaks these tests. Reading
 * from a value and reading from text are checked apart: the text reader adds line and column and
 * refuses a repeated known key. The remaining tests cover written forms, list and map readers, and
 * framing.
 */
#include "zuna-base/src/json/framing.hpp"
#include "zuna-base/src/json/record.hpp"
#include "zuna-base/src/json/text.hpp"
#include "zuna-base/src/json/write.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zj = zuna::json;

namespace {

// Parses text that is expected to be valid. A failure is recorded with the text, and a default
// value goes back so that the caller never dereferences an empty result.
zj::Value P(std::string_view text) {
  auto v = zj::parse(text);
  EXPECT_TRUE(v) << text;
  return v ? *v : zj::Value();
}

// A small record with one key of each kind.
struct Rec {
  std::string id;
  std::string name;
  // Optional: both a missing key and null leave it empty.
  std::optional<std::string> note;
  int64_t at = 0;
  // True by default, so a key that was skipped can be told from one read as false.
  bool flag = true;
  std::vector<std::string> tags;
  // Under null_default a null keeps this value, whereas a null for a merely defaulted key such as
  // `at` is a type error.
  std::string tone = "#fff";
  // The order of this table is also the order of elements in the array form: the fourth element is
  // `at`. Moving a row changes which arrays are accepted and what they mean.
  static const zj::Spec<Rec>& json_spec() {
    static const zj::Field<Rec> fields[] = {
        zj::field<&Rec::id>("id", zj::Key::required),
        zj::field<&Rec::name>("name", zj::Key::required),
        zj::field<&Rec::note>("note", zj::Key::optional),
        zj::field<&Rec::at>("at", zj::Key::defaulted),
        zj::field<&Rec::flag>("flag", zj::Key::defaulted),
        zj::field<&Rec::tags>("tags", zj::Key::defaulted),
        zj::field<&Rec::tone>("tone", zj::Key::null_default),
    };
    static const zj::Spec<Rec> spec{"Rec", fields};
    return spec;
  }
};

// No required key: every key may be missing in either form.
struct Loose {
  uint32_t n = 0;
  double f = 0;
  uint64_t big = 0;
  static const zj::Spec<Loose>& json_spec() {
    static const zj::Field<Loose> fields[] = {
        zj::field<&Loose::n>("n", zj::Key::defaulted),
        zj::field<&Loose::f>("f", zj::Key::defaulted),
        zj::field<&Loose::big>("big", zj::Key::defaulted),
    };
    static const zj::Spec<Loose> spec{"Loose", fields};
    return spec;
  }
};

// Reduces a read to one string, "ok" or the message, so success and failure fit in the same table
// column.
std::string err_of(const zj::Value& v) {
  auto r = zj::read_record<Rec>(v);
  return r ? "ok" : r.error().message;
}

}  // namespace

// Integers and floating point numbers stay apart after parsing: 5 is an integer, 5.0 is not.
// Floating point values are spelled out here without an exponent, so 1e-7 becomes 0.0000001.
TEST(JsonDescribe, UnexpectedForms) {
  struct Case {
    const char* json;
    const char* want;
  } cases[] = {
      {"null", "null"},
      {"true", "boolean `true`"},
      {"5", "integer `5`"},
      {"-7", "integer `-7`"},
      {"18446744073709551615", "integer `18446744073709551615`"},
      {"5.0", "floating point `5.0`"},
      {"1.5", "floating point `1.5`"},
      {"1.7e12", "floating point `1700000000000.0`"},
      {"1e-7", "floating point `0.0000001`"},
      {"\"a\\\"b\"", "string \"a\\\"b\""},
      {"[1]", "sequence"},
      {"{}", "map"},
  };
  for (const auto& c : cases) EXPECT_EQ(zj::describe(P(c.json)), c.want) << c.json;
}

// Unknown keys are skipped whatever they hold. A number of the right kind but out of range is an
// "invalid value", and one of the wrong kind an "invalid type": 9223372036854775808 is one past
// the largest i64, while -9223372036854775808 is the smallest and passes.
TEST(JsonRecord, ObjectFormKindsAndErrors) {
  struct Case {
    const char* json;
    const char* want;
  } cases[] = {
      {R"({"id":"a","name":"b"})", "ok"},
      {R"({"id":"a","name":"b","x":{"deep":[null]},"y":null})", "ok"},
      {R"({})", "missing field `id`"},
      {R"({"name":"b"})", "missing field `id`"},
      {R"({"id":"a"})", "missing field `name`"},
      {R"({"id":null,"name":"b"})", "invalid type: null, expected a string"},
      {R"({"id":5,"name":"b"})", "invalid type: integer `5`, expected a string"},
      {R"({"id":"a","name":"b","note":null})", "ok"},
      {R"({"id":"a","name":"b","note":3})", "invalid type: integer `3`, expected a string"},
      {R"({"id":"a","name":"b","at":null})", "invalid type: null, expected i64"},
      {R"({"id":"a","name":"b","at":5.0})", "invalid type: floating point `5.0`, expected i64"},
      {R"({"id":"a","name":"b","at":"5"})", "invalid type: string \"5\", expected i64"},
      {R"({"id":"a","name":"b","at":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"id":"a","name":"b","at":-9223372036854775808})", "ok"},
      {R"({"id":"a","name":"b","flag":1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"id":"a","name":"b","flag":"true"})", "invalid type: string \"true\", expected a boolean"},
      {R"({"id":"a","name":"b","tags":null})", "invalid type: null, expected a sequence"},
      {R"({"id":"a","name":"b","tags":[1,"x"]})", "invalid type: integer `1`, expected a string"},
      {R"({"id":"a","name":"b","tags":["x",1]})", "invalid type: integer `1`, expected a string"},
      {R"({"id":"a","name":"b","tone":null})", "ok"},
      {R"({"id":"a","name":"b","tone":false})", "invalid type: boolean `false`, expected a string"},
      // the first problem in entry order wins over a missing key
      {R"({"at":1.5})", "invalid type: floating point `1.5`, expected i64"},
      {"null", "invalid type: null, expected struct Rec"},
      {"\"x\"", "invalid type: string \"x\", expected struct Rec"},
      {"true", "invalid type: boolean `true`, expected struct Rec"},
      {"3", "invalid type: integer `3`, expected struct Rec"},
  };
  // Entries are judged in document order, and missing keys come last: {"at":1.5} reports the bad
  // number, not the absent `id`.
  for (const auto& c : cases) EXPECT_EQ(err_of(P(c.json)), c.want) << c.json;
}

TEST(JsonRecord, DefaultsAndNullRules) {
  auto r = zj::read_record<Rec>(P(R"({"id":"a","name":"b","tone":null,"note":null})"));
  ASSERT_TRUE(r);
  // The null did not overwrite the default.
  EXPECT_EQ(r->tone, "#fff");
  EXPECT_FALSE(r->note);
  EXPECT_TRUE(r->flag);
  EXPECT_EQ(r->at, 0);
  // Reads the opposite of the defaults, to show that given values replace them. The repeated tag
  // stays: a list is not a set.
  r = zj::read_record<Rec>(P(R"({"id":"a","name":"b","note":"n","at":-3,"flag":false,"tags":["x","x"]})"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->note, "n");
  EXPECT_EQ(r->at, -3);
  EXPECT_FALSE(r->flag);
  EXPECT_EQ(r->tags, (std::vector<std::string>{"x", "x"}));
}

// An array gives the keys by position. Trailing ones may be left out as long as the required first
// two are there, so ["a"] fails with length 1. An eighth element is one too many for seven keys.
TEST(JsonRecord, ArrayForms) {
  struct Case {
    const char* json;
    const char* want;
  } cases[] = {
      {R"(["a","b"])", "ok"},
      {R"(["a","b",null,7,false,[],null])", "ok"},
      {R"(["a"])", "invalid length 1, expected struct Rec with 7 elements"},
      {R"([])", "invalid length 0, expected struct Rec with 7 elements"},
      {R"(["a","b",null,7,false,[],null,1])", "invalid length 8, expected fewer elements in array"},
      // element errors come before the length check
      {R"(["a","b",null,1.5,false,[],null,1])", "invalid type: floating point `1.5`, expected i64"},
      {R"(["a",null])", "invalid type: null, expected a string"},
  };
  for (const auto& c : cases) EXPECT_EQ(err_of(P(c.json)), c.want) << c.json;

  // Stops after the fourth element; `flag`, the fifth, keeps its default.
  auto r = zj::read_record<Rec>(P(R"(["a","b",null,7])"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->at, 7);
  EXPECT_TRUE(r->flag);
  // With no required key even an empty array is a full record.
  auto l = zj::read_record<Loose>(P("[]"));
  ASSERT_TRUE(l);
  EXPECT_EQ(l->n, 0u);
  // Three keys, four elements: the surplus is refused rather than ignored.
  EXPECT_EQ(zj::read_record<Loose>(P("[1,2,3,4]")).error().message,
            "invalid length 4, expected fewer elements in array");
  EXPECT_TRUE(zj::read_record<Loose>(P("{}")));
}

// The edges of the unsigned types: 4294967295 is the largest u32 and the next integer fails. A
// negative integer is out of range, a fraction is of the wrong type. A floating point field takes
// integers too, even the largest u64, but no numeric string.
TEST(JsonRecord, NumberForms) {
  struct Case {
    const char* json;
    const char* want;
  } cases[] = {
      {R"({"n":4294967295})", "ok"},
      {R"({"n":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"n":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"n":2.5})", "invalid type: floating point `2.5`, expected u32"},
      {R"({"n":null})", "invalid type: null, expected u32"},
      {R"({"big":18446744073709551615})", "ok"},
      {R"({"big":-1})", "invalid value: integer `-1`, expected u64"},
      {R"({"big":3.5})", "invalid type: floating point `3.5`, expected u64"},
      {R"({"f":5})", "ok"},
      {R"({"f":-5})", "ok"},
      {R"({"f":18446744073709551615})", "ok"},
      {R"({"f":"5"})", "invalid type: string \"5\", expected f64"},
  };
  for (const auto& c : cases) {
    auto r = zj::read_record<Loose>(P(c.json));
    EXPECT_EQ(r ? "ok" : r.error().message, c.want) << c.json;
  }
  // The integer was converted, not merely accepted.
  EXPECT_EQ(zj::read_record<Loose>(P(R"({"f":5})"))->f, 5.0);
}

TEST(JsonRecord, RepeatedKeyInValueVersusText) {
  // In a value the last occurrence wins; in text a repeated known key fails, an unknown one not.
  auto v = P(R"({"id":"a","name":"first","name":"last"})");
  EXPECT_EQ(zj::read_record<Rec>(v)->name, "last");
  // first position, last value
  EXPECT_EQ(zj::to_compact(v), R"({"id":"a","name":"last"})");
  // Column 31 is the closing quote of the second "name" key: the error comes as soon as the key
  // has been read, before its value.
  auto t = zj::read_record_text<Rec>(R"({"id":"a","name":"first","name":"last"})");
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error().message, "duplicate field `name` at line 1 column 31");
  // The repeated "x" is no key of the record, so it does no harm.
  auto u = zj::read_record_text<Rec>(R"({"id":"a","x":1,"name":"b","x":2})");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->name, "b");
}

// Columns count from 1 and point at the last character read. In {} the missing key is noticed at
// the closing brace, column 2; a null of the wrong type is reported at its last letter, column 21.
// A line break starts the columns anew, so a brace alone on the third line is column 1.
TEST(JsonText, ErrorsCarryLineAndColumn) {
  struct Case {
    const char* text;
    const char* want;  // whole message, or only the end of it when it starts with "..."
  } cases[] = {
      {"{}", "missing field `id` at line 1 column 2"},
      {"{\n  \"id\": \"a\"\n}", "missing field `name` at line 3 column 1"},
      {"{\"id\":\"a\",\"name\":null}", "invalid type: null, expected a string at line 1 column 21"},
      {"5", "invalid type: integer `5`, expected struct Rec at line 1 column 1"},
      {"null", "invalid type: null, expected struct Rec at line 1 column 4"},
      {"[\"a\"]", "invalid length 1, expected struct Rec with 7 elements at line 1 column 5"},
      {"{\"id\":\"a\",\"name\":\"b\"} x", "trailing characters at line 1 column 23"},
      {"{\"id\":\"a\",\"name\":\"b\"}}", "trailing characters at line 1 column 22"},
      {"", "...at line 1 column 0"},
      {"   ", "...at line 1 column 3"},
      {"{\"id\":", "...at line 1 column 6"},
      {"{\"id\" \"a\"}", "...at line 1 column 7"},
      {"{\"id\":tru}", "...at line 1 column"},
      {"{\"id\":\"a\",}", "...at line 1 column"},
      {"{\"id\":\"\xff\"}", "...at line 1 column"},
      {"{id:1}", "...at line 1 column 2"},
  };
  for (const auto& c : cases) {
    auto r = zj::read_record_text<Rec>(c.text);
    ASSERT_FALSE(r) << c.text;
    std::string_view want = c.want;
    // Syntax errors are pinned by their place, not by their wording. The dots are dropped and the
    // rest is looked for anywhere in the message; cases that end at "column" leave the number open
    // as well.
    if (want.starts_with("...")) {
      EXPECT_NE(r.error().message.find(want.substr(3)), std::string::npos)
          << c.text << " -> " << r.error().message;
    } else {
      EXPECT_EQ(r.error().message, want) << c.text;
    }
  }
  // White space around the document is no trailing content.
  EXPECT_TRUE(zj::read_record_text<Rec>(" \t\r\n{\"id\":\"a\",\"name\":\"b\"} \n\t\r "));
  // The array form works from text too.
  EXPECT_TRUE(zj::read_record_text<Rec>("[\"a\",\"b\"]"));
}

// kMaxDepth nested arrays parse, and one more level is refused.
TEST(JsonText, DepthLimit) {
  std::string deep(zj::kMaxDepth + 1, '[');
  deep += std::string(zj::kMaxDepth + 1, ']');
  EXPECT_FALSE(zj::parse(deep));
  std::string ok(zj::kMaxDepth, '[');
  ok += std::string(zj::kMaxDepth, ']');
  EXPECT_TRUE(zj::parse(ok));
  // The enclosing object counts as a level itself, so this reaches kMaxDepth + 1.
  std::string rec = "{\"x\":" + std::string(zj::kMaxDepth, '[') + std::string(zj::kMaxDepth, ']') + "}";
  EXPECT_FALSE(zj::read_record_text<Rec>(rec));
  // A million open brackets is refused, not a crash.
  EXPECT_FALSE(zj::parse(std::string(1'000'000, '[')));
}

TEST(JsonWrite, CompactAndPretty) {
  // Key order, the plain slash, the unescaped é and the lower-case hex of control characters must
  // come back byte for byte in the compact form.
  auto v = P(R"({"b":1,"a":[true,null,{"k":"v"},[]],"e":{},"s":"q\"\\\n\u0001\u001f/é","n":-5})");
  EXPECT_EQ(zj::to_compact(v),
            R"({"b":1,"a":[true,null,{"k":"v"},[]],"e":{},"s":"q\"\\\n\u0001\u001f/é","n":-5})");
  // Two spaces per level, and empty lists and objects stay on one line.
  EXPECT_EQ(zj::to_pretty(v),
            "{\n"
            "  \"b\": 1,\n"
            "  \"a\": [\n"
            "    true,\n"
            "    null,\n"
            "    {\n"
            "      \"k\": \"v\"\n"
            "    },\n"
            "    []\n"
            "  ],\n"
            "  \"e\": {},\n"
            "  \"s\": \"q\\\"\\\\\\n\\u0001\\u001f/é\",\n"
            "  \"n\": -5\n"
            "}");
  EXPECT_EQ(zj::to_pretty(P("{}")), "{}");
  EXPECT_EQ(zj::to_compact(P("\"\\b\\f\\t\\r\"")), "\"\\b\\f\\t\\r\"");
}

// Whole numbers keep a ".0", so they read back as floating point. The plain form lasts up to 1e15
// and the exponent starts at 1e16; on the small side 0.0001 is plain and 1.5e-7 is not. Negative
// zero keeps its sign. JSON has no infinity or NaN, so both become null.
TEST(JsonWrite, NumberForms) {
  struct F64 {
    double v;
    const char* want;
  } f64s[] = {
      {1.0, "1.0"},       {0.7, "0.7"},         {-0.0, "-0.0"},       {0.0, "0.0"},
      {1.5e-7, "1.5e-7"}, {0.0001, "0.0001"},   {1e16, "1e16"},       {1e15, "1000000000000000.0"},
      {123.456, "123.456"}, {0.12300000339746475, "0.12300000339746475"},
      {1.7e12, "1700000000000.0"}, {-2.5, "-2.5"}, {1e300, "1e300"},
      {std::numeric_limits<double>::infinity(), "null"}, {std::nan(""), "null"},
  };
  for (const auto& c : f64s) EXPECT_EQ(zj::format_f64(c.v), c.want) << c.v;
  struct F32 {
    float v;
    const char* want;
  } f32s[] = {{0.7f, "0.7"}, {0.5f, "0.5"}, {1.0f, "1.0"}, {0.6f, "0.6"}, {-3.0f, "-3.0"}, {1.1f, "1.1"}};
  // The digits are chosen for float: 0.7f gives "0.7", not the longer digits it would show once
  // widened to double.
  for (const auto& c : f32s) EXPECT_EQ(zj::format_f32(c.v), c.want) << c.v;
  // Every finite double written reads back to itself.
  for (double d : {0.1, 1e-300, 5e-324, 1.7976931348623157e308, 123456789.125, 3.0}) {
    auto back = zj::parse(zj::format_f64(d));
    ASSERT_TRUE(back);
    // An exact comparison is meant: the smallest subnormal, 5e-324, and the largest finite double
    // must survive unchanged.
    EXPECT_EQ(back->as_double(), d);
  }
}

TEST(JsonLists, StringListAndMap) {
  // Order and repeats are kept.
  EXPECT_EQ(*zj::read_string_list(P(R"(["b","a","b"])")), (std::vector<std::string>{"b", "a", "b"}));
  EXPECT_EQ(zj::read_string_list(P(R"({})")).error().message, "invalid type: map, expected a sequence");
  auto m = zj::read_string_map(P(R"({"a":"1","b":"2"})"));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->at("b"), "2");
  EXPECT_EQ(zj::read_string_map(P(R"({"a":"1","b":5})")).error().message,
            "invalid type: integer `5`, expected a string");
  EXPECT_EQ(zj::read_string_map(P(R"([])")).error().message, "invalid type: sequence, expected a map");
  // Null is a successful read that holds no number, unlike a value of the wrong type, which is an
  // error.
  EXPECT_EQ(zj::read_opt_i64(P("null")).value(), std::nullopt);
  EXPECT_EQ(zj::read_opt_i64(P("true")).error().message, "invalid type: boolean `true`, expected i64");
  // Two choices are joined by "or"; three become a list after "one of".
  EXPECT_EQ(zj::unknown_variant("x", {"pt", "en"}).message, "unknown variant `x`, expected `pt` or `en`");
  EXPECT_EQ(zj::unknown_variant("x", {"A", "B", "C"}).message,
            "unknown variant `x`, expected one of `A`, `B`, `C`");
}

// Reading never fails: a value that is no object, or a member that is no number, gives the
// default. Numbers are clamped, x and y to 0..1 and z to 1..4, so z 0.5 becomes 1 and z 9 becomes
// 4. The finite 1e300 clamps to 1 for x, but 1e400 overflows to infinity and counts as no number,
// leaving 0.5.
TEST(JsonFraming, ReadClampsAndDefaults) {
  struct Case {
    const char* json;
    float x, y, z;
  } cases[] = {
      {"{}", 0.5f, 0.5f, 1.0f},
      {"null", 0.5f, 0.5f, 1.0f},
      {"\"x\"", 0.5f, 0.5f, 1.0f},
      {"[0.1,0.2,2]", 0.5f, 0.5f, 1.0f},
      {R"({"x":2,"y":-1,"z":9})", 1.0f, 0.0f, 4.0f},
      {R"({"z":0.5})", 0.5f, 0.5f, 1.0f},
      {R"({"x":"0.3","y":null,"z":true})", 0.5f, 0.5f, 1.0f},
      {R"({"x":1e300,"y":-1e300,"z":1e300})", 1.0f, 0.0f, 4.0f},
      {R"({"x":1e400})", 0.5f, 0.5f, 1.0f},
      {R"({"x":0.25,"y":18446744073709551615,"z":2})", 0.25f, 1.0f, 2.0f},
  };
  for (const auto& c : cases) {
    auto f = zj::read_framing(P(c.json));
    EXPECT_EQ(f, (zj::Framing{c.x, c.y, c.z})) << c.json;
  }
}

// The rounding happens in float and the result is widened for writing: 0.12345 becomes the float
// nearest 0.123, which shows as 0.12300000339746475. 0.0005 lies halfway and goes up to 0.001. An
// infinite member is written as null.
TEST(JsonFraming, WriteRoundsToThousandths) {
  EXPECT_EQ(zj::to_compact(zj::Framing{}.to_json()), R"({"x":0.5,"y":0.5,"z":1.0})");
  EXPECT_EQ(zj::to_compact(zj::Framing{0.12345f, 0.5f, 1}.to_json()),
            R"({"x":0.12300000339746475,"y":0.5,"z":1.0})");
  EXPECT_EQ(zj::to_compact(zj::Framing{0.0005f, 0.5f, 1}.to_json()),
            R"({"x":0.0010000000474974513,"y":0.5,"z":1.0})");
  EXPECT_EQ(zj::to_compact(zj::Framing{std::numeric_limits<float>::infinity(), 0.5f, 1}.to_json()),
            R"({"x":null,"y":0.5,"z":1.0})");
}

// The offset is the focus times the space left over, which is negative when the picture is larger
// than its frame. A width of 200 in a frame of 100 leaves -100, so x 0.5 gives -50, x 0 gives 0
// and x 1 gives -100.
TEST(JsonFraming, CropRect) {
  using R = zj::Framing::Rect;
  EXPECT_EQ((zj::Framing{}.crop_rect(200, 100, 100, 100, 1)), (R{-50, 0, 200, 100}));
  EXPECT_EQ((zj::Framing{0, 0.5f, 1}.crop_rect(200, 100, 100, 100, 1)), (R{0, 0, 200, 100}));
  EXPECT_EQ((zj::Framing{1, 0.5f, 1}.crop_rect(200, 100, 100, 100, 1)), (R{-100, 0, 200, 100}));
  // Zero sizes still give a rectangle of 1 by 1 instead of a division by zero.
  EXPECT_EQ((zj::Framing{}.crop_rect(0, 0, 0, 0, 0)), (R{0, 0, 1, 1}));
  // zoom 2 on a square: drawn 200x200, focus centred
  EXPECT_EQ((zj::Framing{0.5f, 0.5f, 2}.crop_rect(100, 100, 100, 100, 1)), (R{-50, -50, 200, 200}));
}

TEST(JsonText, FractionalNumbersAreCorrectlyRounded) {
  // Each text must give exactly the double the C++ library's conversion gives.
  for (const char* t : {"2.50e300", "2.4999999999999998e300", "0.1", "1.7976931348623157e308",
                        "5e-324", "123456789012345678901234567890.5", "0.30000000000000004", "-1.5E+2"}) {
    auto v = zj::parse(t);
    ASSERT_TRUE(v) << t;
    // Compared without tolerance, so an error in the last bit fails.
    EXPECT_EQ(v->as_double(), std::strtod(t, nullptr)) << t;
    EXPECT_EQ(zj::parse(zj::format_f64(v->as_double()))->as_double(), v->as_double()) << t;
  }
  // Numbers beyond the range of double are no parse errors: too large gives infinity, too small
  // gives zero.
  EXPECT_TRUE(std::isinf(zj::parse("1e400")->as_double()));
  EXPECT_EQ(zj::parse("1e-400")->as_double(), 0.0);
  EXPECT_EQ(zj::to_compact(*zj::parse("[1,-2,18446744073709551615,\"s\",{\"k\":[true,null]}]")),
            "[1,-2,18446744073709551615,\"s\",{\"k\":[true,null]}]");
}
