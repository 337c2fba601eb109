// The DB agent's day and minute candles and the investor trend.

#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/support/CheckedNumber.h"
#include "platform/support/DateUtil.h"
#include "platform/support/JsonGetters.h"
#include "platform/support/TextConv.h"
#include "platform/support/TextScan.h"
#include "platform/win/Clock.h"
#include "plugin/brokers/BrokerTransport.h"
#include "plugin/brokers/SeriesTexts.h"
#include "plugin/brokers/db/DbSecuAgent.h"

namespace {

using series_texts::DateRange;
using series_texts::Format;
using series_texts::SeriesTexts;
using series_texts::Ymd;

// GetChartDataA picks the day path only when kind is 1; every other kind asks the minute path.
constexpr const char* kDayChartPath = "/api/v1/quote/kr-chart/day";
constexpr const char* kMinuteChartPath = "/api/v1/quote/kr-chart/min";
constexpr const char* kInvestorPath = "/api/v1/quote/kr-stock/inquiry/daily-investor";
// Used by GetBuyTrendDataA when days is zero or negative, giving a date span of 15.
constexpr int kDefaultTrendDays = 10;

// The rows of a chart-like reply: "Out" when it is an array, else the first array inside
// "Out", else the first array member of the reply.
const rapidjson::Value* ReplyRows(const rapidjson::Value& doc) {
  // Looks only one level down and takes the first array member in member order; arrays nested
  // inside object members are not found.
  auto firstArray = [](const rapidjson::Value& object) -> const rapidjson::Value* {
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
      if (it->value.IsArray()) return &it->value;
    }
    return nullptr;
  };
  // The order of these checks decides which array wins. For {"Out":{"rows":[...]}} the rows array
  // is used, and for {"rsp_cd":"0","Out1":[...]} the reply's own first array "Out1" is used.
  if (const rapidjson::Value* out = JsonGetArray(doc, "Out")) return out;
  if (const rapidjson::Value* out = JsonGetObject(doc, "Out")) {
    if (const rapidjson::Value* rows = firstArray(*out)) return rows;
  }
  return firstArray(doc);
}

// A member as label text: a string as it is, a number as digits ("%06d" for times).
std::string LabelText(const rapidjson::Value& row, const char* name, bool time) {
  // A string member is returned as it is, even when empty. A missing or non-string member reads as
  // the integer 0, so it gives "0", or "000000" for a time; a Hour of 93000 becomes "093000".
  if (const char* text = JsonGetStringPtr(row, name)) return text;
  const int64_t value = JsonGetInt64(row, name, 0);
  return Format(time ? "%06lld" : "%lld", static_cast<long long>(value));
}

// A date or time label as its number; 0 when it holds none an int can hold.
int DateNumber(const std::string& label) {
  // AtoN reads the label and NumberToInt rejects values outside int, so "093000" gives 93000 and
  // an oversized number gives 0.
  int number = 0;
  return NumberToInt(AtoN(label.c_str()), &number) ? number : 0;
}

// Keeps the closes in the record's candle block, newest at the back.
void StoreCloses(StockSeries_s* series, const std::vector<double>& newestFirst) {
  // The block is sized before close.size() is read, so the copy below never writes past its
  // capacity.
  GfxSizeStockSeries(series);
  // Closes beyond the capacity are dropped from the end of newestFirst. With capacity 5 and closes
  // [c0,c1,c2], close becomes [0,0,c2,c1,c0] and count becomes 3.
  const size_t n = std::min(newestFirst.size(), series->close.size());
  std::fill(series->close.begin(), series->close.end(), 0.0);
  for (size_t i = 0; i < n; ++i) series->close[series->close.size() - 1 - i] = newestFirst[i];
  series->count = static_cast<int32_t>(n);
  // requested is set to the full capacity, not to the number of closes stored.
  series->requested = static_cast<int32_t>(series->close.size());
}

}  // namespace

char* CDbSecuAgent::PostQuery(CURL* curl, const char* path, const char* body, int* outLen) {
  // Every chart and trend query goes through here with the fixed extra header text "cont_yn: N".
  return Post(curl, path, body, 1, "cont_yn: N", true, outLen);
}

