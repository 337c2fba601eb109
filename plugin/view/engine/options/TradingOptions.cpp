/*
 * Fills a trading configuration with its defaults, settles its commission and dollar rates, and
 * turns a configuration into the toolbar's drop-down lists. SetDefaultStockOptions writes the
 * defaults and ends with ApplyDefaultFees, which keeps any fee rate already above 0 and derives
 * each rate's fraction. ApplyCurrencyRates runs after loading and lets the host's rates override
 * the stored ones. ToolbarOptionLists converts each option to the integer its list is keyed by:
 * rate options through Tenths, the others as they stand.
 */
#include "plugin/view/engine/options/TradingOptions.h"

#include "shared/StockOption.h"

void SetDefaultStockOptions(stock_option_s* o) {
  // A null configuration is ignored, and nothing is written.
  if (!o) return;
  o->split_sell_amount = 50;
  o->split_sell_amount_won = 500000.0;
  o->split_sell_interval = 20;
  o->min_order_gap_ms = 20000;
  o->max_orders_per_step = 0;
  o->step_hold_ms = 300000;
  o->close_out_time = 1530;
  o->per_order_limit = 500000.0;
  o->auto_buy_limit = 50.0;
  o->close_out_mode = 0;
  o->stop_loss_rate = -100;
  o->stop_trading_loss = -1000;
  o->liquidation_time = 0;
  o->min_take_profit = 5.0;
  o->second_take_profit = 7.0;
  o->step_width = 2.0;
  o->stop_floor_offset[0] = -100.0;
  o->stop_floor_offset[1] = -100.0;
  o->step_margin = 0.0;
  o->sell_ratio = 100.0;
  o->env_day_period = 5;
  o->env_day_width = 5.0;
  o->env_minute_period = 5;
  o->env_minute_width = 0.8;
  o->sms_alarm_time = 1500;
  o->wide_step_factor = 3.0;
  // The fee rates are not reset above, so a fee rate already above 0 in `o` survives this reset;
  // only its fraction is recomputed from it.
  ApplyDefaultFees(o);
}

void ApplyDefaultFees(stock_option_s* o) {
  if (!o) return;
  constexpr double kDomesticFee = 0.015;  // percent
  constexpr double kOverseasFee = 0.08;   // percent
  auto settle = [](double* percent, double* fraction, double fallback) {
    // The negated test also replaces NaN, not only 0 and negatives. For example, a rate of 0
    // becomes 0.015 with fraction 0.00015, and a given 0.25 stays with fraction 0.0025.
    if (!(*percent > 0)) *percent = fallback;
    *fraction = *percent / 100.0;
  };
  settle(&o->buy_fee_domestic, &o->buy_fee_domestic_fraction, kDomesticFee);
  settle(&o->sell_fee_domestic, &o->sell_fee_domestic_fraction, kDomesticFee);
  settle(&o->buy_fee_overseas, &o->buy_fee_overseas_fraction, kOverseasFee);
  settle(&o->sell_fee_overseas, &o->sell_fee_overseas_fraction, kOverseasFee);
}

void ApplyCurrencyRates(double* rate, double* rate2, double hostRate, double hostRate2) {
  auto settle = [](double* r, double host) {
    if (!r) return;
    // Example: host 1320.5 replaces the stored rate; host 0 leaves it; a stored 0.5 with host 0
    // ends as 1500.0, and so does a host rate of 0.8.
    if (host > 0) *r = host;
    if (*r <= 1.0) *r = 1500.0;
  };
  settle(rate, hostRate);
  settle(rate2, hostRate2);
}

namespace {

// A rate option in the tenths its list is written in, truncated toward zero.
int64_t Tenths(double value) { return static_cast<int64_t>(value * 10.0); }

// Shared by two lists: each entry's key is the rate in tenths, so a take-profit of 5.0 is looked
// up as 50 and 12.5 as 125.
constexpr char kTakeProfitList[] =
    "10:1% 익절;13:1.3% 익절;15:1.5% 익절;17:1.7% 익절;20:2% 익절;25:2.5% 익절;30:3% 익절;"
    "35:3.5% 익절;40:4% 익절;45:4.5% 익절;50:5% 익절;55:5.5% 익절;60:6% 익절;65:6.5% 익절;"
    "70:7% 익절;80:8% 익절;90:9% 익절;100:10% 익절;125:12.5% 익절;150:15% 익절;175:17.5% 익절;"
    "200:20% 익절;250:25% 익절;300:30% 익절;350:35% 익절;400:40% 익절;450:45% 익절;500:50% 익절;"
    "600:60% 익절;1000:100% 익절;";

}  // namespace

