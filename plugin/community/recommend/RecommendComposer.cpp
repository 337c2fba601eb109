/*
 * Composes the texts of a stock recommendation of each kind (buy, sell, hold, review, briefing)
 * and holds the helpers its dialog uses: kind and radio mappings, option lists, price formatting
 * and parsing, and cafe membership labels. ComposeMessages and ComposeCafeMessages both run Begin
 * to fill a Derived, work out the band, targets and stop, pass them through Rates and Finish into
 * a RecComposed_s, and then write the title, short, long and preview texts for the kind. The first
 * takes the band and targets from the dialog and recomputes the flagged ones; the second derives
 * them from rates unless prices are given.
 */
#include "plugin/community/recommend/RecommendComposer.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <cwctype>

#include "platform/support/TextConv.h"
#include "plugin/community/cafe/CafeReplies.h"
#include "plugin/community/web/WebText.h"

namespace {

constexpr size_t kTitleLimit = 500;
constexpr size_t kShortLimit = 1000;
constexpr size_t kCommentLimit = 500;
constexpr const wchar_t* kNewRecommendation = L"신규 추천";

// Cuts by wchar_t count, so the limit counts code units rather than characters shown.
std::wstring Cut(std::wstring text, size_t limit) {
  if (text.size() > limit) text.resize(limit);
  return text;
}

std::wstring RightTrimmed(std::wstring text) {
  while (!text.empty() && std::iswspace(static_cast<wint_t>(text.back()))) text.pop_back();
  return text;
}

// The profit word of a kind for a profit rate above, below or at 0.
const wchar_t* ProfitLabel(int kind, double rate) {
  // Sell words are final and hold words are ongoing; every other kind, review included, gets the
  // ongoing words except plain 보합 at a rate of 0.
  if (kind == kRecKindSell) return rate > 0 ? L"수익" : rate < 0 ? L"손실" : L"보합";
  if (kind == kRecKindHold) return rate > 0 ? L"수익중" : rate < 0 ? L"손실중" : L"보합중";
  return rate > 0 ? L"수익중" : rate < 0 ? L"손실중" : L"보합";
}
// The messenger's sell words.
const wchar_t* CafeSellLabel(double rate) {
  return rate > 0 ? L"★수익" : rate < 0 ? L"손실률" : L"보합";
}

// The values both compositions share once the price is known.
struct Derived {
  bool overseas = false;
  int decimals = 0;
  // P is the price text, U the currency, M the market word, H the header, S the bullet, SL the
  // stock line, RP the recommended price text, T1 the target text, SP the stop text and link the
  // cafe address. Begin or Rates sets each of them before any text uses it.
  std::wstring P, U, M, H, S, SL, RP, T1, SP, link;
  double price = 0;
  double profitRate = 0;
  double minProfit = 0, lossCut = 0;
  // An amount text followed by its currency: "71,500원", "187.45$".
  std::wstring Money(const std::wstring& amount) const { return amount + U; }
};

// Two decimals for overseas markets and none otherwise; for example, 71500 gives 71,500 and
// 187.456 gives 187.46.
std::wstring Price(const Derived& d, double value) { return RecFormatNumber(value, d.decimals); }

// Steps shared by both compositions: price texts, profit rate, the automatic comment, header
// words and the stock line. Answers the comment to use.
std::wstring Begin(const RecStock_s& stock, double price, double recommended, int kind,
                   const std::wstring& comment, int* freeFlag, const RecSender_s& sender,
                   Derived* d) {
  d->overseas = RecIsOverseasMarket(stock.marketLetter);
  d->decimals = d->overseas ? 2 : 0;
  d->price = price;
  d->P = Price(*d, price);
  d->U = d->overseas ? L"$" : L"원";
  // The profit is measured from the recommended price. For example, a recommended price of 50,000
  // and a price of 55,000 give 5,000 × 100 / 50,000 = 10. With no recommended price the rate is 0.
  d->profitRate = recommended > 0 ? (price - recommended) * 100 / recommended : 0;
  std::wstring text = comment;
  // A sell always replaces the comment with the automatic one for its profit. Above 10% the
  // message also becomes free, and later steps read that through freeFlag.
  if (kind == kRecKindSell) {
    text = RecSellComment(d->profitRate);
    if (d->profitRate > 10) *freeFlag = 1;
  } else if (RecIsAutomaticComment(RightTrimmed(text))) {
    text = kNewRecommendation;
  }
  text = RightTrimmed(Cut(text, kCommentLimit));
  d->M = d->overseas ? L"해외주식" : L"주식";
  const bool free = *freeFlag != 0;
  d->H = free ? FormatW(L"(%ls) ", d->M.c_str()) : FormatW(L"(VIP %ls) ", d->M.c_str());
  d->S = free ? L"●" : L"★";
  // A VIP message hides the name and all but the first three characters of the code; for example,
  // code 123456 shows as ***(123***).
  d->SL = free ? FormatW(L"종목:%ls(%ls)\n", stock.name.c_str(), stock.code.c_str())
               : FormatW(L"종목: ***(%ls***)\n", stock.code.substr(0, 3).c_str());
  // RP stays empty when there is no recommended price, so its Money text then shows only the
  // currency.
  d->RP = recommended > 0 ? Price(*d, recommended) : std::wstring();
  d->link = L"http://" + sender.host + FormatW(L"/cafe/?man=%d", sender.managerIndex);
  return text;
}

// Called once before the band with zero targets, so the briefing and profit check answers still
// carry the price and rate. It is called again later with the real targets.
void Finish(const Derived& d, double target1, double stop, RecComposed_s* out) {
  out->price = d.price;
  out->profitRate = d.profitRate;
  out->recPriceText = d.RP;
  out->unit = d.U;
  out->target1 = target1;
  out->stopPrice = stop;
  out->minProfitRate = d.minProfit;
  out->lossCutRate = d.lossCut;
}

void Rates(double price, double target1, double stop, Derived* d) {
  // Example: price 10,000, target 11,000 and stop 9,300 give a minimum profit of 10 and a loss cut
  // of -7. A stop above the price is held at a loss cut of 0. Both callers return before this
  // point when the price is not above 0, so the division is never by zero.
  d->minProfit = (target1 - price) * 100 / price;
  d->lossCut = std::min(0.0, (stop - price) * 100 / price);
  d->T1 = Price(*d, target1);
  d->SP = Price(*d, stop);
}

// The band text of the long buy message: a free buy shows the band prices without their first
// digits, else the band text.
std::wstring LongBand(const Derived& d, int kind, bool free, double low, double high,
                      const std::wstring& band) {
  // Example: a free buy with a band of 9,800 to 10,200 shows *,800~*0,200, because the first
  // character is dropped whatever it is. Every other case shows the band text unchanged.
  if (kind != kRecKindBuy || !free) return band;
  const std::wstring l = Price(d, low), h = Price(d, high);
  return L"*" + l.substr(std::min<size_t>(1, l.size())) + L"~*" +
         h.substr(std::min<size_t>(1, h.size()));
}

// The price, target and stop texts of the long buy message: a VIP recommendation hides their
// first digit.
struct LongPrices {
  LongPrices(const Derived& d, bool free)
      : P(free ? d.P : RecMaskFirst(d.P)),
        T1(free ? d.T1 : RecMaskFirst(d.T1)),
        SP(free ? d.SP : RecMaskFirst(d.SP)) {}
  std::wstring P, T1, SP;
};

void Preview(int kind, RecComposed_s* out) {
  // Only a buy shows the long text below the short one in the preview.
  out->preview =
      kind == kRecKindBuy ? out->shortText + L"\n-------\n" + out->longText : out->shortText;
}

// The briefing texts (both compositions).
void Briefing(const Derived& d, const std::wstring& comment, const RecSender_s& sender,
              RecComposed_s* out) {
  out->shortText =
      Cut(FormatW(L"%ls★시황★ (by %ls)\n\n%ls\n%ls", d.H.c_str(), sender.authorName.c_str(),
                  comment.c_str(), sender.smsFooter.c_str()),
          kShortLimit);
  out->longText = FormatW(L"%ls★시황★\n%ls\n%ls", d.H.c_str(), d.link.c_str(), comment.c_str());
  out->preview = out->shortText;
}

// The hold short message and the review texts, which both compositions share.
std::wstring HoldShort(const Derived& d, const RecStock_s& s, const std::wstring& R,
                       const std::wstring& comment, int weight, int days,
                       const RecSender_s& sender) {
  return Cut(FormatW(L"%ls◆홀딩◆ 신호 (by %ls)\n\n▶종목 : %ls(%ls)\n◈현재가 : %ls\n유효 "
                     L"매수구간 : %ls\n최저익절 : %.0f%% 이상(%ls)\n손절가 : %.0f%% "
                     L"이하(%ls)\n비중:%d%% /투자기간 : %d일\n▶홀딩사유 : %ls\n\n%ls",
                     d.H.c_str(), sender.authorName.c_str(), s.name.c_str(), s.code.c_str(),
                     d.Money(d.P).c_str(), d.Money(R).c_str(), d.minProfit, d.T1.c_str(), d.lossCut,
                     d.SP.c_str(), weight, days, comment.c_str(), sender.smsFooter.c_str()),
             kShortLimit);
}

void Review(const Derived& d, const RecStock_s& s, const std::wstring& comment,
            const RecSender_s& sender, RecComposed_s* out) {
  const wchar_t* PL = ProfitLabel(kRecKindReview, d.profitRate);
  out->title =
      Cut(FormatW(L"%ls(%ls)/현재가 : %ls/♥추천가 : %ls/리뷰 : %ls", s.name.c_str(), s.code.c_str(),
                  d.Money(d.P).c_str(), d.Money(d.RP).c_str(), comment.c_str()),
          kTitleLimit);
  out->shortText =
      Cut(FormatW(L"%ls◆리뷰◆ (by %ls)\n\n종목 : %ls(%ls)\n◈현재가 : %ls\n♥추천가 : %ls\n%ls "
                  L"리뷰 : %ls\n\n%ls",
                  d.H.c_str(), sender.authorName.c_str(), s.name.c_str(), s.code.c_str(),
                  d.Money(d.P).c_str(), d.Money(d.RP).c_str(), PL, comment.c_str(),
                  sender.smsFooter.c_str()),
          kShortLimit);
  out->longText = FormatW(L"@@%ls종목 리뷰\n", d.H.c_str()) + d.link +
                  FormatW(
                      L"\n\n▶종목 : %ls(%ls)\n◈현재가 : %ls (%ls : %.1f%%)\n♥추천가 : "
                      L"%ls\n%ls 리뷰 : %ls",
                      s.name.c_str(), s.code.c_str(), d.Money(d.P).c_str(), PL, d.profitRate,
                      d.Money(d.RP).c_str(), PL, comment.c_str());
}

}  // namespace

