/*
 * Lookups and edits on the master list and the own lists. Code lookups go through the master map's
 * Find. Name lookups scan the whole master list and rank exact matches, then prefix or substring
 * matches of the preferred nation, then a fallback with the smallest nation. Own-list adds and
 * removals change the map under the view lock and ask IStockListView for a redraw only after the
 * lock is released. AddOrRemoveMyStock resolves the master record first, so own lists only ever
 * hold pointers to master records.
 */
#include "plugin/view/engine/lists/StockLists.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <iterator>

#include "platform/support/TextConv.h"

namespace {

// Case-insensitive and true only when both strings end together: a = "abc", b = "ABCD" leaves i at
// 3 with b[3] = 'D', so the result is false. `b` must not be null.
bool EqualsIgnoreCase(const std::wstring& a, const wchar_t* b) {
  size_t i = 0;
  for (; i < a.size(); ++i) {
    if (b[i] == L'\0' || std::towlower(a[i]) != std::towlower(b[i])) return false;
  }
  return b[i] == L'\0';
}

// Keeps the candidate with the smallest nation; an equal one does not replace the earlier.
void OfferFallback(Stock_s* stock, Stock_s** fallback) {
  // The first candidate offered is always taken, because the fallback starts null.
  if (!*fallback || stock->nation < (*fallback)->nation) *fallback = stock;
}

// Puts the found stock's text into an out value that was cleared first.
void CopyOut(std::wstring* out, const Stock_s* stock, bool code) {
  if (out && stock) *out = code ? std::wstring(stock->code) : stock->name;
}

}  // namespace

CStockLists::CStockLists(orv::win::CCriticalSection& viewLock, IStockListView* view)
    : m_viewLock(viewLock), m_view(view) {}

CStockLists::~CStockLists() = default;

std::wstring CStockLists::StripMarketPrefix(uint8_t market, const wchar_t* code) {
  if (!code) return std::wstring();
  // Only the first letter is dropped, and only an upper-case one: "A123456" becomes "123456",
  // while "a123456" stays unchanged.
  if (market == kMarketDomestic && (code[0] == L'A' || code[0] == L'B')) return code + 1;
  return code;
}

Stock_s* CStockLists::FindStockByCode(uint8_t market, const wchar_t* code, std::wstring* outName,
                                      bool scan, const wchar_t* altCode) {
  // An empty code returns before outName is cleared, so the caller's old text survives.
  if (!code || !*code) return nullptr;
  if (outName) outName->clear();
  // The exact and alternate lookups ignore `market`; only the case-insensitive scan is limited to
  // it.
  Stock_s* stock = m_master.Find(code);
  if (!stock && altCode && *altCode) stock = m_master.Find(altCode);
  if (!stock && scan) {
    for (const auto& entry : m_master) {
      if (entry.second->market == market && EqualsIgnoreCase(entry.first, code)) {
        stock = entry.second;
        break;
      }
    }
  }
  CopyOut(outName, stock, false);
  return stock;
}

Stock_s* CStockLists::FindMasterStock(uint8_t market, const wchar_t* code) {
  if (!code) return nullptr;
  return m_master.Find(StripMarketPrefix(market, code).c_str());
}

Stock_s* CStockLists::FindMasterStockA(uint8_t market, const char* code) {
  if (!code || !*code) return nullptr;
  // Converts the code from UTF-8 to wide, then follows the same prefix-stripping path; an empty
  // code is rejected here first.
  return FindMasterStock(market, Utf8ToWide(code).c_str());
}

Stock_s* CStockLists::FindStockByName(const wchar_t* name, std::wstring* outCode,
                                      int preferredNation) {
  // Unlike FindStockByCode, the out value is cleared even for a null or empty name.
  if (outCode) outCode->clear();
  if (!name || !*name) return nullptr;
  const size_t nameLength = std::wcslen(name);
  // A preferred nation below 1 lets every nation fit, so the first exact match in map order wins.
  const bool anyNation = preferredNation < 1;
  Stock_s* prefixMatch = nullptr;
  Stock_s* fallback = nullptr;
  for (const auto& entry : m_master) {
    Stock_s* stock = entry.second;
    const bool nationFits = anyNation || preferredNation == stock->nation;
    // An exact match of another nation is only a fallback, so a fitting prefix match beats it. For
    // example, with name "AB" and preferred nation 1, "ab" of nation 2 is a fallback, "ABC" of
    // nation 1 is a prefix match, and "ABC" is returned. The prefix test is case-sensitive.
    if (EqualsIgnoreCase(stock->name, name)) {
      if (nationFits) {
        CopyOut(outCode, stock, true);
        return stock;
      }
      OfferFallback(stock, &fallback);
    } else if (stock->name.compare(0, nameLength, name) == 0) {
      if (nationFits) {
        // A later prefix match overwrites an earlier one, so the last one in map order is kept.
        prefixMatch = stock;
      } else {
        OfferFallback(stock, &fallback);
      }
    }
  }
  Stock_s* result = prefixMatch ? prefixMatch : fallback;
  CopyOut(outCode, result, true);
  return result;
}

