/*
 * Reads the Kiwoom broker's JSON replies into plain structs. The token and deposit readers parse
 * through KiwoomParse and then pull members with the text and number getters. A token's expiry
 * text goes through KiwoomDateTimeToEpoch, which reads Korean time and takes off nine hours to
 * reach UTC epoch seconds. KiwoomTokenLifetime then limits the seconds left.
 */
#include "plugin/brokers/kiwoom/KiwoomSecuAgentJson.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdlib>
#include <cstring>

#include "platform/support/DateUtil.h"
#include "plugin/brokers/kiwoom/KiwoomSecuAgent.h"

namespace {

// Korea keeps UTC+9 all year, so one fixed offset converts every broker date-time.
constexpr int64_t kKstOffsetSeconds = 9 * 3600;

}  // namespace

bool KiwoomParse(const char* reply, size_t len, rapidjson::Document* doc) {
  if (!reply || len == 0) return false;
  doc->Parse(reply, len);
  return !doc->HasParseError();
}

void KiwoomJsonText(const rapidjson::Value& obj, const char* name, std::string* out) {
  const char* text = JsonGetStringPtr(obj, name);
  *out = text ? text : "";
}

std::string KiwoomJsonQuoted(const std::string& text) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.String(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
  return buffer.GetString();
}

bool KiwoomDateTimeToEpoch(const char* text, int64_t* outEpoch) {
  if (!text || std::strlen(text) != 14) return false;
  SYSTEMTIME t{};
  if (!Str2UniDateTimeA(text, &t)) return false;
  // Example: "20261211093000" gives days*86400 + 34200 - 32400, which is 00:30 UTC on that day.
  const int64_t days = DaysFromCivil(t.wYear, t.wMonth, t.wDay);
  *outEpoch = days * 86400 + t.wHour * 3600 + t.wMinute * 60 + t.wSecond - kKstOffsetSeconds;
  return true;
}

int32_t KiwoomTokenLifetime(int64_t expiresEpoch, int64_t nowEpoch) {
  const int64_t lifetime = expiresEpoch - nowEpoch;
  // Example: an expiry 100 s ahead gives 100, while one already reached (0 or less) or beyond the
  // maximum gives the maximum.
  return lifetime < 1 || lifetime > kKiwoomMaxTokenLifetime ? kKiwoomMaxTokenLifetime
                                                      : static_cast<int32_t>(lifetime);
}

KiwoomTokenReply_s ReadKiwoomTokenReply(const char* reply, size_t len) {
  KiwoomTokenReply_s read;
  rapidjson::Document doc;
  // An unreadable or non-object reply comes back with parsed false and every field at its default.
  if (!KiwoomParse(reply, len, &doc) || !doc.IsObject()) return read;
  read.parsed = true;
  KiwoomJsonText(doc, "token", &read.token);
  // An empty token marks a refusal, so only then are the code and message read.
  if (read.token.empty()) {
    read.code = KiwoomJsonInt(doc, "return_code");
    KiwoomJsonText(doc, "return_msg", &read.message);
    return read;
  }
  // The expiry comes as text ("20261211093000") or, from some gateways, as a number.
  std::string expires;
  KiwoomJsonText(doc, "expires_dt", &expires);
  if (expires.empty()) {
    // A numeric expiry such as 20261211093000 becomes its 14-digit text, so it takes the same
    // conversion path.
    const int64_t number = JsonGetInt64(doc, "expires_dt", 0);
    if (number > 0) expires = std::to_string(number);
  }
  int64_t epoch = 0;
  if (KiwoomDateTimeToEpoch(expires.c_str(), &epoch)) read.expiresEpoch = epoch;
  return read;
}

bool IsKiwoomKeyRefusal(const KiwoomTokenReply_s& reply) {
  const auto known = [](long code) { return code == 8001 || code == 8002; };
  if (known(reply.code)) return true;
  const char* text = reply.message.c_str();
  while (*text == ' ' || *text == '[') ++text;
  // For "[8001:...]" the bracket is skipped and strtol stops at ':', so it is accepted; "8001
  // failed" is refused because the code is not followed by ':'.
  if (*text < '0' || *text > '9') return false;
  char* end = nullptr;
  const long code = std::strtol(text, &end, 10);
  return end && *end == ':' && known(code);
}

bool ReadKiwoomDepositReply(const char* reply, size_t len, KiwoomDeposit_s* out) {
  rapidjson::Document doc;
  if (!out || !KiwoomParse(reply, len, &doc) || !doc.IsObject()) return false;
  // The message is read before the refusal check, so a refused reply still hands back the broker's
  // text.
  KiwoomJsonText(doc, "return_msg", &out->message);
  if (JsonGetStringPtr(doc, "error") || !JsonGetStringPtr(doc, "acnt_nm")) return false;
  out->deposit = KiwoomJsonDouble(doc, "entr");
  out->withdrawable = KiwoomJsonDouble(doc, "d2_entra");
  out->purchase = KiwoomJsonDouble(doc, "tot_pur_amt");
  out->nextDayAsset = KiwoomJsonDouble(doc, "prsm_dpst_aset_amt");
  return true;
}
