/*
 * Turns the settings dialog's edited copies into the stored configuration. The merge functions
 * find each bound row's offset inside the edited copy and compare the opened and edited copies at
 * that offset. Only the values that differ are copied into the target. SaveStockCfgToDb rebuilds
 * the chosen buy-condition text, derives and clamps values, and writes a copy of the record
 * through GfxSaveStockOption; it clears the modified flag only on success. The import pair reads
 * up to four lines from a file and writes them into one account slot, marking the record modified.
 */
#include "plugin/settings/StockCfgSave.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <type_traits>

#include "platform/support/StockOptionStore.h"
#include "platform/support/TextConv.h"
#include "shared/StockOption.h"

// Put into the message first, so the early return without a database carries it; it is cleared as
// soon as a database is given.
const wchar_t kCannotSaveText[] = L"Cannot Save to DB";

namespace {

constexpr int kOptionAppIdx = 1;
constexpr int kOptionSiteIdx = 1;
constexpr size_t kChosenTextMax = 1000;
constexpr size_t kImportValueMax = 100;

// Also strips the '\r' that getline leaves on CRLF lines; an all-blank line becomes empty.
std::wstring Trim(const std::wstring& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && std::iswspace(text[begin])) ++begin;
  while (end > begin && std::iswspace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

template <size_t N>
void CopyField(wchar_t (&field)[N], const std::wstring& text, size_t limit = N - 1) {
  // Example: N 16, limit 15, a 20-character text copies 15 and zero-fills the last slot, so the
  // field is always terminated and no old tail survives.
  const size_t n = std::min({text.size(), limit, N - 1});
  std::wmemcpy(field, text.data(), n);
  std::wmemset(field + n, L'\0', N - n);
}

template <int N>
void AppendAccount(std::wstring* out, const broker_slots_s<N>& slots, int slot, double fee) {
  wchar_t fixed[64];
  // %f writes the fee with six decimals; the id and the fee are each followed by '|'.
  std::swprintf(fixed, std::size(fixed), L"%d|%f|", slots.broker_id[slot], fee);
  *out += fixed;
  *out += std::wstring(slots.account[slot]) + L"|" + slots.app_key[slot] + L"|" +
          slots.app_secret[slot] + L"|" + slots.name[slot] + L"|\n";
}

// The fields an account's import writes: login id, access key, secret key, alias.
struct AccountFields {
  wchar_t* login;
  wchar_t* key;
  wchar_t* secret;
  wchar_t* alias;
};

template <int N>
AccountFields SlotFields(broker_slots_s<N>& slots, int slot) {
  return {slots.account[slot], slots.app_key[slot], slots.app_secret[slot], slots.name[slot]};
}

// Domestic and coin indices map to a slot by their distance from the range's first index; US and
// Europe use slot 0. Any other index returns false and leaves `out` untouched.
bool FieldsOf(stock_option_s* o, int account, AccountFields* out) {
  if (account >= kDomestic1 && account < kDomestic1 + kDomesticBrokerSlots)
    *out = SlotFields(o->domestic, account - kDomestic1);
  else if (account == kUsAccount)
    *out = SlotFields(o->overseas, 0);
  else if (account == kEuropeAccount)
    *out = SlotFields(o->europe, 0);
  else if (account >= kCoin1 && account < kCoin1 + kCoinBrokerSlots)
    *out = SlotFields(o->coin, account - kCoin1);
  else
    return false;
  return true;
}

// The bytes a row's bound value takes, where it is bound.
struct BoundField {
  const void* at = nullptr;
  size_t size = 0;
};

BoundField FieldOf(const SettingsRow& row) {
  // The first bound pointer wins, in this order. A text row counts its whole buffer of textLen
  // wide characters, and a row with nothing bound gives a null `at` that callers skip.
  if (row.byte) return {row.byte, sizeof *row.byte};
  if (row.number) return {row.number, sizeof *row.number};
  if (row.flags) return {row.flags, sizeof *row.flags};
  if (row.decimal) return {row.decimal, sizeof *row.decimal};
  if (row.text) return {row.text, row.textLen * sizeof(wchar_t)};
  return {};
}

// The offset of a field inside `owner`, when the field lies in it.
template <typename T>
bool OffsetIn(const T& owner, const void* field, size_t size, size_t* offset) {
  const auto* begin = reinterpret_cast<const unsigned char*>(&owner);
  const auto* at = static_cast<const unsigned char*>(field);
  // Only a field lying wholly inside `owner` passes. That offset is then reused on the other
  // copies of the same type, so a row bound elsewhere must be rejected here.
  if (at < begin || at + size > begin + sizeof owner) return false;
  *offset = static_cast<size_t>(at - begin);
  return true;
}

template <typename T>
const unsigned char* BytesOf(const T& owner, size_t offset) {
  return reinterpret_cast<const unsigned char*>(&owner) + offset;
}

// Copies a member from `edited` into `target` when the dialog changed it.
template <typename M>
void TakeIfChanged(M stock_option_s::*member, const stock_option_s& opened,
                   const stock_option_s& edited, stock_option_s* target) {
  // Compares with the member's own operator==, not its bytes.
  if (!(opened.*member == edited.*member)) target->*member = edited.*member;
}

}  // namespace

void MergeSettingsEdits(const std::vector<SettingsRow>& rows, const stock_option_s& opened,
                        const stock_option_s& edited, stock_option_s* inForce) {
  for (const SettingsRow& row : rows) {
    const BoundField field = FieldOf(row);
    size_t offset = 0;
    if (!field.at || !OffsetIn(edited, field.at, field.size, &offset)) continue;
    // Bytes equal in both copies mean the dialog left the field alone, so the value in `inForce`
    // is kept as it is now.
    if (std::memcmp(BytesOf(opened, offset), BytesOf(edited, offset), field.size) == 0) continue;
    std::memcpy(reinterpret_cast<unsigned char*>(inForce) + offset, BytesOf(edited, offset),
                field.size);
  }
  TakeIfChanged(&stock_option_s::coin_fee_fraction, opened, edited, inForce);
  TakeIfChanged(&stock_option_s::chosen_buy_count, opened, edited, inForce);
  TakeIfChanged(&stock_option_s::chosen_buy_spare, opened, edited, inForce);
  // The dialog stores the condition sets it was given to offer, as it always did.
  inForce->buy_condition_sets = edited.buy_condition_sets;
  inForce->sell_condition_sets = edited.sell_condition_sets;
}

void MergeSettingsValues(const std::vector<SettingsRow>& rows, const StockCfgValues& opened,
                         const StockCfgValues& edited, StockCfgValues* current) {
  for (const SettingsRow& row : rows) {
    size_t offset = 0;
    if (row.ownText) {
      // A std::wstring is compared and assigned by value: comparing its raw bytes would compare
      // its internal representation, not the text.
      if (!OffsetIn(edited, row.ownText, sizeof *row.ownText, &offset)) continue;
      const auto text = [offset](const StockCfgValues& v) -> const std::wstring& {
        return *reinterpret_cast<const std::wstring*>(BytesOf(v, offset));
      };
      if (text(opened) != text(edited))
        *reinterpret_cast<std::wstring*>(reinterpret_cast<unsigned char*>(current) + offset) =
            text(edited);
      // Text rows stop here, so the raw byte copy below never runs over a std::wstring.
      continue;
    }
    const BoundField field = FieldOf(row);
    if (!field.at || !OffsetIn(edited, field.at, field.size, &offset)) continue;
    if (std::memcmp(BytesOf(opened, offset), BytesOf(edited, offset), field.size) == 0) continue;
    std::memcpy(reinterpret_cast<unsigned char*>(current) + offset, BytesOf(edited, offset),
                field.size);
  }
}

std::wstring RebuyRangeError(int32_t start, int32_t end) {
  // Example: start -3 with end -1 gives the error text; start -1 with end -3, or both at 0 or
  // above, give empty.
  if (!((start < 0 || end < 0) && end >= start)) return {};
  wchar_t text[512];
  std::swprintf(text, std::size(text),
                L"자동 재매수 범위를 잘못 설정했습니다.\n-----(최저이익 기준)-----\n재매수 시작 : "
                L"%d%%\n재매수 종료 : %d%%\n-------------------\n재매수 종료는 재매수 시작보다 "
                L"낮아야 합니다",
                start, end);
  return text;
}

void ApplyFeeFractions(stock_option_s* o) {
  // Percent to fraction: a tax of 0.25 becomes 0.0025.
  o->tax_fraction = o->tax_rate / 100.0;
  o->buy_fee_domestic_fraction = o->buy_fee_domestic / 100.0;
  o->sell_fee_domestic_fraction = o->sell_fee_domestic / 100.0;
  o->buy_fee_overseas_fraction = o->buy_fee_overseas / 100.0;
  o->sell_fee_overseas_fraction = o->sell_fee_overseas / 100.0;
}

std::wstring BuildAccountsText(const stock_option_s& o) {
  std::wstring text;
  // The order is fixed: domestic slots, the overseas and European slot 0, the AI line, then the
  // coin slots. Europe's fee is europe_fee2 and the coins' fee is coin_fee_fraction.
  for (int i = 0; i < kDomesticBrokerSlots; ++i)
    AppendAccount(&text, o.domestic, i, o.buy_fee_domestic);
  AppendAccount(&text, o.overseas, 0, o.buy_fee_overseas);
  AppendAccount(&text, o.europe, 0, o.europe_fee2);
  text += std::to_wstring(o.ai_engine) + L"|" + o.ai_key + L"\n";
  for (int i = 0; i < kCoinBrokerSlots; ++i) AppendAccount(&text, o.coin, i, o.coin_fee_fraction);
  return text;
}

int SaveCountdownSeconds(uint32_t nowTick, uint32_t stamp) {
  // Unsigned subtraction keeps the elapsed time right when the tick counter wraps past `stamp`.
  // Example: 5999 ms gives 5 s and so 3; from 6000 ms on the result is 1.
  const uint32_t elapsed = (nowTick - stamp) / 1000;
  return elapsed < 6 ? 8 - static_cast<int>(elapsed) : 1;
}

int SaveStockCfgToDb(sqlite3* db, stock_option_s* o, const StockCfgValues& v,
                     const std::vector<std::wstring>& selectorTexts, const std::wstring& accounts,
                     std::wstring* message, int* length,
                     const std::function<void(stock_option_s*)>& storedForm) {
  *message = kCannotSaveText;
  *length = 0;
  // Without the catalogue nothing can be kept: a failure, never an announced success.
  if (!db) return 0;
  message->clear();

  // Chosen buy conditions. Without condition sets the names stored before are kept.
  const int sets = o->buy_condition_sets > 4 ? 4 : o->buy_condition_sets;
  if (sets > 0) {
    std::wstring chosen;
    int count = 0;
    for (int k = 0; k < sets; ++k) {
      bool repeated = false;
      // Earlier entries may already have been set to -1 by this loop.
      for (int j = 0; j < k; ++j)
        if (o->buy_condition[j] == o->buy_condition[k]) repeated = true;
      std::wstring name;
      if (repeated) {
        // A repeat keeps its place as an empty name. Example: conditions 5, 5, 7 with texts A, B,
        // C give "A;;C;" with count 2.
        o->buy_condition[k] = -1;
      } else {
        ++count;
        if (static_cast<size_t>(k) < selectorTexts.size()) name = selectorTexts[k];
      }
      // A name that would take the text past kChosenTextMax is dropped together with its
      // separator; later, shorter names may still fit.
      if (chosen.size() + name.size() + 1 <= kChosenTextMax) chosen += name + L";";
    }
    CopyField(o->chosen_buy_conditions, count > 0 ? chosen : std::wstring());
  }
  if (o->chosen_buy_conditions[0])
    *message = std::wstring(L"자동 매수:") + o->chosen_buy_conditions + L"\n";
  else
    *message = L"자동 매수:*없음*\n";

  // Both codes are cut to 15 characters even when the field is wider.
  CopyField(o->main_code, v.mainCode, 15);
  CopyField(o->sub_code, v.subCode, 15);

  // The amounts are kept in units of 10,000 won: 3 becomes 30,000.
  o->split_sell_amount_won = o->split_sell_amount * 10000.0;
  o->split_buy_amount_won = o->split_buy_amount * 10000.0;
  o->remainder_amount = v.remainderWon;
  // The value arrives in tenths: 8 gives 0.8, which is raised to the floor of 1.0. A band of 0 is
  // likewise raised to 0.1.
  o->wide_step_factor = v.wideFactor10 / 10.0;
  if (o->wide_step_factor < 1.0) o->wide_step_factor = 1.0;
  o->min_profit_stop_band = v.minProfitBand10 / 10.0;
  if (o->min_profit_stop_band < 0.1) o->min_profit_stop_band = 0.1;

  o->module_flags = JoinModuleFlags(o->module_flags, v);
  // Periods below 1 fall back to 12, 26 and 9.
  if (o->macd_short < 1) o->macd_short = 12;
  if (o->macd_long < 1) o->macd_long = 26;
  if (o->macd_signal < 1) o->macd_signal = 9;

  int stored = 0;
  // storedForm changes only this heap copy, so `o` keeps its in-memory form.
  auto toStore = std::make_unique<stock_option_s>(*o);
  if (storedForm) storedForm(toStore.get());
  const int rc = GfxSaveStockOption(db, kOptionAppIdx, kOptionSiteIdx, toStore.get(),
                                    accounts.c_str(), &stored);
  // On failure `changed` stays set and `length` stays 0.
  if (rc != 0) {
    wchar_t error[256];
    std::swprintf(error, std::size(error),
                  L"--------\nDB 저장 에러 : %d(8=읽기 전용)\n(■DB에러시, 앱 제거후 재설치 "
                  L"필요■)\n",
                  rc);
    *message += error;
    return 0;
  }
  o->changed = 0;
  *length = stored;
  return 1;
}

int ParseLoginIdAndPasswordFile(const std::string& utf8Path, std::wstring values[4]) {
  std::ifstream in(utf8Path, std::ios::binary);
  // An unreadable file returns 0 and leaves `values` untouched.
  if (!in) return 0;
  std::stringstream whole;
  whole << in.rdbuf();
  std::string text = whole.str();
  // A byte-order mark is not part of the first value.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  std::wistringstream lines(Utf8ToWide(text));
  int count = 0;
  std::wstring line;
  // Blank lines are skipped and do not count; reading stops at four values.
  while (count < 4 && std::getline(lines, line)) {
    line = Trim(line);
    if (line.empty()) continue;
    if (line.size() > kImportValueMax) line.resize(kImportValueMax);
    values[count++] = line;
  }
  return count;
}

bool ApplyImportedAccount(stock_option_s* o, int account, const std::wstring values[4],
                          int count) {
  AccountFields f{};
  // An unknown account index fails here with nothing written.
  if (count < 2 || !FieldsOf(o, account, &f)) return false;
  auto copy = [](wchar_t* field, size_t len, const std::wstring& text) {
    const size_t n = std::min(text.size(), len - 1);
    std::wmemcpy(field, text.data(), n);
    std::wmemset(field + n, L'\0', len - n);
  };
  // The alias shares the login's width and the secret shares the key's width, both read from
  // broker_slots_s<1>.
  constexpr size_t kIdLen = std::extent_v<decltype(broker_slots_s<1>::account), 1>;
  constexpr size_t kKeyLen = std::extent_v<decltype(broker_slots_s<1>::app_key), 1>;
  copy(f.login, kIdLen, values[0]);
  copy(f.key, kKeyLen, values[1]);
  // With only two values the stored secret is cleared, not kept.
  copy(f.secret, kKeyLen, count > 2 ? values[2] : std::wstring());
  if (count > 3) copy(f.alias, kIdLen, values[3]);
  o->changed = 1;
  return true;
}