int RecKindOfCaller(int callerKind) {
  // Caller kinds 2 to 5 pick sell, hold, review and briefing; every other value, 1 included, means
  // buy.
  switch (callerKind) {
    case 2:
      return kRecKindSell;
    case 3:
      return kRecKindHold;
    case 4:
      return kRecKindReview;
    case 5:
      return kRecKindBriefing;
    default:
      return kRecKindBuy;
  }
}

int RecRadioIndexOfKind(int kind) {
  switch (kind) {
    case kRecKindSell:
      return 1;
    case kRecKindHold:
      return 2;
    case kRecKindReview:
      return 3;
    case kRecKindBriefing:
      return 4;
    default:
      return 0;
  }
}

int RecKindOfRadioIndex(int index) {
  // The inverse of RecRadioIndexOfKind for indices 0 to 4, and buy outside that range. Profit
  // check has no button of its own: RecRadioIndexOfKind maps it to 0, and this maps 0 back to buy.
  static const int kKinds[] = {kRecKindBuy, kRecKindSell, kRecKindHold, kRecKindReview,
                               kRecKindBriefing};
  return index >= 0 && index < 5 ? kKinds[index] : kRecKindBuy;
}

const wchar_t* RecKindLabel(int kind) {
  switch (kind) {
    case kRecKindSell:
      return L"매도";
    case kRecKindHold:
      return L"홀딩";
    case kRecKindReview:
      return L"리뷰";
    case kRecKindBriefing:
      return L"시황";
    case kRecKindProfitCheck:
      return L"수익체크";
    default:
      return L"매수";
  }
}