Stock_s* CStockLists::SearchStockByName(uint8_t marketFilter, const wchar_t* text,
                                        int8_t preferredNation) {
  if (!text || !*text) return nullptr;
  Stock_s* lastExact = nullptr;
  Stock_s* substringMatch = nullptr;
  Stock_s* fallback = nullptr;
  for (const auto& entry : m_master) {
    Stock_s* stock = entry.second;
    // Records without a name are skipped. A market filter of 0 admits every market.
    if (stock->name.empty() || (marketFilter != 0 && stock->market != marketFilter)) continue;
    // Here the nation must match exactly; there is no "any nation" value.
    const bool nationFits = stock->nation == preferredNation;
    if (EqualsIgnoreCase(stock->name, text)) {
      if (nationFits) return stock;
      // Unlike FindStockByName, an exact match of another nation (the last one in map order) beats
      // any substring match. The substring test is case-sensitive.
      lastExact = stock;
      OfferFallback(stock, &fallback);
    } else if (stock->name.find(text) != std::wstring::npos) {
      if (nationFits) {
        substringMatch = stock;
      } else {
        OfferFallback(stock, &fallback);
      }
    }
  }
  if (lastExact) return lastExact;
  return substringMatch ? substringMatch : fallback;
}

// Markets 9 and 10 share the coin list. Any other market has no own list.
StockViewMap* CStockLists::MyListOf(uint8_t market) {
  switch (market) {
    case kMarketDomestic:
      return &m_myLists[kMyDomestic];
    case kMarketOverseas:
      return &m_myLists[kMyOverseas];
    case kMarketCoin:
    case kMarketCoinBtc:
      return &m_myLists[kMyCoin];
    default:
      return nullptr;
  }
}

Stock_s* CStockLists::FindMyStock(uint8_t market, const wchar_t* code, bool remove, bool refresh) {
  StockViewMap* list = MyListOf(market);
  if (!list || !code) return nullptr;
  // The lock is taken only after the market's list is chosen. The prefix is stripped so "A123456"
  // finds the entry keyed "123456".
  const std::wstring key = StripMarketPrefix(market, code);
  orv::win::CSingleLock lock(&m_viewLock, TRUE);
  auto it = list->find(key);
  if (it == list->end()) return nullptr;
  if (!remove) return it->second;
  // The record stays in the master list. Only its own-list state is reset before the entry is
  // erased.
  it->second->own_state1 = 0;
  it->second->own_state2 = 0;
  list->erase(it);
  lock.Unlock();
  if (refresh && m_view) m_view->RedrawMyStockGrid();
  // Null is returned both after a removal and when the code is absent.
  return nullptr;
}

int CStockLists::AddMyStock(Stock_s* stock, int mode, uint8_t source, bool refresh) {
  if (!stock) return 0;
  // The source byte is written even when nothing is added.
  stock->source = source;
  if (mode != 1) return 0;
  StockViewMap* list = MyListOf(stock->market);
  if (!list) return 0;
  if (FindMyStock(stock->market, stock->code, false, false)) return 2;
  // Example: price 10,000 gives presets 9,000 and 9,500. With a budget of 1,000,000 the quantity
  // quotient is 1,000,000 / 9,500, about 105.3. A price of 0 or below zeroes both presets and
  // leaves the quantity as it was.
  if (stock->cur_price > 0) {
    stock->preset_price1 = stock->cur_price * 0.9;
    stock->preset_price2 = stock->cur_price * 0.95;
    if (stock->preset_qty <= 0)
      stock->preset_qty = m_perStockBudget.load() / (stock->cur_price * 0.95);
  } else {
    stock->preset_price1 = 0;
    stock->preset_price2 = 0;
  }
  {
    orv::win::CSingleLock lock(&m_viewLock, TRUE);
    list->emplace(stock->code, stock);
  }
  if (refresh && m_view) m_view->RedrawMyStockGrid();
  return 1;
}

Stock_s* CStockLists::AddOrRemoveMyStock(uint8_t market, const wchar_t* code, int mode,
                                         uint8_t source, bool refresh) {
  Stock_s* stock = FindMasterStock(market, code);
  if (!stock) return nullptr;
  // Any non-zero mode goes to AddMyStock, which only adds for mode 1. The master record is
  // returned either way.
  if (mode != 0) {
    AddMyStock(stock, mode, source, refresh);
  } else {
    FindMyStock(market, code, true, refresh);
  }
  return stock;
}

void CStockLists::ReadMyListStocks(const std::function<void(const Stock_s&)>& read) {
  // `read` runs under the view lock, over lists in index order. Null entries are skipped.
  orv::win::CSingleLock lock(&m_viewLock, TRUE);
  for (const StockViewMap& list : m_myLists)
    for (const auto& entry : list)
      if (entry.second) read(*entry.second);
}