std::vector<ToolbarOptionList_s> ToolbarOptionLists(const stock_option_s& o, int popupFlags,
                                                    int nation) {
  // With the defaults, stop_loss_rate -100 is looked up as Tenths -1000, the first entry of its
  // list; stop_trading_loss -1000 is passed as it stands. The list marked true is filled and then
  // hidden.
  return {
      {695,
       "5:5초 분할매도;10:10초 분할매도;15:15초 분할매도;20:20초 분할매도;25:25초 분할매도;"
       "30:30초 분할매도;40:40초 분할매도;50:50초 분할매도;60:60초 분할매도;120:120초 분할매도;",
       o.split_sell_interval},
      {1316, "0:팝업 중지;1:NOTICE 표출;2:경고 표출;4:에러 표출;7:전체 표출", popupFlags},
      {697,
       "3:3만원씩 분할매도;5:5만원씩 분할매도;10:10만원씩 분할매도;15:15만원씩 분할매도;"
       "20:20만원씩 분할매도;30:30만원씩 분할매도;40:40만원씩 분할매도;50:50만원씩 분할매도;"
       "60:60만원씩 분할매도;70:70만원씩 분할매도;80:80만원씩 분할매도;90:90만원씩 분할매도;"
       "100:100만원씩 분할매도;125:125만원씩 분할매도;150:150만원씩 분할매도;"
       "175:175만원씩 분할매도;200:200만원씩 분할매도;300:300만원씩 분할매도;"
       "500:500만원씩 분할매도;1000:1000만원씩 분할매도",
       o.split_sell_amount},
      {233, "1530:오후 3시30분;1600:오후 4시00분;1630:오후 4시30분;", o.close_out_time},
      {720, "0:장종료전 매도안함;1:장종료 20분전 수익매도;2:장종료 20분전 문자;", o.close_out_mode},
      {719,
       "-1000:*손절안함*;-20:-2% 손절;-25:-2.5% 손절;-30:-3% 손절;-35:-3.5% 손절;-40:-4% 손절;"
       "-45:-4.5% 손절;-50:-5% 손절;-55:-5.5% 손절;-60:-6% 손절;-65:-6.5% 손절;-70:-7% 손절;"
       "-75:-7.5% 손절;-80:-8% 손절;-85:-8.5% 손절;-90:-9% 손절;-95:-9.5% 손절;-100:-10% 손절;"
       "-110:-11% 손절;-120:-12% 손절;-130:-13% 손절;-140:-14% 손절;-150:-15% 손절;"
       "-160:-16% 손절;-170:-17% 손절;-180:-18% 손절;-190:-19% 손절;-200:-20% 손절;"
       "-250:-25% 손절;-300:-30% 손절;-400:-40% 손절;-500:-50% 손절;-600:-60% 손절;"
       "-700:-70% 손절;",
       Tenths(o.stop_loss_rate)},
      {3350,
       "-1000:*중지없음*;-110:-11%이하 중지;-150:-15%이하 중지;-200:-20%이하 중지;"
       "-250:-25%이하 중지;-250:-25%이하 중지;-300:-30%이하 중지;-400:-40%이하 중지;"
       "-500:-50%이하 중지;-600:-60%이하 중지;-700:-70%이하 중지;-800:-80%이하 중지;"
       "-900:-90%이하 중지;",
       o.stop_trading_loss},
      {1298, "0:자동;1:KR;2:US;3:EU;9:COIN", nation},
      {3437,
       "0:계속 매도;10:10% 매도;20:20% 매도;30:30% 매도;40:40% 매도;50:50% 매도;60:60% 매도;"
       "70:70% 매도;80:80% 매도;90:90% 매도;100:100% 매도;",
       Tenths(o.sell_ratio), true},
      {3441,
       "0:계속 매도;1:1회 매도;2:2회 매도;3:3회 매도;4:4회 매도;5:5회 매도;7:7회 매도;"
       "10:10회 매도;15:15회 매도;20:20회 매도;30:30회 매도;40:40회 매도;50:50회 매도;"
       "0:--------;-60:1분(*) 매도;-300:5분(*) 매도;-600:10분(*) 매도;-1200:20분(*) 매도;"
       "-1800:30분(*) 매도;",
       o.max_orders_per_step},
      {896, "0:*SMS 알림없음;1500:pm.3시 문자알림;1600:pm.4시 문자알림", o.sms_alarm_time},
      {3174,
       "0:* 청산매도 시간 설정;930:am.9시30분 청산매도;950:am.9시50분 청산매도;"
       "1000:am.10시 청산매도;1510:pm.3시10분 청산매도;1610:pm.4시10분 청산매도;"
       "1900:pm.7시 청산매도(테스트)",
       o.liquidation_time},
      {3438,
       "100:전량매도;90:90% 매도;80:80% 매도;70:70% 매도;60:60% 매도;50:50% 매도;40:40% 매도;"
       "30:30% 매도;20:20% 매도;10:10% 매도;",
       static_cast<int64_t>(o.sell_ratio)},
      {1230, kTakeProfitList, Tenths(o.min_take_profit)},
      {371, kTakeProfitList, Tenths(o.second_take_profit)},
      {378,
       "10:1% 간격;15:1.5% 간격;20:2% 간격(권장);25:2.5% 간격;30:3% 간격;35:3.5% 간격;"
       "40:4% 간격;45:4.5% 간격;50:5% 간격;60:6% 간격;70:7% 간격;80:8% 간격;90:9% 간격;"
       "100:10% 간격;120:12% 간격;150:15% 간격;170:17% 간격;200:20% 간격;300:30% 간격;"
       "400:40% 간격;500:50% 간격;",
       Tenths(o.step_width)},
      {369,
       "0:마진 없음;-1:-0.1% 여유;-2:-0.2% 여유;-3:-0.3% 여유;-4:-0.4% 여유;-5:-0.5% 여유;"
       "-6:-0.6% 여유;-7:-0.7% 여유;-8:-0.8% 여유;",
       Tenths(o.step_margin)},
      {646,
       "0:안함(자동매수 금지);50:50만원;100:100만원;200:200만원;250:250만원;300:300만원;"
       "400:400만원;500:500만원;600:600만원;700:700만원;800:800만원;1000:1,000만원;",
       static_cast<int64_t>(o.auto_buy_limit)},
  };
}