// fromCaller changes only the wording of the hold button.
const wchar_t* RecButtonText(int kind, bool fromCaller) {
  switch (kind) {
    case kRecKindSell:
      return L"매도 (&Sell)";
    case kRecKindHold:
      return fromCaller ? L"홀딩 (&Holding)" : L"보유 (홀딩&Hold)";
    case kRecKindReview:
      return L"리뷰 (&Review)";
    case kRecKindBriefing:
      return L"시황 (브리핑)";
    default:
      return L"매수 (&Buy)";
  }
}

// Each list is made of value:label pairs separated by semicolons; in this one, -100 is labelled as
// taking no loss cut.
const wchar_t kRecLossCutOptions[] =
    L"-3:-3%;-5:-5%;-7:-7%;-8:-8%;-9:-9%;-10:-10%;-11:-11%;-12:-12%;-13:-13%;-14:-14%;-15:-15%;"
    L"-20:-20%;-25:-25%;-30:-30%;-50:-50%;-70:-70%;-90:-90%;-100:*손절안함";
const wchar_t kRecInvestRateOptions[] =
    L"5:5%;10:10%;15:15%;20:20%;25:25%;30:30%;35:35%;40:40%;50:50%;60:60%;70:70%;80:80%;90:90%;"
    L"100:100%";
