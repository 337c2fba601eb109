/*
 * Builds the outgoing text frames of the DB and Kiwoom quote protocols and reads the servers'
 * replies into plain structs. Outgoing frames are assembled by string concatenation or, for the
 * Kiwoom registration, by a bounded printf into a 1024-byte buffer. Each rapidjson-based reader
 * resets its output, parses, checks for an object root, then picks fields with the
 * anonymous-namespace helpers: narrow texts through a 30-byte buffer, wide texts converted from
 * UTF-8 and dropped when too long, numbers defaulting to 0. The Hana reader only checks that the
 * payload parses, using JsonCpp instead.
 */
#include "plugin/brokers/quotes/QuoteFrames.h"

#include <json/json.h>
#include <rapidjson/document.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "platform/support/JsonGetters.h"
#include "platform/support/TextConv.h"

namespace {

constexpr size_t kShortTextSize = 30;  // narrow texts: 29 bytes and the terminator
constexpr size_t kMessageLen = 300;    // wide messages: 299 characters and the terminator
constexpr size_t kCodeLen = 50;        // wide stock code: 49 characters and the terminator
// Buffer for the Kiwoom registration frame: Formatted keeps output of up to 1023 characters and
// answers empty at 1024 or more.
constexpr size_t kRegisterFrameSize = 1024;

std::string Formatted(size_t capacity, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// Formats into a buffer of `capacity` bytes; output that would not fit with its terminator, or a
// formatting error, yields an empty string rather than a cut one. With capacity 1024, 1023
// characters come back whole and 1024 give empty.
std::string Formatted(size_t capacity, const char* format, ...) {
  std::vector<char> buffer(capacity);
  va_list args;
  va_start(args, format);
  const int written = std::vsnprintf(buffer.data(), buffer.size(), format, args);
  va_end(args);
  if (written < 0 || static_cast<size_t>(written) >= capacity) return std::string();
  return std::string(buffer.data(), static_cast<size_t>(written));
}

// Null reads as an empty text, so the frame builders can splice any pointer in.
const char* Text(const char* text) { return text ? text : ""; }

std::string ShortText(const rapidjson::Value& obj, const char* name) {
  char buffer[kShortTextSize];
  JsonCopyString(obj, name, buffer, sizeof buffer);
  return buffer;
}

std::wstring WideText(const rapidjson::Value& obj, const char* name, size_t length) {
  const rapidjson::Value::ConstMemberIterator member = obj.FindMember(name);
  if (member == obj.MemberEnd() || !member->value.IsString()) return std::wstring();
  // A text that does not fit is not cut: it reads as missing.
  std::wstring wide =
      Utf8ToWide(std::string_view(member->value.GetString(), member->value.GetStringLength()));
  // An embedded NUL also makes the text read as missing. With kCodeLen 50, a 49-character code is
  // kept and a 50-character one comes back empty.
  if (wide.size() >= length || wide.find(L'\0') != std::wstring::npos) return std::wstring();
  return wide;
}

// False for null data, malformed JSON, or a root that is not an object, such as an array.
bool ParseObject(const char* data, size_t size, rapidjson::Document* doc) {
  if (!data) return false;
  doc->Parse(data, size);
  return !doc->HasParseError() && doc->IsObject();
}

}  // namespace

// Texts are spliced in unescaped; tr_type "1" registers and "2" removes, and the key is the code
// after "J ", so code 005930 gives "J 005930".
std::string DbSubscriptionFrame(const char* token, bool add, const char* code) {
  std::string frame = "{ \"header\": { \"token\": \"";
  frame += Text(token);
  frame += "\", \"tr_type\": \"";
  frame += add ? "1" : "2";
  frame += "\" }, \"body\": { \"tr_cd\": \"S00\", \"tr_key\": \"J ";
  frame += Text(code);
  frame += "\" }}";
  return frame;
}

// The output is reset first, so a false answer leaves every field at its default. A header without
// a body still answers true, with hasBody false; missing numbers read as 0.
bool ReadDbPriceFrame(const char* data, size_t size, DbPriceFrame_s* out) {
  *out = DbPriceFrame_s();
  rapidjson::Document doc;
  if (!ParseObject(data, size, &doc)) return false;
  const rapidjson::Value* header = JsonGetObject(doc, "header");
  if (!header) return false;
  out->rspCd = JsonGetInt(*header, "rsp_cd", 0);
  out->rspMsg = WideText(*header, "rsp_msg", kMessageLen);
  out->trCd = ShortText(*header, "tr_cd");
  out->trKey = ShortText(*header, "tr_key");
  const rapidjson::Value* body = JsonGetObject(doc, "body");
  if (!body) return true;
  out->hasBody = true;
  out->code = WideText(*body, "ShrnIscd", kCodeLen);
  out->businessDate = ShortText(*body, "BsopDate");
  out->tradeTime = ShortText(*body, "StckCntghour");
  out->price = JsonGetDouble(*body, "StckPrpr", 0);
  out->tradeVolume = JsonGetDouble(*body, "CntgVol", 0);
  out->accVolume = JsonGetDouble(*body, "AcmlVol", 0);
  out->changeRate = JsonGetDouble(*body, "PrdyCtrt", 0);
  return true;
}

std::string KiwoomLoginFrame(const char* token, const char* appKey, const char* appSecret) {
  return std::string("{ \"trnm\": \"LOGIN\", \"token\": \"") + Text(token) + "\", \"appkey\": \"" +
         Text(appKey) + "\", \"appsecret\": \"" + Text(appSecret) + "\" }";
}

std::string KiwoomRegisterFrame(int group, int refresh, const char* code, const char* type) {
  // Empty when the filled-in frame reaches 1024 characters, for example through a very long code
  // or type.
  return Formatted(kRegisterFrameSize,
                   "{ \"trnm\": \"REG\", \"grp_no\": \"%d\", \"refresh\": \"%d\", \"data\": [{ "
                   "\"item\": [\"%s\"], \"type\": [\"%s\"] }] }",
                   group, refresh, Text(code), Text(type));
}

bool ReadKiwoomReply(const char* data, size_t size, KiwoomReply_s* out) {
  *out = KiwoomReply_s();
  rapidjson::Document doc;
  if (!ParseObject(data, size, &doc)) return false;
  // Only the presence of "trnm" is checked here; its value is read through ShortText afterwards.
  if (!doc.HasMember("trnm")) return false;
  out->returnCode = JsonGetInt(doc, "return_code", 0);
  out->returnMsg = WideText(doc, "return_msg", kMessageLen);
  out->trnm = ShortText(doc, "trnm");
  return true;
}

bool IsAcceptedLogin(const KiwoomReply_s& reply) {
  return reply.trnm == "LOGIN" && reply.returnCode == 0;
}

namespace {
// A number the Kiwoom stream sends as text ("+60700", "-1.25", "0") or as a JSON number; 0 when
// missing or not a number.
double KiwoomNumber(const rapidjson::Value& values, const char* name) {
  const rapidjson::Value::ConstMemberIterator member = values.FindMember(name);
  if (member == values.MemberEnd()) return 0;
  if (member->value.IsNumber()) return member->value.GetDouble();
  if (!member->value.IsString()) return 0;
  const std::string text(member->value.GetString(), member->value.GetStringLength());
  // Empty texts, texts over 40 characters and texts with an embedded NUL read as 0 before strtod
  // is tried.
  if (text.empty() || text.size() > 40 || text.find('\0') != std::string::npos) return 0;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // The whole text must be consumed and the value finite: "+60700" gives 60700, while "12a", "inf"
  // and "nan" give 0.
  if (end == text.c_str() || *end != '\0' || !std::isfinite(value)) return 0;
  return value;
}

std::wstring KiwoomRealCode(const rapidjson::Value& entry) {
  std::wstring code = WideText(entry, "item", kCodeLen);
  // The leading 'A' goes first, then each suffix is checked once in order, so "A005930_NX" becomes
  // "005930" and a code ending in "_AL_NX" loses both suffixes.
  if (!code.empty() && code[0] == L'A') code.erase(0, 1);
  for (const wchar_t* suffix : {L"_NX", L"_AL"}) {
    const size_t at = code.size() >= 3 ? code.size() - 3 : std::wstring::npos;
    if (at != std::wstring::npos && code.compare(at, 3, suffix) == 0) code.erase(at);
  }
  return code;
}
}  // namespace

bool ReadKiwoomRealPrices(const char* data, size_t size, std::vector<KiwoomRealPrice_s>* out) {
  out->clear();
  rapidjson::Document doc;
  if (!ParseObject(data, size, &doc)) return false;
  // Anything but a "REAL" message, such as a LOGIN or REG reply, answers false with the vector
  // left empty.
  if (ShortText(doc, "trnm") != "REAL") return false;
  const rapidjson::Value* entries = JsonGetArray(doc, "data");
  if (!entries) return false;
  for (const rapidjson::Value& entry : entries->GetArray()) {
    if (!entry.IsObject() || ShortText(entry, "type") != "0B") continue;
    const rapidjson::Value* values = JsonGetObject(entry, "values");
    if (!values) continue;
    KiwoomRealPrice_s price;
    price.code = KiwoomRealCode(entry);
    // Prices lose their sign, so "-60700" gives 60700; a missing or zero price drops the entry
    // just below.
    price.price = std::fabs(KiwoomNumber(*values, "10"));
    if (price.code.empty() || !(price.price > 0)) continue;
    price.change = KiwoomNumber(*values, "11");
    price.changeRate = KiwoomNumber(*values, "12");
    price.accVolume = std::fabs(KiwoomNumber(*values, "13"));
    price.open = std::fabs(KiwoomNumber(*values, "16"));
    price.high = std::fabs(KiwoomNumber(*values, "17"));
    price.low = std::fabs(KiwoomNumber(*values, "18"));
    price.tradeTime = ShortText(*values, "20");
    out->push_back(std::move(price));
  }
  // A REAL message whose entries were all skipped answers false.
  return !out->empty();
}

bool ReadHanaFrame(const char* data, size_t size, std::string* errors) {
  if (!data) data = "";
  Json::CharReaderBuilder builder;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string problems;
  bool parsed = false;
  try {
    parsed = reader->parse(data, data + size, &root, &problems);
  } catch (const std::exception& e) {
    // JsonCpp throws on nesting past its stack limit: an unreadable message like any other.
    problems = e.what();
    parsed = false;
  }
  // The parser's problem text is handed over whether or not the parse succeeded.
  if (errors) *errors = problems;
  return parsed;
}