int CDbSecuAgent::GetChartDataA(CURL* curl, Stock_s* stock, const char* code, int kind, int step,
                                int count, std::string* outRows, std::string* outSeries,
                                std::deque<int32_t>* outDates, std::deque<double>* outCloses,
                                int csv) {
  // Returns -1 before touching any output. Past this check the deques are cleared, so a failed
  // request leaves them empty rather than stale.
  if (!code || !*code || !outRows) return -1;
  if (outDates) outDates->clear();
  if (outCloses) outCloses->clear();
  // A count below 1 is raised to 1, so a request always asks for at least one candle.
  if (count < 1) count = 1;
  const bool days = kind == 1;

  std::string body;
  std::string name;
  Ymd from;
  Ymd today;
  // The span passed to DateRange is count times 1.5, truncated: 20 gives 30 and 3 gives 4. The
  // minute body uses only today.
  DateRange(static_cast<int>(count * 1.5), &from, &today);
  if (days) {
    body = Format(
        "{ \"In\": {  \"InputCondMrktDivCode\": \"J\",  \"InputIscd1\": \"%s\",    "
        "\"InputDate1\": \"%04d%02d%02d\",   \"InputDate2\": \"%04d%02d%02d\",    "
        "\"InputDivXtick\": \"600\"  } }",
        code, from.y, from.m, from.d, today.y, today.m, today.d);
    // Names the written series, for example "days_20" or "minutes_20".
    name = Format("days_%d", count);
  } else {
    // The minute body sends step*60 as the tick (step 5 gives "300") and count as dataCnt. The day
    // body's tick is always "600".
    body = Format(
        "{ \"In\": {  \"InputCondMrktDivCode\": \"J\",  \"InputIscd1\": \"%s\",    "
        "\"InputDate1\": \"%04d%02d%02d\",   \"InputDivXtick\": \"%d\", \"dataCnt\": \"%d\"  } }",
        code, today.y, today.m, today.d, step * 60, count);
    name = Format("minutes_%d", count);
  }

  int len = 0;
  char* reply = PostQuery(curl, days ? kDayChartPath : kMinuteChartPath, body.c_str(), &len);
  // A failed post still goes through the parser with length 0. That writes an empty series and
  // clears the record's candle block to zeros.
  const int rows = ParseChartResponse(reply, reply ? static_cast<size_t>(len) : 0, kind, name.c_str(),
                                      stock, outRows, outSeries, outDates, outCloses, csv);
  // The reply is released with free only after parsing, because the parser reads it by pointer.
  std::free(reply);
  return rows;
}

int CDbSecuAgent::ParseChartResponse(const char* reply, size_t len, int kind, const char* name,
                                     Stock_s* stock, std::string* outRows, std::string* outSeries,
                                     std::deque<int32_t>* outDates, std::deque<double>* outCloses,
                                     int csv) {
  if (!outRows) return -1;
  const bool days = kind == 1;
  SeriesTexts texts;
  std::vector<double> closes;
  double firstClose = 0;
  rapidjson::Document doc;
  // A null reply or a parse error leaves parsed false. The outputs and the record are still
  // written below, with no rows.
  const bool parsed = reply && !doc.Parse(reply, len).HasParseError();
  if (parsed && doc.IsObject()) {
    // An "error" object sets the last message from its "message" (empty when absent) and yields no
    // rows.
    if (const rapidjson::Value* error = JsonGetObject(doc, "error")) {
      const char* message = JsonGetStringPtr(*error, "message");
      SetLastMessage(Utf8ToWide(message ? message : "").c_str());
    } else if (const rapidjson::Value* rows = ReplyRows(doc)) {
      for (const rapidjson::Value& row : rows->GetArray()) {
        if (!row.IsObject()) continue;
        const std::string date = LabelText(row, "Date", false);
        const std::string label = days ? date : LabelText(row, "Hour", true);
        const double close = JsonGetDouble(row, "Prpr", 0);
        const double open = JsonGetDouble(row, "Oprc", 0);
        const double high = JsonGetDouble(row, "Hprc", 0);
        const double low = JsonGetDouble(row, "Lprc", 0);
        const double volume = JsonGetDouble(row, "CntgVol", 0);
        // firstClose ends up as the first positive close in reply order, not necessarily the first
        // row.
        if (firstClose <= 0 && close > 0) firstClose = close;
        // Each row adds a full line and a short "label,close" series line. %.0f rounds every value
        // to a whole number, so 71500.4 prints as "71500".
        texts.Add(csv ? Format("%s,%.0f,%.0f,%.0f,%.0f,%.0f", label.c_str(), open, high, low, close,
                               volume)
                      : Format("{\"date\":\"%s\",\"open\":%.0f,\"high\":%.0f,\"low\":%.0f,"
                               "\"close\":%.0f,\"volume\":%.0f}",
                               label.c_str(), open, high, low, close, volume),
                  Format("%s,%.0f", label.c_str(), close));
        // push_front leaves the deques in reverse reply order. For minutes the number comes from
        // the time label, so "093000" gives 93000 and the Date member is not used.
        if (outDates) outDates->push_front(DateNumber(days ? date : label));
        if (outCloses) outCloses->push_front(close);
        // closes keeps reply order, which StoreCloses takes as newest first.
        closes.push_back(close);
      }
    }
  }
  // Runs even without rows, so callers always receive a named, possibly empty, series.
  texts.Write(name ? name : "", csv, outRows, outSeries);
  // The record is shared with the engine's other workers: it is written in the merge step.
  if (stock) {
    // cur_price is filled only when it is not already positive. StoreCloses runs even with no
    // closes and then zeroes the block.
    RunMerge([&] {
      if (stock->cur_price <= 0 && firstClose > 0) stock->cur_price = firstClose;
      StoreCloses(days ? &stock->day : &stock->minute, closes);
    });
  }
  // The number of rows added, 0 when the reply was missing or unusable; -1 comes only from a null
  // outRows.
  return texts.Count();
}