const wchar_t kRecInvestDaysOptions[] =
    L"3:3일;5:5일;7:7일;15:15일;20:20일;30:30일;45:45일(6주);60:60일(2개월);90:91일(3개월);"
    L"183:183일(6개월);365:365일(1년);";
const wchar_t kRecPlusRateOptions[] =
    L"3:3%;5:5%;7:7%;9:9%;10:10%;15:15%;20:20%;25:25%;30:30%;35:35%;40:40%;50:50%;60:60%;70:70%;"
    L"80:80%;90:90%;100:100%;150:150%;200:200%;250:250%;300:300%";
const wchar_t kRecSellRateOptions[] = L"20:20%;50:50%;70:70%;90:90%;100:100%;";
const wchar_t kRecBuyBandOptions[] =
    L"1:±1%이하;2:±2%이하;3:±3%이하;5:±5%이하;7:±7%이하;10:±10%이하";
const wchar_t kRecCountryOptions[] = L"1:국내 주식;2:미국(해외) 주식";

// Loss cut rates may arrive as positive numbers: 7 becomes -7, while -7 and 0 stay as they are.
int RecNegativeRate(int rate) { return rate > 0 ? -rate : rate; }

bool RecIsOverseasMarket(char marketLetter) {
  // Only these four market letters count as overseas, which switches prices to two decimals and
  // dollars.
  return marketLetter == 'A' || marketLetter == 'D' || marketLetter == 'H' || marketLetter == 'N';
}

std::wstring RecPriceText(double value, char marketLetter) {
  const bool overseas = RecIsOverseasMarket(marketLetter);
  return RecFormatNumber(value, overseas ? 2 : 0) + (overseas ? L"$" : L"원");
}

// Grouping runs leftwards from the decimal point and stops at the sign: -1234567.5 with one
// decimal becomes -1,234,567.5. NaN and infinity give 0.
std::wstring RecFormatNumber(double value, int decimals) {
  if (!std::isfinite(value)) return L"0";
  wchar_t digits[64];
  std::swprintf(digits, 64, L"%.*f", decimals, value);
  std::wstring text(digits);
  const bool negative = !text.empty() && text[0] == L'-';
  const size_t start = negative ? 1 : 0;
  size_t end = text.find(L'.');
  if (end == std::wstring::npos) end = text.size();
  // The bound start + 3 keeps a comma from ever going before the first digit, so 100 stays 100 and
  // 1000 becomes 1,000.
  for (size_t at = end; at > start + 3; at -= 3) text.insert(at - 3, 1, L',');
  return text;
}

// Reads back what RecFormatNumber writes: removing commas and spaces turns 71,500 into 71500.
// wcstod stops at the first character that is not part of a number, so 71,500원 also gives 71500,
// and empty text or text with no leading number gives 0.
double RecParsePrice(const std::wstring& text) {
  std::wstring digits;
  for (wchar_t c : text)
    if (c != L',' && c != L' ') digits += c;
  if (digits.empty()) return 0;
  wchar_t* end = nullptr;
  const double value = std::wcstod(digits.c_str(), &end);
  return std::isfinite(value) ? value : 0;
}

std::wstring RecMaskFirst(const std::wstring& text) {
  if (text.empty()) return text;
  return L"*" + text.substr(1);
}

std::wstring RecHostOfUrl(const std::string& url) {
  // Takes the text between the scheme and the first /, ? or #, so a URL with a path and query
  // yields only its host. Without a scheme, the host is taken from the start of the text.
  size_t start = url.find("://");
  start = start == std::string::npos ? 0 : start + 3;
  const size_t end = url.find_first_of("/?#", start);
  return Utf8ToWide(url.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

const wchar_t* RecSellComment(double profitRate) {
  // Example: 12.3 falls below 15 but reaches 5, so it gets 수익 축하드립니다. Anything above -5 but below
  // 5 is a switch sale, and -5 or lower is an apology.
  if (profitRate >= 50) return L"대박 수익 축하드립니다";
  if (profitRate >= 15) return L"고 수익 축하드립니다";
  if (profitRate >= 5) return L"수익 축하드립니다";
  if (profitRate > -5) return L"종목 교체를 위한 매도";
  return L"손절하여 죄송합니다";
}

bool RecIsAutomaticComment(const std::wstring& comment) {
  // Matches exactly the five texts RecSellComment can answer, so Begin can tell its own text from
  // one the user wrote.
  for (const wchar_t* text :
       {L"대박 수익 축하드립니다", L"고 수익 축하드립니다", L"수익 축하드립니다",
        L"종목 교체를 위한 매도", L"손절하여 죄송합니다"})
    if (comment == text) return true;
  return false;
}

std::wstring RecToCrLf(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size() + text.size() / 8);
  for (size_t i = 0; i < text.size(); ++i) {
    // Adds \r only before a \n that lacks one, so text already in CRLF is not doubled.
    if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) out += L'\r';
    out += text[i];
  }
  return out;
}

