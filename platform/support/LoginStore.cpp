/*
 * Keeps saved logins, kind-numbered data and per-user texts in three SQLite tables, sealing secret
 * values through the installation-secret cipher. Each public function first creates its table if
 * it is missing. For the two encrypted tables it also adds a crypt_ver column to older tables,
 * whose NULL reads as 0, plain text. Login columns are sealed under a context naming the column,
 * company, agency and user, and kind data under one naming the kind, so values only open in their
 * own place. Reads open sealed rows, pass plain rows through and then reseal them in place, while
 * the WX_USER_DATA functions store and return text unchanged.
 */
#include "platform/support/LoginStore.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/support/Encryption.h"
#include "platform/support/TextConv.h"

namespace {

// Finalizes the statement when its owner goes out of scope, including on every early return.
struct StmtDeleter {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

// On failure any partly made statement is finalized and a null Stmt is returned, which every
// caller checks.
Stmt Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return nullptr;
  }
  return Stmt(stmt);
}

// Runs SQL that returns no rows; any error is reported only as false.
bool Exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// True when `table` has the column `column`.
bool HasColumn(sqlite3* db, const char* table, const char* column) {
  Stmt stmt = Prepare(db, "SELECT 1 FROM pragma_table_info(?) WHERE name=?");
  if (!stmt) return false;
  sqlite3_bind_text(stmt.get(), 1, table, -1, SQLITE_STATIC);
  sqlite3_bind_text(stmt.get(), 2, column, -1, SQLITE_STATIC);
  return sqlite3_step(stmt.get()) == SQLITE_ROW;
}

// Tables made before their values were encrypted lack the crypt_ver column; their rows hold
// plain text and read as version 0.
bool EnsureCryptVersionColumn(sqlite3* db, const char* table) {
  if (HasColumn(db, table, "crypt_ver")) return true;
  // Existing rows get NULL in the new column, and sqlite3_column_int reads NULL as 0, kPlainRow.
  // The table name is spliced into the SQL, and callers pass only table-name literals.
  const std::string sql = std::string("ALTER TABLE ") + table + " ADD COLUMN crypt_ver INTEGER";
  return Exec(db, sql.c_str());
}

// CREATE TABLE IF NOT EXISTS leaves an older table as it was, so the crypt_ver check still has to
// follow.
bool EnsureLoginTable(sqlite3* db) {
  return Exec(db,
              "CREATE TABLE IF NOT EXISTS WX_LOGIN_SAVED (company_idx INTEGER NOT NULL, "
              "agency_idx INTEGER NOT NULL, user_id TEXT NOT NULL, reg_time INTEGER, "
              "auto_login INTEGER, login_flags INTEGER, market_kind INTEGER, user_idx INTEGER, "
              "key_text TEXT, secret_text TEXT, extra_text1 TEXT, extra_text2 TEXT, "
              "crypt_ver INTEGER, PRIMARY KEY (company_idx, agency_idx, user_id))") &&
         EnsureCryptVersionColumn(db, "WX_LOGIN_SAVED");
}

bool EnsureCryptedTable(sqlite3* db) {
  return Exec(db,
              "CREATE TABLE IF NOT EXISTS WX_CRYPTED_DATA (kind INTEGER PRIMARY KEY, data BLOB, "
              "reg_time INTEGER, crypt_ver INTEGER)") &&
         EnsureCryptVersionColumn(db, "WX_CRYPTED_DATA");
}

// This table has no crypt_ver column: its text is stored exactly as the caller gives it.
bool EnsureUserDataTable(sqlite3* db) {
  return Exec(db,
              "CREATE TABLE IF NOT EXISTS WX_USER_DATA (user_idx INTEGER NOT NULL, code TEXT NOT "
              "NULL, crypted_data TEXT, mod_date TEXT, PRIMARY KEY (user_idx, code))");
}

// Version of the values in a row: 0 plain text (rows written before encryption), 1 sealed.
constexpr int kPlainRow = 0;
constexpr int kSealedRow = 1;

// The four credential columns of a saved login, sealed each under its own key: the key's
// context names the column and the row's owner, so a value moved to another column, row or
// user does not open.
const char* const kLoginTextColumns[] = {"key_text", "secret_text", "extra_text1", "extra_text2"};
// Must equal the number of names in kLoginTextColumns, since the arrays below are sized by it.
constexpr int kLoginTextCount = 4;

