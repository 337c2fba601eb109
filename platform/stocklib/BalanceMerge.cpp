#include "platform/stocklib/BalanceMerge.h"

#include <cmath>
#include <cwchar>
#include <vector>

#include "platform/stocklib/StockAgentBase.h"
#include "platform/stocklib/StockCalc.h"
#include "platform/support/TextConv.h"
#include "platform/support/TextScan.h"

namespace {

constexpr double kDefaultSplitBudget = 500000.0;
constexpr double kAvgPriceEpsilon = 0.000001;
// Another market's prices (0.00001234 BTC) are compared relative to their size.
constexpr double kMarketAvgRelative = 1e-9;

bool IsOverseasLetter(uint8_t letter) {
  return letter == 'A' || letter == 'D' || letter == 'H' || letter == 'N';
}

// The figures of a holding that follow from its row and the fee and tax rates.
void FillHoldingFigures(StockTrade_s* h, const BalanceRow_s& r, double feeRate, double taxRate) {
  h->quantity = r.quantity;
  h->quantity2 = r.quantity;
  h->avg_price = r.avgPrice;
  h->market_avg_price = r.marketAvgPrice > 0 ? r.marketAvgPrice : r.avgPrice;
  h->cur_price = r.curPrice;
  h->quote_currency = r.quoteCurrency;
  h->purchase = r.quantity * r.avgPrice;
  h->commission = r.commission > 0 ? r.commission : h->purchase * feeRate / 100.0;
  h->tax = r.tax;
  h->cost_per_share = (h->purchase + h->commission + h->tax) / r.quantity;
  h->valuation = r.curPrice * r.quantity;
  h->profit = (r.curPrice - h->cost_per_share) * r.quantity;
  h->profit_rate = GfxCalculateProfitRate(r.avgPrice, r.curPrice, r.quantity, feeRate, taxRate);
}

// Whether the read changed the holding's average price, as its own market states it: a coin of
// another market valued in won moves in won with the rate on every read, which is no new
// purchase (its ladder and its steps' sales stay).
bool AverageChanged(const StockTrade_s& held, const StockTrade_s& read) {
  const bool wonAverage = read.market_avg_price == read.avg_price;
  const double tolerance =
      wonAverage ? kAvgPriceEpsilon : std::fabs(read.market_avg_price) * kMarketAvgRelative;
  // A holding made elsewhere than by a read keeps its average in avg_price only.
  const double before = held.market_avg_price > 0 ? held.market_avg_price : held.avg_price;
  return std::fabs(before - read.market_avg_price) > tolerance;
}

// Takes out of the holdings map the holdings of the reply's side filed under the agent's key
// that name another account than the reply's (its slot names another number now, or without a
// number it logs in with another account's keys): they are that account's shares, which this read
// says nothing of. A holding whose read knew neither number nor keys is taken for the reply's.
// Each goes to the caller's hand-over, else is freed. Answers how many.
int TakeOutOtherAccounts(const BalanceOwner_s& owner, const BalanceQueryArgs_s& args) {
  const AccountIdentity_s reader{owner.accountNumber, owner.accountKeys};
  if (!reader.Known()) return 0;
  const bool domesticSide = owner.market == kMarketDomestic;
  std::vector<StockTrade_s*> taken;
  for (auto it = args.holdings->begin(); it != args.holdings->end();) {
    StockTrade_s* h = it->first;
    const bool domestic = !h->stock || h->stock->market == kMarketDomestic;
    if (domestic == domesticSide && h->broker_id == owner.brokerId &&
        h->account_no == static_cast<int32_t>(owner.accountKey) && HoldingAccount(*h).Known() &&
        !SameAccount(HoldingAccount(*h), reader)) {
      taken.push_back(h);
      it = args.holdings->erase(it);
    } else {
      ++it;
    }
  }
  for (StockTrade_s* h : taken) {
    if (args.otherAccountsHolding)
      args.otherAccountsHolding(h);
    else
      GfxStockTradeDataFree(h);
  }
  return static_cast<int>(taken.size());
}

// The rows of one holding (code, cash/credit kind and loan date: the kind follows from the loan
// date) as one row: a reply that lists a holding's shares in two rows (bought in two lots, held
// in two places) holds them all. Quantities, fees and taxes add up, the average prices are
// weighted by quantity; the first row's place in the reply is kept.
std::vector<BalanceRow_s> RowsByHolding(const std::vector<BalanceRow_s>& rows) {
  std::vector<BalanceRow_s> merged;
  merged.reserve(rows.size());
  for (const BalanceRow_s& row : rows) {
    if (row.code.empty() || row.quantity <= 0) continue;
    const int32_t loanDate = row.loanDate > 0 ? row.loanDate : 0;
    BalanceRow_s* same = nullptr;
    for (BalanceRow_s& kept : merged)
      if (kept.code == row.code && (kept.loanDate > 0 ? kept.loanDate : 0) == loanDate)
        same = &kept;
    if (!same) {
      merged.push_back(row);
      continue;
    }
    const double total = same->quantity + row.quantity;
    const auto weighted = [&](double a, double b) {
      return (a * same->quantity + b * row.quantity) / total;
    };
    if (same->marketAvgPrice > 0 || row.marketAvgPrice > 0)
      same->marketAvgPrice =
          weighted(same->marketAvgPrice > 0 ? same->marketAvgPrice : same->avgPrice,
                   row.marketAvgPrice > 0 ? row.marketAvgPrice : row.avgPrice);
    same->avgPrice = weighted(same->avgPrice, row.avgPrice);
    if (row.curPrice > 0) same->curPrice = row.curPrice;
    if (same->name.empty()) same->name = row.name;
    // A row without its fee leaves it to the fee rate: so does the holding then.
    same->commission =
        same->commission > 0 && row.commission > 0 ? same->commission + row.commission : 0;
    same->tax += row.tax;
    same->quantity = total;
  }
  return merged;
}

}  // namespace