int ComposeMessages(const RecComposeInput_s& in, int kind, int recomputeFlags, RecComposed_s* out,
                    std::wstring* error) {
  const RecStock_s& s = in.stock;
  double price = in.price;
  // A price of 0 or less falls back to the stock's current price when the stock was found.
  if (price <= 0 && s.found) price = s.curPrice;
  const wchar_t* failure = nullptr;
  int result = 0;
  if (!s.found) {
    failure = L"종목을 찾지 못했습니다";
    result = -1;
  } else if (!(price > 0)) {
    failure = L"종목의 현재 가격(추천가)을 적지 않았습니다.\n적어주세요";
    result = -2;
  }
  if (failure) {
    if (error) *error = failure;
    return result;
  }
  RecComposed_s composed;
  composed.freeFlag = in.freeFlag;
  Derived d;
  composed.comment =
      Begin(s, price, in.recommended, kind, in.comment, &composed.freeFlag, in.sender, &d);
  const std::wstring& comment = composed.comment;
  const bool free = composed.freeFlag != 0;
  Finish(d, 0, 0, &composed);
  // Briefing and profit check answer 0, which means composed here; a negative answer means missing
  // input, and 1 means a buy, sell, hold or review was composed. The profit check keeps only the
  // price, rate and comment, and neither kind works out a band or targets.
  if (kind == kRecKindBriefing) {
    Briefing(d, comment, in.sender, &composed);
    *out = composed;
    return 0;
  }
  if (kind == kRecKindProfitCheck) {
    *out = composed;
    return 0;
  }
  const RecRates_s& r = in.rates;
  // The buy band.
  double low = in.bandLow, high = in.bandHigh;
  // The band is recomputed when flagged or when neither end was given. For example, a buyBand of 3
  // at a price of 10,000 gives 9,700 to 10,300.
  if ((recomputeFlags & kRecomputeBand) || (low <= 0 && high <= 0)) {
    low = (1 - r.buyBand / 100.0) * price;
    high = (1 + r.buyBand / 100.0) * price;
  }
  // Domestic stocks show the rate, such as ±3 %, and overseas stocks show the two band prices.
  const std::wstring R =
      d.overseas ? Price(d, low) + L"~" + Price(d, high) : FormatW(L"±%d %%", r.buyBand);
  composed.bandLow = low;
  composed.bandHigh = high;
  composed.bandText = R;
  // Targets and stop: recomputed ones are written into their edits, then all are read back.
  auto target = [&](int flag, double rate, double given, std::wstring* edit) {
    if (!(recomputeFlags & flag)) return given;
    *edit = Price(d, (1 + rate / 100.0) * price);
    return RecParsePrice(*edit);
  };
  const double t1 = target(kRecomputeTarget1, r.plusRate, in.target1, &composed.target1Edit);
  // target2 is only stored; none of the texts uses it.
  composed.target2 = target(kRecomputeTarget2, r.plusRate2, in.target2, &composed.target2Edit);
  const double stop =
      target(kRecomputeStop, RecNegativeRate(r.lossCutRate), in.stopPrice, &composed.stopEdit);
  Rates(price, t1, stop, &d);
  Finish(d, t1, stop, &composed);
  const int weight = r.investRate, days = r.investDays;
  const double PR = d.profitRate;

  switch (kind) {
    case kRecKindBuy: {
      composed.title = Cut(
          FormatW(L"%ls(%ls)/현재가 : %ls%ls/매수구간 : %ls/최저익절 : %.0f%% 이상(%ls)/손절가 : "
                  L"%.0f%% 이하(%ls)/비중:%d%% /기간 : %d일 이내",
                  s.name.c_str(), s.code.c_str(), d.P.c_str(), d.U.c_str(), R.c_str(), d.minProfit,
                  d.T1.c_str(), d.lossCut, d.SP.c_str(), weight, days),
          kTitleLimit);
      // The short text carries the host, name, price, band and minimum profit, but no stop, and is
      // capped at 1000 code units.
      composed.shortText =
          Cut(FormatW(L"%ls%ls매수: %ls\n*%ls(%ls)\n현재: %ls%ls\n매수: %ls\n최저익: %.0f%%",
                      d.S.c_str(), d.M.c_str(), in.sender.host.c_str(), s.name.c_str(),
                      s.code.c_str(), d.P.c_str(), d.U.c_str(), R.c_str(), d.minProfit),
              kShortLimit);
      // Masking applies only to the long text; the title and short text show full prices even for
      // VIP.
      const LongPrices lp(d, free);
      composed.longText =
          FormatW(L"@@%ls%ls매수 종목 추천\n", d.H.c_str(), d.M.c_str()) + d.link +
          FormatW(
              L"\n\n%ls◈현재가 : %ls%ls\n매수구간 : %ls\n※최저익절 : %.0f%% 이상(%ls)\n손절가 "
              L": %.0f%% 이하(%ls)\n비중:%d%% /투자기간 : %d일\n▶추천사유 : %ls",
              d.SL.c_str(), lp.P.c_str(), d.U.c_str(),
              LongBand(d, kind, free, low, high, R).c_str(), d.minProfit, lp.T1.c_str(), d.lossCut,
              lp.SP.c_str(), weight, days, comment.c_str());
      break;
    }
    case kRecKindSell: {
      const wchar_t* PL = ProfitLabel(kind, PR);
      composed.title = Cut(
          FormatW(L"%ls(%ls)/◈현재가 : %.2f%ls/♥추천가 : %.2f%ls/ 매도 실시 (특허등록된 "
                  L"오르벨라 매도 권장)",
                  s.name.c_str(), s.code.c_str(), price, d.U.c_str(), in.recommended, d.U.c_str()),
          kTitleLimit);
      // The weight line of the sell short text comes from r.sellRate, not investRate.
      composed.shortText =
          Cut(FormatW(L"%ls매도: %ls\n*%ls(%ls)\n매도: %ls(%ls: %.1f%%)\n추천: %ls\n비중:%d%%",
                      d.M.c_str(), in.sender.host.c_str(), s.name.c_str(), s.code.c_str(),
                      d.P.c_str(), PL, PR, d.RP.c_str(), r.sellRate),
              kShortLimit);
      composed.longText =
          FormatW(L"@@%ls%ls종목 매도\n", d.H.c_str(), d.M.c_str()) + d.link +
          FormatW(
              L"\n\n▶종목 : %ls(%ls)\n◈현재가 : %ls (%ls : %.1f%%)\n♥추천가 : %ls\n매도 "
              L"실시(특허등록된 오르벨라 매도 권장)\n▶매도사유 : %ls",
              s.name.c_str(), s.code.c_str(), d.Money(d.P).c_str(), PL, PR, d.Money(d.RP).c_str(),
              comment.c_str());
      break;
    }
    case kRecKindHold: {
      const wchar_t* PL = ProfitLabel(kind, PR);
      composed.title =
          Cut(FormatW(L"%ls(%ls)/현재가 : %ls/홀딩/유효 매수구간 : %ls/최저익절 : %.0f%% "
                      L"이상(%ls)/손절가 : %.0f%% 이하(%ls)/비중:%d%% /기간 : %d일 이내",
                      s.name.c_str(), s.code.c_str(), d.Money(d.P).c_str(), d.Money(R).c_str(),
                      d.minProfit, d.T1.c_str(), d.lossCut, d.SP.c_str(), weight, days),
              kTitleLimit);
      composed.shortText = HoldShort(d, s, R, comment, weight, days, in.sender);
      composed.longText =
          FormatW(L"@@%ls종목 홀딩\n", d.H.c_str()) + d.link +
          FormatW(
              L"\n\n▶종목 : %ls(%ls)\n◈현재가 : %ls (%ls : %.1f%%)\n매수구간 : %ls\n홀딩 "
              L"실시\n(적은 금액(50만원)으로 시장가 분할 매수/매도 권장)\n▶홀딩사유 : %ls",
              s.name.c_str(), s.code.c_str(), d.Money(d.P).c_str(), PL, PR, d.Money(R).c_str(),
              comment.c_str());
      break;
    }
    case kRecKindReview:
      Review(d, s, comment, in.sender, &composed);
      break;
    default:
      // An unknown kind answers 0 with an error text and leaves out unchanged.
      if (error) *error = L"알 수 없는 추천 종류입니다";
      return 0;
  }
  Preview(kind, &composed);
  *out = composed;
  return 1;
}