// For column secret_text, company 3, agency 7 and user u1, this gives WX_LOGIN_SAVED, secret_text,
// 3, 7 and u1 joined by 0x1f bytes.
std::string LoginContext(const char* column, int companyIdx, int agencyIdx,
                         const std::string& userId) {
  return std::string("WX_LOGIN_SAVED\x1f") + column + '\x1f' + std::to_string(companyIdx) + '\x1f' +
         std::to_string(agencyIdx) + '\x1f' + userId;
}

// One context per kind, so data saved under one kind does not open as another.
std::string CryptedDataContext(int kind) { return "WX_CRYPTED_DATA\x1f" + std::to_string(kind); }

// Seals the four texts of a login; false (nothing sealed) when any of them fails.
int SealLoginTexts(int companyIdx, int agencyIdx, const std::string& userId,
                   const std::string (&plain)[kLoginTextCount],
                   std::string (&sealed)[kLoginTextCount]) {
  // Stops at the first failing column and returns its code; columns before it may already hold
  // sealed text.
  for (int i = 0; i < kLoginTextCount; ++i) {
    const int result = orv::support::SealText(
        LoginContext(kLoginTextColumns[i], companyIdx, agencyIdx, userId), plain[i], &sealed[i]);
    if (result != orv::support::kCryptOk) return result;
  }
  return orv::support::kCryptOk;
}

// Writes the sealed texts of an existing login row.
bool UpdateLoginTexts(sqlite3* db, int companyIdx, int agencyIdx, const std::string& userId,
                      const std::string (&sealed)[kLoginTextCount]) {
  // Rewrites only the credential columns and crypt_ver, leaving times, flags and indexes as they
  // were.
  Stmt stmt = Prepare(db,
                      "UPDATE WX_LOGIN_SAVED SET key_text=?, secret_text=?, extra_text1=?, "
                      "extra_text2=?, crypt_ver=? WHERE company_idx=? AND agency_idx=? AND "
                      "user_id=?");
  if (!stmt) return false;
  sqlite3_stmt* s = stmt.get();
  for (int i = 0; i < kLoginTextCount; ++i) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the bindings do not depend on the strings'
    // lifetimes.
    sqlite3_bind_text(s, i + 1, sealed[i].c_str(), -1, SQLITE_TRANSIENT);
  }
  sqlite3_bind_int(s, 5, kSealedRow);
  sqlite3_bind_int(s, 6, companyIdx);
  sqlite3_bind_int(s, 7, agencyIdx);
  sqlite3_bind_text(s, 8, userId.c_str(), -1, SQLITE_TRANSIENT);
  // True when the statement ran to completion; a key that matches no row still gives SQLITE_DONE.
  return sqlite3_step(s) == SQLITE_DONE;
}

std::string ColumnUtf8(sqlite3_stmt* stmt, int index) {
  // The text is fetched before its byte count, the order SQLite documents for a correct count. The
  // count keeps embedded zero bytes, and NULL becomes an empty string.
  const unsigned char* text = sqlite3_column_text(stmt, index);
  return text ? std::string(reinterpret_cast<const char*>(text),
                            static_cast<size_t>(sqlite3_column_bytes(stmt, index)))
              : std::string();
}

std::string ColumnBlob(sqlite3_stmt* stmt, int index) {
  // A NULL or empty blob gives a null pointer and zero bytes; the empty literal keeps the string
  // constructor away from a null pointer.
  const void* blob = sqlite3_column_blob(stmt, index);
  return std::string(static_cast<const char*>(blob ? blob : ""),
                     static_cast<size_t>(sqlite3_column_bytes(stmt, index)));
}

// A null wide text becomes an empty UTF-8 string.
std::string Utf8(const wchar_t* text) { return WideToUtf8(text ? text : L""); }

}  // namespace

