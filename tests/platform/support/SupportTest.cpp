/*
 * Checks the support helpers by example: UTF-8 and wide text conversion with bounded copies,
 * pulling values out of JSON-like text by key and delimiters, number parsing, trimming and code
 * lists, date packing and parsing, MD5 and Base64, the rapidjson getters, and range-checked
 * conversion from double to integer types. Each test feeds fixed inputs and compares exact
 * outputs, so the expected values record the edge cases: a missing key or an out-of-range number
 * gives the caller's default, a conversion that does not fit leaves its target alone, and a
 * bounded copy truncates without splitting a character.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <rapidjson/document.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>

#include "platform/support/CheckedNumber.h"
#include "platform/support/DateUtil.h"
#include "platform/support/Encoding.h"
#include "platform/support/JsonGetters.h"
#include "platform/support/TextConv.h"
#include "platform/support/TextScan.h"

namespace {

TEST(TextConv, KoreanRoundTripAndBoundedCopies) {
  const char* utf8 = "DB증권 삼성전자";
  const std::wstring w = Utf8ToWide(utf8);
  EXPECT_EQ(w, L"DB증권 삼성전자");
  EXPECT_EQ(WideToUtf8(w), utf8);
  // Both converters return heap buffers the caller frees with free.
  wchar_t* heap = StrUTF8toWideChar(utf8);
  char* back = StrWideChar2UTF8(heap);
  EXPECT_STREQ(back, utf8);
  std::free(heap);
  std::free(back);
  EXPECT_EQ(StrUTF8toWideChar(nullptr), nullptr);

  // A multi-byte character is never split by a bounded copy.
  char out[6];
  // out holds 6 bytes: "AB" takes 2 and 증 takes 3 in UTF-8, leaving only the terminator, so 권 is
  // dropped whole.
  StrSafeCopyFromWCHAR_A(out, sizeof out, L"AB증권");
  EXPECT_STREQ(out, "AB증");
  StrSafeCopyFromWCHAR_A(out, 0, L"xyz");  // size 0 writes nothing
  // Invalid and truncated sequences become U+FFFD.
  EXPECT_EQ(Utf8ToWide("a\xff"
                       "b\xe0\x80"),
            L"a\uFFFDb\uFFFD\uFFFD");
}

TEST(TextScan, BlocksAndNumbers) {
  const char* reply =
      "{\"rsp_cd\":\"00000\", \"price\": 12345.5 "
      ",\"amt\":\"12,345\",\"name\":\"a\\\"b\",\"obj\":{\"x\":{\"y\":1},"
      "\"s\":\"}\"},\"last\":7}";
  char buf[64];
  // The key is followed by a quote-delimited value; the result is its length, 5.
  EXPECT_EQ(StrGetTextWithTextBlockA(reply, "\"rsp_cd\"", '"', '"', buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "00000");
  StrGetTextWithTextBlockA(reply, "\"name\"", '"', '"', buf, sizeof buf);
  // An escaped quote does not end the block and is copied as written, backslash included.
  EXPECT_STREQ(buf, "a\\\"b");
  StrGetTextWithTextBlockA(reply, "\"obj\"", '{', '}', buf, sizeof buf);
  // Braces nest, and a '}' inside a quoted string does not close the block.
  EXPECT_STREQ(buf, "{\"x\":{\"y\":1},\"s\":\"}\"}");
  StrGetTextWithTextBlockA(reply, "\"last\"", ':', ',', buf, sizeof buf);
  // With no ',' after the last member, the value still stops before the closing brace.
  EXPECT_STREQ(buf, "7");
  // A missing key gives -1 and leaves the buffer empty.
  EXPECT_EQ(StrGetTextWithTextBlockA(reply, "\"none\"", '"', '"', buf, sizeof buf), -1);
  EXPECT_STREQ(buf, "");
  char small[4];
  StrGetTextWithTextBlockA(reply, "\"rsp_cd\"", '"', '"', small, sizeof small);
  // A 4-byte buffer keeps 3 characters and the terminator.
  EXPECT_STREQ(small, "000");

  double d = 0;
  // The double scanner stores the value through d as well as returning it; -1 is the default used
  // for a missing key.
  EXPECT_DOUBLE_EQ(StrGetNumDoubleWithTextBlockA(reply, "\"price\"", ':', ',', nullptr, 0, &d, -1),
                   12345.5);
  EXPECT_DOUBLE_EQ(d, 12345.5);
  // Thousands commas are skipped: "12,345" reads as 12345.
  EXPECT_EQ(StrGetNumIntWithTextBlockA(reply, "\"amt\"", '"', '"', nullptr, 0), 12345);
  EXPECT_DOUBLE_EQ(StrGetNumDoubleWithTextBlockA(reply, "\"nope\"", ':', ',', nullptr, 0, &d, -1),
                   -1);
  // "00000" is a number, 0, not the default 9; only the missing key gives 9.
  EXPECT_EQ(StrGetNumIntWithTextBlockA(reply, "\"rsp_cd\"", '"', '"', nullptr, 9), 0);
  EXPECT_EQ(StrGetNumIntWithTextBlockA(reply, "\"nope\"", '"', '"', nullptr, 9), 9);
  // 300 does not fit a byte, so the default 4 comes back.
  EXPECT_EQ(StrGetNumByteWithTextBlockA("{\"b\":300}", "\"b\"", ':', ',', nullptr, 4), 4);

  wchar_t wbuf[16];
  StrGetTextWithTextBlock(L"{\"nm\":\"삼성\"}", L"\"nm\"", L'"', L'"', wbuf, 16);
  EXPECT_STREQ(wbuf, L"삼성");
}

TEST(TextScan, AtoNAndTrims) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {{"  -1,234.5원", -1234.5}, {"+12", 12}, {"abc", 0}, {"", 0},
               {"1.5e3x", 1500},          {"7e", 7},   {",5", 0}};
  // Leading spaces, a sign, thousands commas and trailing text are handled: "  -1,234.5원" reads as
  // -1234.5, "7e" stops before the bare exponent, and ",5" reads as 0.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(AtoN(c.text), c.value) << c.text;
  char t[] = "  \t hello world \r\n";
  // Spaces, tabs, CR and LF go from both ends, in place.
  EXPECT_STREQ(StrTrimA0(t), "hello world");
  char r[] = "a-b_c-d";
  // Removes every character in the set and returns the new length: 7 minus 3 removed is 4.
  EXPECT_EQ(StrReplaceCharOneOfA(r, "-_"), 4);
  EXPECT_STREQ(r, "abcd");
  std::wstring list;
  // Each call appends the code and the separator, with no check for repeats.
  StrAppendCodeW(&list, L"005930", L';');
  StrAppendCodeW(&list, L"000660", L';');
  EXPECT_EQ(list, L"005930;000660;");
  // The "to" variant names each code once; a code inside another code is a code of its own.
  std::wstring seen;
  for (const wchar_t* code : {L"005930", L"05930", L"005930", L"", L"05930", L"000660"})
    StrAppendCodeTo(&seen, code, L',');
  // "05930" is found inside "005930" as text yet still added, so matching is by whole code;
  // repeats and the empty code are skipped.
  EXPECT_EQ(seen, L"005930,05930,000660,");
  EXPECT_EQ(StrAppendCodeTo(nullptr, L"1", L','), 0u);
}

TEST(DateUtil, PackingAndParsing) {
  // The packing is year times 10000 plus month times 100 plus day.
  EXPECT_EQ(GfxYMDToDword(2024, 3, 9), 20240309u);
  int y, m, d;
  GfxYMDFromNumber(20240309, &y, &m, &d);
  EXPECT_EQ(y * 10000 + m * 100 + d, 20240309);
  SYSTEMTIME t;
  ASSERT_EQ(Str2UniDateTimeA("2024-03-09T14:05:06.123+09:00", &t), 1);
  EXPECT_EQ(t.wYear, 2024);
  EXPECT_EQ(t.wMinute, 5);
  // Six digits set only the time; the date read before stays.
  ASSERT_EQ(Str2UniDateTimeA("153000", &t), 1);
  EXPECT_EQ(t.wHour, 15);
  EXPECT_EQ(t.wYear, 2024);  // kept
  // Month 13 is rejected with 0.
  EXPECT_EQ(Str2UniDateTimeA("20241345", &t), 0);
  EXPECT_EQ(Str2UniDateTimeA("garbage", &t), 0);
  // The current date and time come back as one 14-digit number.
  EXPECT_GT(GfxGetCurrentDateTimeInt64(), 20240000000000LL);
}

TEST(Encoding, Md5AndBase64) {
  // 32 hex digits plus the terminator.
  char md5[33];
  EXPECT_STREQ(MD5EncodeText("abc", md5, sizeof md5), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(base64_encode("hello!?"), "aGVsbG8hPw==");
  std::string out;
  ASSERT_TRUE(base64_decode("aGVsbG8hPw==", &out));
  EXPECT_EQ(out, "hello!?");
  // "abc" is not a multiple of 4 characters; "ab$=" holds a character outside the alphabet.
  EXPECT_FALSE(base64_decode("abc", &out));
  EXPECT_FALSE(base64_decode("ab$=", &out));
  size_t n = 0;
  // "AAEC" decodes to the 3 bytes 0, 1, 2 in a heap buffer freed with free.
  unsigned char* p = base64_decode_alloc("AAEC", &n);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(p[2], 2);
  std::free(p);
  // The bytes 0xfb 0xff split into the 6-bit groups 62, 63 and 60, which the URL alphabet writes
  // as '-', '_' and '8', with no padding.
  EXPECT_EQ(Base64UrlEncode("\xfb\xff"), "-_8");
}

class JsonGetters : public ::testing::Test {
 protected:
  void SetUp() override {
    // "five" appears twice, 5 then 6; the getters find the first.
    doc.Parse(
        "{\"five\":5,\"s127\":\"12.7\",\"n127\":12.7,\"neg\":-12.7,\"nul\":null,\"t\":true,"
        "\"empty\":\"\",\"six\":\"abcdef\",\"arr\":[1],\"obj\":{},\"big\":3000000000,"
        "\"huge\":1e300,\"i64\":9007199254740993,\"sbig\":\"99999999999\",\"ko\":\"삼성\","
        "\"err\":1e99,\"sinf\":\"-1e999\",\"five\":6}");
    ASSERT_FALSE(doc.HasParseError());
  }
  rapidjson::Document doc;
};

// For each key, the double, int and int64 getters are compared with the default -1: numbers held
// as text parse, fractions truncate toward zero, null, bool, array and missing members give the
// default, and a value outside the target's range gives the default for that target only, as "big"
// shows.
TEST_F(JsonGetters, NumericTypeTable) {
  struct Case {
    const char* name;
    double d;
    int i;
    int64_t i64;
  } cases[] = {
      {"five", 5.0, 5, 5},  // first member of the name counts
      {"s127", 12.7, 12, 12},
      {"n127", 12.7, 12, 12},
      {"neg", -12.7, -12, -12},
      {"nul", -1.0, -1, -1},
      {"t", -1.0, -1, -1},
      {"missing", -1.0, -1, -1},
      {"arr", -1.0, -1, -1},
      {"big", 3e9, -1, 3000000000LL},  // does not fit 32 bits: the default
      {"huge", 1e300, -1, -1},
      {"sbig", 99999999999.0, -1, 99999999999LL},
      {"six", 0.0, 0, 0},  // text without digits
      {"err", 1e99, -1, -1},
      // Text no double holds is no number; the whole-number getters read its leading digits.
      {"sinf", -1.0, -1, -1},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(JsonGetDouble(doc, c.name, -1.0), c.d) << c.name;
    EXPECT_EQ(JsonGetInt(doc, c.name, -1), c.i) << c.name;
    EXPECT_EQ(JsonGetInt64(doc, c.name, -1), c.i64) << c.name;
  }
  // The value is one more than 2 to the 53rd, which a double cannot hold; read through a double it
  // becomes 9007199254740992.
  EXPECT_EQ(JsonGetInt64(doc, "i64", 0), 9007199254740992LL);  // through a double
}

TEST(CheckedNumber, WholeNumbersOnlyInsideTheTargetsRange) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double value;
    bool fitsInt, fitsByte, fitsInt64;
    int asInt;
  } cases[] = {
      {0.0, true, true, true, 0},
      {-0.9, true, true, true, 0},  // truncated toward zero
      {255.9, true, true, true, 255},
      {256.0, true, false, true, 256},
      {-1.0, true, false, true, -1},
      {2147483647.0, true, false, true, 2147483647},
      {2147483647.9, true, false, true, 2147483647},
      {2147483648.0, false, false, true, 0},
      {-2147483648.0, true, false, true, -2147483647 - 1},
      {-2147483649.0, false, false, true, 0},
      {9223372036854775808.0, false, false, false, 0},
      {-9223372036854775808.0, false, false, true, 0},
      {1e99, false, false, false, 0},
      {-1e300, false, false, false, 0},
      {inf, false, false, false, 0},
      {-inf, false, false, false, 0},
      {nan, false, false, false, 0},
  };
  // Each target type checks its own range after truncation toward zero; 2 to the 63rd is just past
  // int64, while minus 2 to the 63rd fits exactly, and NaN and infinities never fit.
  for (const auto& c : cases) {
    int i = 7;
    uint8_t b = 7;
    int64_t l = 7;
    EXPECT_EQ(c.fitsInt, NumberToInt(c.value, &i)) << c.value;
    EXPECT_EQ(c.fitsByte, NumberToInt(c.value, &b)) << c.value;
    EXPECT_EQ(c.fitsInt64, NumberToInt(c.value, &l)) << c.value;
    EXPECT_EQ(c.fitsInt ? c.asInt : 7, i) << c.value;  // untouched when it does not fit
  }
  int hhmm = 0;
  EXPECT_TRUE(NumberToIntIn(2359.0, -2359, 2359, &hhmm));
  // 2400 is outside the range, so hhmm keeps 2359 from the call before.
  EXPECT_FALSE(NumberToIntIn(2400.0, -2359, 2359, &hhmm));
  EXPECT_EQ(2359, hhmm);

  int n = 0;
  // Spaces and commas are skipped and the fraction truncated; text with no number, a double
  // overflow and a value past int all fail.
  EXPECT_TRUE(TextToInt(" -1,234.5", &n));
  EXPECT_EQ(-1234, n);
  EXPECT_FALSE(TextToInt("abc", &n));
  EXPECT_FALSE(TextToInt("1e999", &n));
  EXPECT_FALSE(TextToInt("99999999999", &n));
  // The text scanners answer their default for a number out of range.
  EXPECT_EQ(-5, StrGetNumIntWithTextBlockA("{\"err\":1e99}", "\"err\"", ':', ',', nullptr, -5));
  EXPECT_EQ(9, StrGetNumByteWithTextBlockA("{\"lv\":300}", "\"lv\"", ':', ',', nullptr, 9));
}

TEST_F(JsonGetters, StringsObjectsAndCopies) {
  unsigned len = 99;
  // An empty string and a non-string both give null and set len to 0.
  EXPECT_EQ(JsonGetString(doc, "empty", &len), nullptr);
  EXPECT_EQ(len, 0u);
  len = 99;
  EXPECT_EQ(JsonGetString(doc, "five", &len), nullptr);
  EXPECT_EQ(len, 0u);
  // A non-empty string comes back as a heap copy with its length, freed with free.
  char* s = JsonGetString(doc, "six", &len);
  EXPECT_STREQ(s, "abcdef");
  EXPECT_EQ(len, 6u);
  std::free(s);

  int wlen = -7;
  // The wide getter does allocate an empty string, and its count includes the terminator: 1 here,
  // 3 for the two Korean characters below.
  wchar_t* w = JsonGetWString(doc, "empty", &wlen);
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w, L"");
  EXPECT_EQ(wlen, 1);
  std::free(w);
  w = JsonGetWString(doc, "ko", &wlen);
  EXPECT_STREQ(w, L"삼성");
  EXPECT_EQ(wlen, 3);
  std::free(w);
  wlen = -7;
  // A non-string gives null and leaves the count as it was.
  EXPECT_EQ(JsonGetWString(doc, "five", &wlen), nullptr);
  EXPECT_EQ(wlen, -7);

  EXPECT_NE(JsonGetArray(doc, "arr"), nullptr);
  EXPECT_EQ(JsonGetObject(doc, "arr"), nullptr);
  EXPECT_NE(JsonGetObject(doc, "obj"), nullptr);
  // true gives 1; a non-bool gives the default.
  EXPECT_EQ(JsonGetBool(doc, "t", 7), 1);
  EXPECT_EQ(JsonGetBool(doc, "five", 7), 7);
  // Points into the document, so nothing is freed.
  EXPECT_STREQ(JsonGetStringPtr(doc, "six"), "abcdef");
  EXPECT_EQ(JsonGetStringPtr(doc, "arr"), nullptr);

  char buf[8] = "zzzzzzz";
  // Size 4 writes 3 characters and the terminator and touches nothing after them.
  JsonCopyString(doc, "six", buf, 4);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(buf[4], 'z');
  // A non-string writes an empty string; size 0 writes nothing.
  JsonCopyString(doc, "arr", buf, sizeof buf);
  EXPECT_STREQ(buf, "");
  char untouched[4] = "xyz";
  JsonCopyString(doc, "six", untouched, 0);
  EXPECT_STREQ(untouched, "xyz");

  wchar_t wbuf[3];
  // Three wide characters hold the two Korean characters and the terminator; "six" is cut to "ab".
  JsonCopyWString(doc, "ko", wbuf, 3, 0);
  EXPECT_STREQ(wbuf, L"삼성");
  JsonCopyWString(doc, "six", wbuf, 3, 1);
  EXPECT_STREQ(wbuf, L"ab");
  wchar_t one[1] = {L'q'};
  // Size 1 leaves room only for the terminator.
  JsonCopyWString(doc, "ko", one, 1, 0);
  EXPECT_EQ(one[0], 0);
}

}  // namespace