int ComposeCafeMessages(const RecCafeComposeInput_s& in, RecComposed_s* out) {
  const RecStock_s& s = in.stock;
  // A missing stock or price answers 0 with out unchanged and no error text.
  if (!s.found) return 0;
  const double price = in.price > 0 ? in.price : s.curPrice;
  // Without a recommended price the current price is used, so the profit rate is 0 unless a price
  // was typed.
  const double recommended = in.recommended > 0 ? in.recommended : s.curPrice;
  if (!(price > 0)) return 0;
  RecComposed_s composed;
  composed.freeFlag = in.freeFlag;
  Derived d;
  composed.comment =
      Begin(s, price, recommended, in.kind, in.comment, &composed.freeFlag, in.sender, &d);
  const std::wstring& comment = composed.comment;
  const bool free = composed.freeFlag != 0;
  const wchar_t* nation = d.overseas ? L"해외" : L"";
  d.H = free ? FormatW(L"(%ls%ls) ", nation, L"주식") : FormatW(L"(VIP %ls%ls) ", nation, L"주식");
  // The band here always comes from bandRate; no band can be given.
  const double low = (1 - in.bandRate / 100.0) * price;
  const double high = (1 + in.bandRate / 100.0) * price;
  const std::wstring R =
      d.overseas ? Price(d, low) + L"~" + Price(d, high) : FormatW(L"±%.0lf %%", in.bandRate);
  composed.bandLow = low;
  composed.bandHigh = high;
  composed.bandText = R;
  // A given target or stop price wins. Otherwise the values come from the rates, with a positive
  // loss cut rate taken as 0, so the stop then equals the price; ComposeMessages negates such a
  // rate instead.
  const double t1 = in.targetPrice > 0 ? in.targetPrice : (1 + in.takeProfitRate / 100.0) * price;
  const double stop =
      in.stopPrice > 0 ? in.stopPrice : (1 + std::min(0.0, in.lossCutRate) / 100.0) * price;
  Rates(price, t1, stop, &d);
  Finish(d, t1, stop, &composed);
  const double PR = d.profitRate;
  const int weight = in.investRate, days = in.investDays;
  const wchar_t* host = in.sender.host.c_str();
  const int man = in.sender.managerIndex;

  switch (in.kind) {
    case kRecKindBuy: {
      composed.title =
          Cut(FormatW(L"%ls(%ls)/현재가 : %ls/매수구간 : %ls/최저익절 : %.0f%% 이상(%ls)/손절가 : "
                      L"%.0f%% 이하(%ls)/비중:%d%% /기간 : %d일 이내",
                      s.name.c_str(), s.code.c_str(), d.Money(d.P).c_str(), R.c_str(), d.minProfit,
                      d.T1.c_str(), d.lossCut, d.SP.c_str(), weight, days),
              kTitleLimit);
      composed.shortText =
          Cut(FormatW(L"%ls매수:%ls %ls\n*%ls(%ls)\n현재: %ls(%ls)\n최저익: %.0f%%", d.S.c_str(),
                      d.M.c_str(), host, s.name.c_str(), s.code.c_str(), d.P.c_str(), R.c_str(),
                      d.minProfit),
              kShortLimit);
      const LongPrices lp(d, free);
      composed.longText = FormatW(
          L"@@%ls매수 종목 추천\nhttp://%ls/cafe/?man=%d\n\n%ls◈현재가 : %ls\n매수구간 : "
          L"%ls\n※최저익절 : %.0f%% 이상(%ls)\n손절가 : %.0f%% 이하(%ls)\n비중:%d%% /투자기간 : "
          L"%d일\n▶추천사유 : %ls",
          d.H.c_str(), host, man, d.SL.c_str(), d.Money(lp.P).c_str(),
          LongBand(d, in.kind, free, low, high, R).c_str(), d.minProfit, lp.T1.c_str(), d.lossCut,
          lp.SP.c_str(), weight, days, comment.c_str());
      break;
    }
    case kRecKindSell: {
      // The cafe sell uses its own words: ★수익, 손실률 or 보합.
      const wchar_t* PL = CafeSellLabel(PR);
      // %.*f takes its decimals from d, so domestic prices print with no fraction and no grouping.
      composed.title =
          Cut(FormatW(L"%ls(%ls)/◈현재가 : %.*f%ls/♥추천가 : %.*f%ls/ 매도 실시 (특허등록된 "
                      L"오르벨라 매도 권장)",
                      s.name.c_str(), s.code.c_str(), d.decimals, price, d.U.c_str(), d.decimals,
                      recommended, d.U.c_str()),
              kTitleLimit);
      composed.shortText =
          Cut(FormatW(L"매도:%ls %ls\n*%ls(%ls)\n매도: %ls(%ls: %.1f%%)\n추천가: %ls", d.M.c_str(),
                      host, s.name.c_str(), s.code.c_str(), d.P.c_str(), PL, PR, d.RP.c_str()),
              kShortLimit);
      composed.longText = FormatW(
          L"@@%ls종목 매도\nhttp://%ls/cafe/?man=%d\n\n▶종목 : %ls(%ls)\n◈현재가 : %ls (%ls : "
          L"%.1f%%)\n♥추천가 : %ls\n매도 실시(특허등록된 오르벨라 매도 권장)\n▶매도사유 : %ls",
          d.H.c_str(), host, man, s.name.c_str(), s.code.c_str(), d.Money(d.P).c_str(), PL, PR,
          d.Money(d.RP).c_str(), comment.c_str());
      break;
    }
    case kRecKindHold: {
      const wchar_t* PL = ProfitLabel(kRecKindHold, PR);
      composed.title =
          Cut(FormatW(L"%ls(%ls)/현재가 : %ls/홀딩/유효 매수구간 : %ls/최저익절 : %.0f%% "
                      L"이상(%ls)/손절가 : %.0f%% 이하(%ls)/비중:%d%% /기간 : %d일 이내",
                      s.name.c_str(), s.code.c_str(), d.Money(d.P).c_str(), R.c_str(), d.minProfit,
                      d.T1.c_str(), d.lossCut, d.SP.c_str(), weight, days),
              kTitleLimit);
      composed.shortText = HoldShort(d, s, R, comment, weight, days, in.sender);
      composed.longText = FormatW(
          L"@@%ls종목 홀딩\nhttp://%ls/cafe/?man=%d\n\n▶종목 : %ls(%ls)\n◈현재가 : %ls (%ls : "
          L"%.1f%%)\n매수구간 : %ls\n홀딩 실시\n(적은 금액(50만원)으로 시장가 분할 매수/매도 "
          L"권장)\n▶홀딩사유 : %ls",
          d.H.c_str(), host, man, s.name.c_str(), s.code.c_str(), d.Money(d.P).c_str(), PL, PR,
          d.Money(R).c_str(), comment.c_str());
      break;
    }
    case kRecKindReview:
      Review(d, s, comment, in.sender, &composed);
      break;
    // Here briefing is handled inside the switch and answers 1, where ComposeMessages answers 0;
    // its preview stays the short text.
    case kRecKindBriefing:
      Briefing(d, comment, in.sender, &composed);
      *out = composed;
      return 1;
    default:
      return 0;
  }
  Preview(in.kind, &composed);
  *out = composed;
  return 1;
}