int GfxSaveLoginCredentialToLoal(const app_run_setting_s*, sqlite3* db, time_t now, int companyIdx,
                                 int agencyIdx, int autoLogin, uint32_t loginFlags, int marketKind,
                                 int userIdx, const wchar_t* userId, const wchar_t* keyText,
                                 const wchar_t* secretText, const wchar_t* extraText1,
                                 const wchar_t* extraText2) {
  // A null or empty user id saves nothing. Returns 1 when the row was written and 0 otherwise.
  if (!db || !userId || !*userId || !EnsureLoginTable(db)) return 0;
  const std::string user = Utf8(userId);
  // Null credential texts become empty strings and are sealed like any other value.
  const std::string plain[kLoginTextCount] = {Utf8(keyText), Utf8(secretText), Utf8(extraText1),
                                              Utf8(extraText2)};
  std::string sealed[kLoginTextCount];
  // Never falls back to plain text: without a key nothing is saved.
  if (SealLoginTexts(companyIdx, agencyIdx, user, plain, sealed) != orv::support::kCryptOk) {
    return 0;
  }
  // INSERT OR REPLACE on the primary key (company_idx, agency_idx, user_id) overwrites an earlier
  // save of the same login.
  Stmt stmt = Prepare(db,
                      "INSERT OR REPLACE INTO WX_LOGIN_SAVED (company_idx, agency_idx, user_id, "
                      "reg_time, auto_login, login_flags, market_kind, user_idx, key_text, "
                      "secret_text, extra_text1, extra_text2, crypt_ver) VALUES "
                      "(?,?,?,?,?,?,?,?,?,?,?,?,?)");
  if (!stmt) return 0;
  sqlite3_stmt* s = stmt.get();
  sqlite3_bind_int(s, 1, companyIdx);
  sqlite3_bind_int(s, 2, agencyIdx);
  sqlite3_bind_text(s, 3, user.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int64(s, 4, static_cast<sqlite3_int64>(now));
  sqlite3_bind_int(s, 5, autoLogin);
  // The flags are bound as 64-bit so values above INT32_MAX are stored as positive numbers.
  sqlite3_bind_int64(s, 6, loginFlags);
  sqlite3_bind_int(s, 7, marketKind);
  sqlite3_bind_int(s, 8, userIdx);
  for (int i = 0; i < kLoginTextCount; ++i) {
    sqlite3_bind_text(s, 9 + i, sealed[i].c_str(), -1, SQLITE_TRANSIENT);
  }
  sqlite3_bind_int(s, 13, kSealedRow);
  return sqlite3_step(s) == SQLITE_DONE ? 1 : 0;
}

int GfxLoadSavedLogin(sqlite3* db, int companyIdx, int agencyIdx, const wchar_t* userId,
                      SavedLogin_s* out) {
  // Returns 1 with *out filled, 0 when the table or row is missing, or a negative CryptResult when
  // a sealed value does not open or crypt_ver is unknown. *out is written only when the result is
  // 1.
  if (!db || !out || !EnsureLoginTable(db)) return 0;
  const std::string user = Utf8(userId);
  Stmt stmt = Prepare(db,
                      "SELECT reg_time, auto_login, login_flags, market_kind, user_idx, key_text, "
                      "secret_text, extra_text1, extra_text2, crypt_ver FROM WX_LOGIN_SAVED WHERE "
                      "company_idx=? AND agency_idx=? AND user_id=?");
  if (!stmt) return 0;
  sqlite3_stmt* s = stmt.get();
  sqlite3_bind_int(s, 1, companyIdx);
  sqlite3_bind_int(s, 2, agencyIdx);
  sqlite3_bind_text(s, 3, user.c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(s) != SQLITE_ROW) return 0;
  const int version = sqlite3_column_int(s, 9);  // NULL in rows from before: plain text
  std::string stored[kLoginTextCount];
  for (int i = 0; i < kLoginTextCount; ++i) stored[i] = ColumnUtf8(s, 5 + i);

  std::string plain[kLoginTextCount];
  // Each column opens under its own context; the first failure returns its code and leaves *out
  // untouched.
  if (version == kSealedRow) {
    for (int i = 0; i < kLoginTextCount; ++i) {
      const int result = orv::support::OpenText(
          LoginContext(kLoginTextColumns[i], companyIdx, agencyIdx, user), stored[i], &plain[i]);
      if (result != orv::support::kCryptOk) return result;
    }
  } else if (version == kPlainRow) {
    for (int i = 0; i < kLoginTextCount; ++i) plain[i] = stored[i];
  } else {
    return orv::support::kCryptBadFormat;  // written by a newer program
  }

  SavedLogin_s login;
  login.companyIdx = companyIdx;
  login.agencyIdx = agencyIdx;
  login.userId = userId ? userId : L"";
  login.regTime = sqlite3_column_int64(s, 0);
  login.autoLogin = sqlite3_column_int(s, 1);
  login.loginFlags = static_cast<uint32_t>(sqlite3_column_int64(s, 2));
  login.marketKind = sqlite3_column_int(s, 3);
  login.userIdx = sqlite3_column_int(s, 4);
  login.keyText = Utf8ToWide(plain[0]);
  login.secretText = Utf8ToWide(plain[1]);
  login.extraText1 = Utf8ToWide(plain[2]);
  login.extraText2 = Utf8ToWide(plain[3]);
  // The SELECT is finalized here, after every column has been read and before the row may be
  // updated below.
  stmt.reset();

  // A plain-text row is sealed in place once it has been read; when that fails it stays as it
  // was and is tried again at the next read.
  std::string sealed[kLoginTextCount];
  // The result of the migration is not checked, because the login returned is the same either way.
  if (version == kPlainRow &&
      SealLoginTexts(companyIdx, agencyIdx, user, plain, sealed) == orv::support::kCryptOk) {
    UpdateLoginTexts(db, companyIdx, agencyIdx, user, sealed);
  }
  *out = std::move(login);
  return 1;
}

int GfxLoadLastSavedLogin(sqlite3* db, SavedLogin_s* out) {
  if (!db || !out || !EnsureLoginTable(db)) return 0;
  // The newest reg_time comes first, and among equal times the most recently inserted row (highest
  // rowid) wins.
  Stmt stmt = Prepare(db,
                      "SELECT company_idx, agency_idx, user_id FROM WX_LOGIN_SAVED ORDER BY "
                      "reg_time DESC, rowid DESC LIMIT 1");
  if (!stmt || sqlite3_step(stmt.get()) != SQLITE_ROW) return 0;
  const int companyIdx = sqlite3_column_int(stmt.get(), 0);
  const int agencyIdx = sqlite3_column_int(stmt.get(), 1);
  // The key is copied out before the statement is finalized. The full load then goes through
  // GfxLoadSavedLogin, which opens or migrates the row.
  const std::wstring userId = Utf8ToWide(ColumnUtf8(stmt.get(), 2));
  stmt.reset();
  return GfxLoadSavedLogin(db, companyIdx, agencyIdx, userId.c_str(), out);
}

int GfxSaveCryptedDataToDbWithTimeA(sqlite3* db, int kind, const void* data, size_t length,
                                    time_t now) {
  // Returns 1 when the row was written and 0 otherwise; any existing row for the kind is replaced.
  if (!db || !EnsureCryptedTable(db)) return 0;
  // An empty record (the stored login forgotten) holds nothing secret and needs no key.
  std::string stored;
  int version = kPlainRow;
  // Null data or a zero length stores an empty blob marked plain, version 0.
  if (data && length > 0) {
    if (orv::support::SealText(CryptedDataContext(kind),
                               std::string_view(static_cast<const char*>(data), length),
                               &stored) != orv::support::kCryptOk) {
      return 0;
    }
    version = kSealedRow;
  }
  Stmt stmt =
      Prepare(db,
              "INSERT OR REPLACE INTO WX_CRYPTED_DATA (kind, data, reg_time, crypt_ver) VALUES "
              "(?,?,?,?)");
  if (!stmt) return 0;
  sqlite3_stmt* s = stmt.get();
  sqlite3_bind_int(s, 1, kind);
  // The sealed record text is stored as a blob, and GfxLoadCryptedDataFromDb reads it back with
  // ColumnBlob.
  sqlite3_bind_blob(s, 2, stored.data(), static_cast<int>(stored.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(s, 3, static_cast<sqlite3_int64>(now));
  sqlite3_bind_int(s, 4, version);
  return sqlite3_step(s) == SQLITE_DONE ? 1 : 0;
}

int GfxLoadCryptedDataFromDb(sqlite3* db, int kind, std::string* data, int64_t* regTime) {
  if (!db || !EnsureCryptedTable(db)) return 0;
  Stmt stmt = Prepare(db, "SELECT data, reg_time, crypt_ver FROM WX_CRYPTED_DATA WHERE kind=?");
  if (!stmt) return 0;
  sqlite3_bind_int(stmt.get(), 1, kind);
  // A missing row returns 0 and leaves *data and *regTime unchanged.
  if (sqlite3_step(stmt.get()) != SQLITE_ROW) return 0;
  const std::string stored = ColumnBlob(stmt.get(), 0);
  const int64_t time = sqlite3_column_int64(stmt.get(), 1);
  const int version = sqlite3_column_int(stmt.get(), 2);
  stmt.reset();

  std::string plain;
  // A sealed row that does not open returns its negative CryptResult without touching the outputs.
  if (version == kSealedRow) {
    const int result = orv::support::OpenText(CryptedDataContext(kind), stored, &plain);
    if (result != orv::support::kCryptOk) return result;
  } else if (version == kPlainRow) {
    // The save's result is not checked: if sealing fails, the row stays plain and the next read
    // tries again. Empty data stays plain, version 0.
    plain = stored;
    // A plain record from before is sealed in place, keeping its time.
    if (!plain.empty()) GfxSaveCryptedDataToDbWithTimeA(db, kind, plain.data(), plain.size(), time);
  } else {
    return orv::support::kCryptBadFormat;
  }
  // Null output pointers are allowed; the row is still read and, when plain, migrated.
  if (data) *data = std::move(plain);
  if (regTime) *regTime = time;
  return 1;
}

namespace {

// Zero-padded fields give text such as 09:04:02.050 for 9 h 4 min 2 s 50 ms, the form
// ParseTimeStamp reads back.
std::string FormatTimeStamp(const SYSTEMTIME& time) {
  char text[64];
  std::snprintf(text, sizeof(text), "%04u-%02u-%02u %02u:%02u:%02u.%03u", time.wYear, time.wMonth,
                time.wDay, time.wHour, time.wMinute, time.wSecond, time.wMilliseconds);
  return text;
}

// Needs at least year, month and day, because sscanf stops at the first mismatch. Later fields
// that are missing stay 0, so 0012-03-05 reads as midnight.
SYSTEMTIME ParseTimeStamp(const char* text) {
  SYSTEMTIME time;
  unsigned values[7] = {};
  if (text && std::sscanf(text, "%u-%u-%u %u:%u:%u.%u", &values[0], &values[1], &values[2],
                          &values[3], &values[4], &values[5], &values[6]) >= 3) {
    time.wYear = static_cast<WORD>(values[0]);
    time.wMonth = static_cast<WORD>(values[1]);
    time.wDay = static_cast<WORD>(values[2]);
    time.wHour = static_cast<WORD>(values[3]);
    time.wMinute = static_cast<WORD>(values[4]);
    time.wSecond = static_cast<WORD>(values[5]);
    time.wMilliseconds = static_cast<WORD>(values[6]);
  }
  return time;
}

}  // namespace

// Stores cryptedText as given, with no sealing here, replacing any row for the same user_idx and
// code. Returns 1 when written and 0 otherwise.
int GfxSaveCryptedData(sqlite3* db, const char* name, int userIdx, const char* cryptedText,
                       const SYSTEMTIME* timeStamp) {
  if (!db || !name || !*name || !cryptedText || !timeStamp || !EnsureUserDataTable(db)) return 0;
  Stmt stmt = Prepare(db,
                      "INSERT OR REPLACE INTO WX_USER_DATA (user_idx, code, crypted_data, "
                      "mod_date) VALUES (?,?,?,?)");
  if (!stmt) return 0;
  sqlite3_stmt* s = stmt.get();
  sqlite3_bind_int(s, 1, userIdx);
  sqlite3_bind_text(s, 2, name, -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(s, 3, cryptedText, -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(s, 4, FormatTimeStamp(*timeStamp).c_str(), -1, SQLITE_TRANSIENT);
  return sqlite3_step(s) == SQLITE_DONE ? 1 : 0;
}

int GfxLoadCryptedData(sqlite3* db, const char* name, int userIdx, char** cryptedText,
                       SYSTEMTIME* timeStamp) {
  if (!db || !name || !cryptedText || !EnsureUserDataTable(db)) return 0;
  Stmt stmt =
      Prepare(db, "SELECT crypted_data, mod_date FROM WX_USER_DATA WHERE user_idx=? AND code=?");
  if (!stmt) return 0;
  sqlite3_bind_int(stmt.get(), 1, userIdx);
  sqlite3_bind_text(stmt.get(), 2, name, -1, SQLITE_TRANSIENT);
  if (sqlite3_step(stmt.get()) != SQLITE_ROW) return 0;
  const std::string text = ColumnUtf8(stmt.get(), 0);
  // The caller owns this malloc'd copy and releases it with free(); *cryptedText is set only on
  // success.
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (!copy) return 0;
  std::memcpy(copy, text.c_str(), text.size() + 1);
  *cryptedText = copy;
  // The stamp is parsed while the statement is still alive, because the column text belongs to the
  // statement.
  if (timeStamp) {
    *timeStamp = ParseTimeStamp(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 1)));
  }
  return 1;
}