bool CStockLists::ReadMasterStock(const wchar_t* code,
                                  const std::function<void(const Stock_s&)>& read) {
  if (!code) return false;
  orv::win::CSingleLock lock(&m_viewLock, TRUE);
  // Uses the exact code, without prefix stripping.
  const Stock_s* stock = m_master.Find(code);
  if (!stock) return false;
  read(*stock);
  return true;
}

bool CStockLists::SetMasterStockPrice(const wchar_t* code, double price) {
  if (!code) return false;
  orv::win::CSingleLock lock(&m_viewLock, TRUE);
  Stock_s* stock = m_master.Find(code);
  if (!stock) return false;
  stock->cur_price = price;
  return true;
}

int CStockLists::IsMyStockListChanged(wchar_t separator) const {
  std::wstring text;
  {
    orv::win::CSingleLock lock(&m_viewLock, TRUE);
    // Codes come in map order, each followed by the separator: codes "1" and "2" with ';' give
    // "1;2;". The text is cut to exactly kMaxMyListText characters once it reaches that length.
    for (const auto& entry : m_myLists[kMyDomestic]) {
      text += entry.first;
      text += separator;
      if (text.size() >= kMaxMyListText) {
        text.resize(kMaxMyListText);
        break;
      }
    }
  }
  return text != m_savedMyStockText ? 1 : 0;
}

StockTrade_s* CStockLists::FindHoldingByCode(uint8_t market, int brokerId, int accountNo,
                                             Stock_s* stock, const wchar_t* code, int holdingKind) {
  const std::wstring key = StripMarketPrefix(market, code);
  // The stock and key are only passed on. The filtering is done by GfxGetStockTradeDataByCode2.
  if (!stock) stock = m_master.Find(key.c_str());
  return GfxGetStockTradeDataByCode2(&m_holdings, brokerId, accountNo, stock, key.c_str(),
                                     holdingKind);
}

int CStockLists::SetStockInterest(const wchar_t* code, int value, Stock_s* stock) {
  if (!stock && code) stock = m_master.Find(code);
  if (stock) {
    stock->interest = value;
    if (m_view) m_view->SetRowInterest(stock, value);
  }
  // The grid is marked for a redraw even when no stock was found.
  if (m_view) m_view->MarkStockGridRedraw();
  return 0;
}

Stock_s* CStockLists::AddMasterStock(uint8_t market, const wchar_t* code, const wchar_t* name,
                                     int8_t nation, int32_t kind, uint8_t flagByte,
                                     int32_t intValue, double curPrice, double secondPrice,
                                     int64_t count) {
  if (!code || !*code) return nullptr;
  // The code is truncated to kStockCodeLen characters before the lookup and the copy.
  const std::wstring key(code, std::min(std::wcslen(code), static_cast<size_t>(kStockCodeLen)));
  // An existing record is returned without updating any of its fields from the arguments.
  if (Stock_s* existing = m_master.Find(key.c_str())) return existing;
  Stock_s* stock = GfxNewStock(market);
  stock->market = market;
  stock->nation = nation;
  stock->kind = kind;
  stock->flag_byte = flagByte;
  stock->int_value = intValue;
  stock->cur_price = curPrice;
  stock->second_price = secondPrice;
  stock->count64 = count;
  stock->option_rate = 3.0;
  stock->option_value = m_newStockOptionValue.load();
  stock->interest = 0;
  stock->interest_next = 0;
  stock->status = 1;
  StrSafeCopyW(stock->code, std::size(stock->code), key.c_str());
  stock->name = name ? name : L"";
  // The map key is the record's own code buffer, filled just above.
  m_master.emplace(stock->code, stock);
  return stock;
}

int CStockLists::InsertStockIntoList(StockMap* list, Stock_s* stock) {
  // An owning list is refused. emplace never replaces an entry already there.
  if (!list || !stock || list->OwnsRecords()) return 0;
  orv::win::CSingleLock lock(&m_viewLock, TRUE);
  return list->emplace(stock->code, stock).second ? 1 : 0;
}

int CStockLists::MyStockCount(wchar_t* buffer, size_t bufferLen) {
  orv::win::CSingleLock lock(&m_viewLock, TRUE);
  StockViewMap& list = MyList(kMyDomestic);
  const int count = static_cast<int>(list.size());
  if (buffer && bufferLen > 0 && count > 0) {
    const Stock_s* first = list.begin()->second;
    // Uses the first entry in map order: name "X", code "1", count 3 gives "X(1)외 총 3개". An empty
    // list leaves the buffer untouched.
    const std::wstring text =
        first->name + L"(" + first->code + L")외 총 " + std::to_wstring(count) + L"개";
    StrSafeCopyW(buffer, bufferLen, text.c_str());
  }
  return count;
}

int CStockLists::IsHeldStock(const wchar_t* code) const {
  if (!code) return 0;
  // A linear scan of the holdings' keys, comparing codes exactly and case-sensitively, with no
  // prefix stripping.
  for (const auto& entry : m_holdings) {
    const StockTrade_s* holding = entry.first;
    if (holding->quantity > 0 && std::wcscmp(holding->code, code) == 0) return 1;
  }
  return 0;
}