bool RecIsCafeManager(const CafeRecord_s* cafe, int32_t userIndex, int role) {
  // Any listed sub-manager counts, whatever the role. The manager or sub-manager index counts only
  // with role 1 and a cafe whose manager index is above 0.
  if (!cafe || userIndex == 0) return false;
  if (CafeIdListHasMember(cafe->subManagerIds, userIndex)) return true;
  return role == 1 && cafe->managerIndex > 0 &&
         (userIndex == cafe->managerIndex || userIndex == cafe->subManagerIndex);
}

RecMemberLevel_s RecMemberLevelOf(bool manager, bool leader, int32_t userIndex, int32_t loginCafe,
                                  int32_t thisCafe) {
  RecMemberLevel_s level;
  constexpr COLORREF kWhite = RGB(255, 255, 255);
  // Managers get white text, on red for the leader and on blue otherwise, and can never join.
  // Everyone else gets black text on cornsilk.
  if (manager) {
    level.text = leader ? L"★대표 관리자" : L"※중간 관리자";
    level.text_colour = kWhite;
    level.back_colour = leader ? RGB(255, 0, 0) : RGB(0, 0, 255);
    level.joinEnabled = false;
    return level;
  }
  level.text_colour = RGB(0, 0, 0);
  level.back_colour = 0xdcf8ff;  // cornsilk
  // Of the non-managers, only a non-zero user whose login cafe differs from this cafe may join; a
  // zero user index shows -- instead.
  if (userIndex == 0) {
    level.text = L"--";
    level.joinEnabled = false;
  } else if (loginCafe != thisCafe) {
    level.text = L"멤버가 아니거나, 승인 전입니다";
    level.joinEnabled = true;
  } else {
    level.text = L"승인됨";
    level.joinEnabled = false;
  }
  return level;
}