// The uint8_t argument is unnamed and not used.
int CDbSecuAgent::GetBuyTrendDataA(CURL* curl, Stock_s* stock, const char* code, uint8_t, int days,
                                   std::string* outRows, std::string* outSeries,
                                   std::deque<int32_t>* outDates, std::deque<double>* outValues,
                                   int csv) {
  // Unlike GetChartDataA, a missing code does not give -1. No request is sent, and an empty
  // "investor_N" series is still written.
  if (!outRows) return -1;
  if (outDates) outDates->clear();
  if (outValues) outValues->clear();
  // Non-positive days become 10; the effective value also names the series.
  if (days <= 0) days = kDefaultTrendDays;
  Ymd from;
  Ymd today;
  DateRange(static_cast<int>(days * 1.5), &from, &today);
  const std::string body = Format(
      "{  \"In\": {    \"InputCondMrktDivCode\": \"J\",    \"InputIscd1\": \"%s\",    "
      "\"InputDate1\": \"%04d%02d%02d\",    \"InputDate2\": \"%04d%02d%02d\" }}",
      code ? code : "", from.y, from.m, from.d, today.y, today.m, today.d);

  int len = 0;
  // An empty or null code leaves reply null, and the parser then writes the empty series.
  char* reply = code && *code ? PostQuery(curl, kInvestorPath, body.c_str(), &len) : nullptr;
  const int rows = ParseBuyTrendResponse(reply, reply ? static_cast<size_t>(len) : 0, days, stock,
                                         outRows, outSeries, outDates, outValues, csv);
  std::free(reply);
  return rows;
}

int CDbSecuAgent::ParseBuyTrendResponse(const char* reply, size_t len, int days, Stock_s* stock,
                                        std::string* outRows, std::string* outSeries,
                                        std::deque<int32_t>* outDates,
                                        std::deque<double>* outValues, int csv) {
  if (!outRows) return -1;
  double firstClose = 0;
  SeriesTexts texts;
  rapidjson::Document doc;
  // Only a non-null reply is parsed; without one the outputs are still written below.
  if (reply) doc.Parse(reply, len);
  if (reply && !doc.HasParseError() && doc.IsObject()) {
    // A non-zero result is noted as a refusal, but any rows the reply holds are still read.
    if (m_resultCode(JsonGetStringPtr(doc, "rsp_cd")) != 0) NoteRefusal(reply);
    if (const rapidjson::Value* rows = ReplyRows(doc)) {
      for (const rapidjson::Value& row : rows->GetArray()) {
        if (!row.IsObject()) continue;
        const std::string date = LabelText(row, "Date", false);
        const double volume = JsonGetDouble(row, "AcmlVol", 0);
        const double close = JsonGetDouble(row, "Prpr", 0);
        // Each net figure is buy minus sell, both as volume and as money; missing members read as
        // 0.
        const double agency =
            JsonGetDouble(row, "OrgnShnuVol", 0) - JsonGetDouble(row, "OrgnSelnVol", 0);
        const double agencyMoney =
            JsonGetDouble(row, "OrgnShnuTrPbmn", 0) - JsonGetDouble(row, "OrgnSelnTrPbmn", 0);
        const double foreigner =
            JsonGetDouble(row, "FrgnRegShnuVol", 0) - JsonGetDouble(row, "FrgnRegSelnVol", 0);
        const double foreignerMoney =
            JsonGetDouble(row, "FrgnRegShnuTrPbmn", 0) - JsonGetDouble(row, "FrgnRegSelnTrPbmn", 0);
        // The foreign net volume, unsigned, as a percentage of AcmlVol. A net of -1500 on 60000
        // gives 2.50; a volume of zero gives 0.
        const double ratio = volume > 0 ? std::abs(foreigner) * 100.0 / volume : 0.0;
        if (firstClose <= 0 && close > 0) firstClose = close;
        texts.Add(csv ? Format("%s,%.0f,%.0f,%.0f,%.0f,%.2f", date.c_str(), agency, agencyMoney,
                               foreigner, foreignerMoney, ratio)
                      : Format("{\"date\":\"%s\",\"agency\":%.0f,\"agency_money\":%.0f,"
                               "\"foreigner\":%.0f,\"foreigner_money\":%.0f,"
                               "\"foreigner_ratio\":%.2f}",
                               date.c_str(), agency, agencyMoney, foreigner, foreignerMoney, ratio),
                  Format("%s,%.0f,%.0f", date.c_str(), agency, foreigner));
        // For rows r1 then r2, the dates become [d2,d1] and the values become [a2,f2,a1,f1]: two
        // values per row, agency before foreigner.
        if (outDates) outDates->push_front(DateNumber(date));
        if (outValues) {
          outValues->push_front(foreigner);
          outValues->push_front(agency);
        }
      }
    }
  }
  // Named from the effective day count, for example "investor_10".
  texts.Write(Format("investor_%d", days), csv, outRows, outSeries);
  // Unlike the charts, the merge runs only when a positive close was found, and no candle block is
  // stored.
  if (stock && firstClose > 0) {
    RunMerge([&] {
      if (stock->cur_price <= 0) stock->cur_price = firstClose;
    });
  }
  return texts.Count();
}