BalanceMergeResult_s MergeBalanceReply(const BalanceReply_s& reply, const BalanceOwner_s& owner,
                                       const BalanceQueryArgs_s& args) {
  BalanceMergeResult_s result;
  if (!args.totals || !args.holdings || !args.stocks) return result;
  group_info_s* account = args.totals;
  for (const auto& [field, value] : reply.accountFigures) account->*field = value;
  result.otherAccounts = TakeOutOtherAccounts(owner, args);

  const uint8_t slot = owner.priceSlot < kPriceSlotCount ? owner.priceSlot : 0;
  const double budget = args.splitBudget > 0 ? args.splitBudget : kDefaultSplitBudget;
  double recordEvaluation = 0;
  for (const BalanceRow_s& replyRow : RowsByHolding(reply.rows)) {
    if (replyRow.code.empty() || replyRow.quantity <= 0) continue;
    bool added = false;
    Stock_s* stock =
        GfxAddStockToMap(args.stocks, replyRow.code.c_str(), owner.market, slot, 0, &added);
    if (!stock) continue;
    BalanceRow_s r = replyRow;
    if (reply.pricesFromRecords) {
      r.curPrice = added ? 0 : stock->cur_price;
      recordEvaluation += r.curPrice * r.quantity;
    } else if (!(r.curPrice > 0) && stock->cur_price > 0) {
      // A row without a price says nothing of the price: the stock keeps the one it has.
      r.curPrice = stock->cur_price;
    }
    if (added) {
      if (!r.name.empty()) stock->name = r.name;
      // A coin the market list has not named carries its coin market's letter.
      if (owner.market == kMarketCoin) stock->market_letter = GfxCoinMarketLetter(stock->code);
      if (args.callback) {
        args.callback(args.callbackContext, stock->list_index, 1, 0x100, stock->code,
                      r.name.empty() ? nullptr : stock->name.c_str(), '1', r.curPrice, 0, 0,
                      static_cast<double>(args.runningIndex + result.parsed), 0, 0, 0, nullptr);
      }
    }
    if (stock->slot_prices.size() > slot) stock->slot_prices[slot] = r.curPrice;
    stock->cur_price = r.curPrice;

    const double feeRate =
        stock->market == kMarketDomestic ? args.feeRateDomestic : args.feeRateOther;
    // The reply's row as a holding: the key the holdings map is searched with, and the new
    // holding when the map has none.
    StockTrade_s row;
    row.stock = stock;
    row.account = account;
    row.broker_id = owner.brokerId;
    row.account_no = static_cast<int32_t>(owner.accountKey);
    row.account_number = owner.accountNumber;
    row.account_keys = owner.accountKeys;
    row.price_slot = slot;
    row.loan_date = r.loanDate > 0 ? r.loanDate : 0;
    row.holding_kind = row.loan_date > 0 ? 2 : 1;
    row.credit = row.loan_date > 0 ? 1 : 0;
    std::swprintf(row.loan_date_text, sizeof row.loan_date_text / sizeof(wchar_t), L"%08d",
                  row.loan_date);
    StrSafeCopyW(row.code, kStockCodeLen + 1, stock->code);
    FillHoldingFigures(&row, r, feeRate, args.taxRate);

    StockTrade_s* holding = nullptr;
    bool isNew = false;
    bool changed = false;
    auto found = args.holdings->find(&row);
    if (found != args.holdings->end()) {
      holding = found->first;
      changed = AverageChanged(*holding, row);
      if (changed) holding->changed_mark = 1;
      holding->quantity_trend = row.quantity > holding->quantity   ? 1
                                : row.quantity < holding->quantity ? 2
                                                                   : 0;
      holding->stock = stock;
      // The record may be a new one at a freed one's address: the rule check reads its market
      // again.
      holding->rules_stock = nullptr;
      holding->account = account;
      // A holding read before its agent knew the account's number (or keys) takes them now.
      if (!owner.accountNumber.empty()) holding->account_number = owner.accountNumber;
      if (!owner.accountKeys.empty()) holding->account_keys = owner.accountKeys;
      FillHoldingFigures(holding, r, feeRate, args.taxRate);
    } else {
      holding = new StockTrade_s(row);
      isNew = true;
      // A holding read from the balance is watched, never traded, until the user starts it;
      // only a stock newly entering the balance after the first pass may start traded, when
      // the user asked for it.
      holding->auto_trade = owner.afterFirstPass && args.newHoldingAutoTrade ? 1 : 0;
      if (holding->auto_trade) stock->listing.auto_trade = 1;
      holding->is_new = 1;
      holding->running_index = args.runningIndex + result.parsed;
      args.holdings->emplace(holding, holding->running_index);
      stock->holding = holding;
    }
    holding->caller_value = args.callerValue;
    holding->balance_pass = owner.pass;
    holding->balance_reader = owner.accountKey;

    if (owner.afterFirstPass) {
      holding->order_byte = isNew ? (args.options ? args.options->rule_byte : 0) : args.ruleByte;
    }
    if (isNew || changed) {
      const double* steps = args.options ? args.options->steps : nullptr;
      const StockTrade_s defaults;
      for (int i = 0; i < 5; ++i) holding->steps[i] = steps ? steps[i] : defaults.steps[i];
      if (args.sizeSplit)
        args.sizeSplit(holding);
      else
        holding->sell_split_qty = GfxStockCalcSellSplitQty(
            &holding->split_state, r.curPrice, budget, holding->quantity, 5000.0, 1.0,
            IsOverseasLetter(stock->market_letter) ? 1 : 0, args.splitRate);
    }
    if (args.outCodes) StrAppendCodeW(args.outCodes, stock->code, args.separator);
    ++result.parsed;
  }

  // A holding whose shares are all held by sales resting at the broker is still the account's:
  // it stays, with what the user set on it, and nothing to sell until the shares come back.
  for (const BalanceRow_s& r : reply.rows) {
    if (r.code.empty() || r.quantity > 0 || !(r.heldQuantity > 0)) continue;
    StockTrade_s key;
    key.broker_id = owner.brokerId;
    key.account_no = static_cast<int32_t>(owner.accountKey);
    key.loan_date = r.loanDate > 0 ? r.loanDate : 0;
    key.holding_kind = key.loan_date > 0 ? 2 : 1;
    StrSafeCopyW(key.code, kStockCodeLen + 1, r.code.c_str());
    auto found = args.holdings->find(&key);
    if (found == args.holdings->end() || found->first->balance_pass == owner.pass) continue;
    StockTrade_s* holding = found->first;
    holding->quantity_trend = holding->quantity > 0 ? 2 : 0;
    holding->quantity = 0;
    holding->quantity2 = 0;
    holding->balance_pass = owner.pass;
    holding->balance_reader = owner.accountKey;
  }

  // Only the queried side (domestic or overseas) is dropped: the other side's holdings come
  // from the other balance query.
  if (reply.complete) {
    result.removed =
        GfxFilterSoldoutStocks(args.holdings, owner.brokerId, static_cast<int>(owner.accountKey),
                               owner.pass, owner.market == kMarketDomestic ? 1 : 0);
  }
  account->holding_count += result.parsed;
  account->total_buy = reply.purchase;
  const double evaluation = reply.pricesFromRecords ? recordEvaluation : reply.evaluation;
  account->total_valuation = evaluation;
  account->total_profit = evaluation - reply.purchase;
  return result;
}
