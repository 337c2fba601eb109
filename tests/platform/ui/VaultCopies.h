#pragma once
// Stored copies of the credential vault's table for the vault's tests: one the vault cannot
// decrypt, put in place of the user's table, and the stored text read back.

#include <sqlite3.h>

#include <cstdlib>
#include <string>

#include "platform/support/Encryption.h"
#include "platform/support/LoginStore.h"
#include "platform/ui/PwdConfirmDlg.h"

namespace orv::test {

// A table sealed under another key text than the vault's, dated 2026-12-11; empty when it
// cannot be sealed.
inline std::string UnreadableVaultTable() {
  int error = 0;
  char* sealed = GfxCipherEncrypt2A("P1\tX\t1\thost\n", "another key", 2026, 12, 11, &error);
  const std::string text = sealed ? sealed : "";
  std::free(sealed);
  return text;
}

// The date the tests' stored copies carry: 2026-12-11.
inline SYSTEMTIME VaultCopyStamp() {
  SYSTEMTIME stamp{};
  stamp.wYear = 2026;
  stamp.wMonth = 12;
  stamp.wDay = 11;
  return stamp;
}

// Stores `crypted` as the user's vault table, dated 2026-12-11; true when stored.
inline bool StoreVaultTable(sqlite3* db, int userIdx, const std::string& crypted) {
  const SYSTEMTIME stamp = VaultCopyStamp();
  return GfxSaveCryptedData(db, orv::ui::kVaultRecordName, userIdx, crypted.c_str(), &stamp) == 1;
}

// The user's stored vault table as it is kept (encrypted); empty when there is none.
inline std::string StoredVaultTable(sqlite3* db, int userIdx) {
  char* text = nullptr;
  SYSTEMTIME at{};
  if (GfxLoadCryptedData(db, orv::ui::kVaultRecordName, userIdx, &text, &at) != 1) return {};
  const std::string copy = text ? text : "";
  std::free(text);
  return copy;
}

}  // namespace orv::test
