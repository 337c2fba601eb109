/*
 * Turns text into authenticated AES-256-GCM records and back, with keys from one of two sources.
 * SecretFolder picks where the per-installation secret lives, LoadInstallSecret reads it or
 * creates it atomically, and DeriveKey turns it with HKDF into a key for one context; SealText and
 * OpenText chain these steps with EncryptRecord and DecryptRecord. The Gfx cipher entry points
 * wrap SealText and OpenText behind a C interface that returns malloc'd text. The password
 * functions use a PBKDF2 key under a random salt in place of the installation secret. The company
 * key is the only shared state and is guarded by g_folderMutex, and secrets and keys are wiped
 * once used.
 */
#include "platform/support/Encryption.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/support/Encoding.h"
#include "platform/win/KnownFolders.h"
#include "platform/win/Registry.h"

namespace orv::support {
namespace {

// Stored as the record's first byte and fed to GCM as additional authenticated data. DecryptRecord
// refuses any other value with kCryptBadFormat.
constexpr unsigned char kRecordVersion = 1;
// A fresh random nonce is drawn for each record. Together with the version byte and the 16-byte
// tag, a record holds 29 bytes more than its plaintext.
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
// Joined to SecretFolder() by both CryptKeyFilePath and LoadInstallSecret, so both name the same
// file.
constexpr char kSecretFileName[] = "crypt.key";
// A fixed HKDF salt shared by every derived key; changing it changes every key, and existing
// records would no longer open.
constexpr char kKeySalt[] = "record-key-v1";

// Guards g_companyKey between SetCryptKeyCompany and SecretFolder; an empty g_companyKey means no
// company key is set.
std::mutex g_folderMutex;
std::string g_companyKey;

struct CipherCtxDeleter {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
struct PkeyCtxDeleter {
  void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};

// Views string bytes as unsigned char for the OpenSSL calls; the non-const overload writes into
// the string's own buffer, which must already have its final size.
const unsigned char* Bytes(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}
unsigned char* Bytes(std::string& text) { return reinterpret_cast<unsigned char*>(&text[0]); }

// Starts AES-256-GCM in `ctx` (encrypt 1, decrypt 0) with the record's nonce; the version byte
// is authenticated with the data.
bool StartGcm(EVP_CIPHER_CTX* ctx, int encrypt, std::string_view key, const unsigned char* nonce,
              const unsigned char* version) {
  int len = 0;
  // The order matters: the first init selects the cipher, the IV length is set before the second
  // init supplies key and nonce, and the version byte goes in as additional data (null output)
  // before any body bytes.
  return ctx &&
         EVP_CipherInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr, encrypt) == 1 &&
         EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) ==
             1 &&
         EVP_CipherInit_ex(ctx, nullptr, nullptr, Bytes(key), nonce, encrypt) == 1 &&
         EVP_CipherUpdate(ctx, nullptr, &len, version, 1) == 1;
}

// Keeps the company key to a single path component, so the secret folder stays directly inside the
// config folder.
bool ValidFolderName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// With a company key this is <config folder>/<company key>; otherwise it is the registry path
// minus its last component, so a/b/c gives a/b. A path without '/' gives an empty string, which
// callers treat as no folder.
std::string SecretFolder() {
  std::lock_guard<std::mutex> lock(g_folderMutex);
  if (!g_companyKey.empty()) return win::GetConfigFolder() + "/" + g_companyKey;
  const std::string registryPath = win::AppRegistry().Path();
  const size_t slash = registryPath.rfind('/');
  return slash == std::string::npos ? std::string() : registryPath.substr(0, slash);
}

// Differs from every CryptResult code (1 or negative), so ReadSecretFile can report a missing file
// distinctly from a failure.
constexpr int kSecretAbsent = 0;

// OPENSSL_cleanse overwrites the bytes in a way the compiler does not drop as a dead store; the
// string keeps its size.
void Wipe(std::string& text) {
  if (!text.empty()) OPENSSL_cleanse(&text[0], text.size());
}

// Reads the whole secret file: kCryptOk, kSecretAbsent when there is no file, or kCryptNoSecret
// when it cannot be read or has the wrong size.
int ReadSecretFile(const std::string& path, std::string* secret) {
  // O_NOFOLLOW refuses a symbolic link at the secret's path. Any open error other than ENOENT
  // counts as unreadable, not absent.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return errno == ENOENT ? kSecretAbsent : kCryptNoSecret;
  // One byte more than expected is read so that an oversized file is caught: a 40-byte file stops
  // at 33 bytes and fails the size check, and a 20-byte file ends at 20 and fails too.
  std::string data(kCryptSecretSize + 1, '\0');
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::read(fd, &data[done], data.size() - done);
    // EINTR retries the read; end of file or any other error ends the loop, and the size check
    // below decides the result.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  if (done != kCryptSecretSize) return kCryptNoSecret;
  data.resize(done);
  *secret = std::move(data);
  return kCryptOk;
}

// Writes a new random secret to a temporary file and links it into place; when another process
// won the race, its secret is used.
int CreateSecretFile(const std::string& folder, const std::string& path, std::string* secret) {
  // The secret is drawn before any file is made, so a random-source failure leaves the folder
  // untouched.
  std::string fresh(kCryptSecretSize, '\0');
  if (RAND_bytes(Bytes(fresh), static_cast<int>(fresh.size())) != 1) return kCryptLibraryError;
  std::string temp = path + ".XXXXXX";
  // mkstemp fills in the X's and creates the file exclusively; the fchmod below sets owner
  // read/write explicitly.
  const int fd = ::mkstemp(&temp[0]);  // mode 0600
  if (fd < 0) return kCryptNoSecret;
  bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
  size_t done = 0;
  while (ok && done < fresh.size()) {
    const ssize_t n = ::write(fd, fresh.data() + done, fresh.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else
      done += static_cast<size_t>(n);
  }
  // The data is synced before linking so the final name never points at data not yet on disk; an
  // error from close also counts as a failed write.
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  // Unlike rename, link fails with EEXIST rather than replacing a file another process linked
  // first, so racing processes end with one shared secret.
  const bool linked = ok && ::link(temp.c_str(), path.c_str()) == 0;
  // errno is saved before unlink can change it. It is only read when ok is true, and in that case
  // it comes from link.
  const int linkError = errno;
  ::unlink(temp.c_str());
  if (!linked) {
    // This process lost the race, so the winner's file is read. Any failure there, including an
    // absent file, becomes kCryptNoSecret.
    if (ok && linkError == EEXIST)
      return ReadSecretFile(path, secret) == kCryptOk ? kCryptOk : kCryptNoSecret;
    return kCryptNoSecret;
  }
  // Syncing the folder makes the new directory entry durable. If the folder cannot be opened this
  // is ignored, because the file is already in place.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  *secret = std::move(fresh);
  return kCryptOk;
}

}  // namespace

// An empty company key is accepted and clears the setting, so SecretFolder falls back to the
// registry path.
bool SetCryptKeyCompany(const std::string& companyKey) {
  if (!companyKey.empty() && !ValidFolderName(companyKey)) return false;
  std::lock_guard<std::mutex> lock(g_folderMutex);
  g_companyKey = companyKey;
  return true;
}

std::string CryptKeyFilePath() {
  const std::string folder = SecretFolder();
  return folder.empty() ? std::string() : folder + "/" + kSecretFileName;
}

// A missing file is the only case that creates a new secret; an unreadable or wrongly sized file
// returns kCryptNoSecret as it is.
int LoadInstallSecret(std::string* secret) {
  if (!secret) return kCryptBadArgument;
  const std::string folder = SecretFolder();
  if (folder.empty()) return kCryptNoSecret;
  const std::string path = folder + "/" + kSecretFileName;
  const int read = ReadSecretFile(path, secret);
  if (read != kSecretAbsent) return read;
  if (!win::CreateFolders(folder)) return kCryptNoSecret;
  return CreateSecretFile(folder, path, secret);
}

int DeriveKey(std::string_view secret, std::string_view context, std::string* key) {
  if (!key || secret.empty()) return kCryptBadArgument;
  // The context is digested so that any length fits HKDF's info limit.
  unsigned char info[EVP_MAX_MD_SIZE];
  unsigned int infoLen = 0;
  // SHA-256 yields 32 bytes of info whatever the context's length.
  if (!EVP_Digest(context.data(), context.size(), info, &infoLen, EVP_sha256(), nullptr)) {
    return kCryptLibraryError;
  }
  std::unique_ptr<EVP_PKEY_CTX, PkeyCtxDeleter> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr));
  std::string out(kCryptKeySize, '\0');
  size_t outLen = out.size();
  // HKDF-SHA256 runs with the fixed salt, the secret as input key and the digest as info. Any
  // failing step, or an output that is not 32 bytes, gives kCryptLibraryError and leaves *key
  // unchanged.
  if (!ctx || EVP_PKEY_derive_init(ctx.get()) <= 0 ||
      EVP_PKEY_CTX_set_hkdf_md(ctx.get(), EVP_sha256()) <= 0 ||
      EVP_PKEY_CTX_set1_hkdf_salt(ctx.get(), reinterpret_cast<const unsigned char*>(kKeySalt),
                                  static_cast<int>(sizeof(kKeySalt) - 1)) <= 0 ||
      EVP_PKEY_CTX_set1_hkdf_key(ctx.get(), Bytes(secret), static_cast<int>(secret.size())) <= 0 ||
      EVP_PKEY_CTX_add1_hkdf_info(ctx.get(), info, static_cast<int>(infoLen)) <= 0 ||
      EVP_PKEY_derive(ctx.get(), Bytes(out), &outLen) <= 0 || outLen != kCryptKeySize) {
    return kCryptLibraryError;
  }
  *key = std::move(out);
  return kCryptOk;
}

int EncryptRecord(std::string_view key, std::string_view plain, std::string* record) {
  if (!record || key.size() != kCryptKeySize) return kCryptBadArgument;
  // The layout is version | nonce | body | tag, so a 5-byte plaintext gives 1 + 12 + 5 + 16 = 34
  // raw bytes before base64.
  std::string raw(1 + kNonceSize + plain.size() + kTagSize, '\0');
  raw[0] = static_cast<char>(kRecordVersion);
  unsigned char* nonce = Bytes(raw) + 1;
  unsigned char* body = nonce + kNonceSize;
  if (RAND_bytes(nonce, static_cast<int>(kNonceSize)) != 1) return kCryptLibraryError;
  std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter> ctx(EVP_CIPHER_CTX_new());
  int len = 0;
  int finalLen = 0;
  // GCM is a stream mode, so the body is exactly plain.size() bytes and the tag is written right
  // after it.
  if (!StartGcm(ctx.get(), 1, key, nonce, Bytes(raw)) ||
      EVP_EncryptUpdate(ctx.get(), body, &len, Bytes(plain), static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), body + len, &finalLen) != 1 ||
      static_cast<size_t>(len + finalLen) != plain.size() ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize),
                          body + plain.size()) != 1) {
    return kCryptLibraryError;
  }
  *record = base64_encode(raw);
  return kCryptOk;
}

int DecryptRecord(std::string_view key, std::string_view record, std::string* plain) {
  if (!plain || key.size() != kCryptKeySize) return kCryptBadArgument;
  std::string raw;
  // Fewer than 29 raw bytes cannot hold version, nonce and tag; exactly 29 bytes is a record of an
  // empty plaintext.
  if (!base64_decode(record, &raw) || raw.size() < 1 + kNonceSize + kTagSize ||
      static_cast<unsigned char>(raw[0]) != kRecordVersion) {
    return kCryptBadFormat;
  }
  // For a 34-byte raw record, bodySize is 34 - 1 - 12 - 16 = 5.
  const size_t bodySize = raw.size() - 1 - kNonceSize - kTagSize;
  unsigned char* nonce = Bytes(raw) + 1;
  unsigned char* body = nonce + kNonceSize;
  unsigned char* tag = body + bodySize;
  std::string out(bodySize, '\0');
  std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter> ctx(EVP_CIPHER_CTX_new());
  int len = 0;
  int finalLen = 0;
  // The expected tag must be set before EVP_DecryptFinal_ex, because that call is where GCM
  // compares it.
  if (!StartGcm(ctx.get(), 0, key, nonce, Bytes(raw)) ||
      EVP_DecryptUpdate(ctx.get(), bodySize ? Bytes(out) : nullptr, &len, body,
                        static_cast<int>(bodySize)) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag) != 1) {
    return kCryptLibraryError;
  }
  // A failed tag check means another key, another context or altered data. The unverified
  // plaintext is wiped and *plain stays untouched.
  if (EVP_DecryptFinal_ex(ctx.get(), bodySize ? Bytes(out) + len : nullptr, &finalLen) != 1) {
    Wipe(out);
    return kCryptAuthFailed;
  }
  *plain = std::move(out);
  return kCryptOk;
}

namespace {

// Loads the installation secret and derives this context's key from it; the secret is wiped
// whatever DeriveKey returned.
int ContextKey(std::string_view context, std::string* key) {
  std::string secret;
  const int loaded = LoadInstallSecret(&secret);
  if (loaded != kCryptOk) return loaded;
  const int derived = DeriveKey(secret, context, key);
  Wipe(secret);
  return derived;
}

}  // namespace

int SealText(std::string_view context, std::string_view plain, std::string* record) {
  if (!record) return kCryptBadArgument;
  std::string key;
  const int made = ContextKey(context, &key);
  if (made != kCryptOk) return made;
  const int result = EncryptRecord(key, plain, record);
  // The derived key is wiped whatever EncryptRecord returned.
  Wipe(key);
  return result;
}

int OpenText(std::string_view context, std::string_view record, std::string* plain) {
  if (!plain) return kCryptBadArgument;
  std::string key;
  const int made = ContextKey(context, &key);
  if (made != kCryptOk) return made;
  // A context other than the sealing one derives a different key, which surfaces here as
  // kCryptAuthFailed.
  const int result = DecryptRecord(key, record, plain);
  Wipe(key);
  return result;
}

}  // namespace orv::support

namespace {

// Joins the fixed prefix, the key text (null read as empty) and the zero-padded date with 0x1f
// bytes; month 3, day 5 become -03-05. A record then opens only with the same key text and date.
std::string CipherContext(const char* keyText, int year, int month, int day) {
  char date[32];
  std::snprintf(date, sizeof(date), "%04d-%02d-%02d", year, month, day);
  return std::string("cipher2\x1f") + (keyText ? keyText : "") + '\x1f' + date;
}

// Copies the terminating zero as well, and uses malloc so callers release the copy with free().
// Returns null when allocation fails.
char* HeapCopy(const std::string& text) {
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

// Copies the text only on success, and an allocation failure turns success into
// kCryptLibraryError. When error is given, *error receives every outcome.
char* CipherResult(int result, const std::string& text, int* error) {
  char* copy = result == orv::support::kCryptOk ? HeapCopy(text) : nullptr;
  if (result == orv::support::kCryptOk && !copy) result = orv::support::kCryptLibraryError;
  if (error) *error = result;
  return copy;
}

}  // namespace

char* GfxCipherEncrypt2A(const char* plainText, const char* keyText, int year, int month, int day,
                         int* error) {
  std::string record;
  const int result = plainText ? orv::support::SealText(CipherContext(keyText, year, month, day),
                                                        plainText, &record)
                               : orv::support::kCryptBadArgument;
  return CipherResult(result, record, error);
}

char* GfxCipherDecrypt2A(const char* cryptedText, const char* keyText, int year, int month, int day,
                         int* error) {
  std::string plain;
  const int result = cryptedText ? orv::support::OpenText(CipherContext(keyText, year, month, day),
                                                          cryptedText, &plain)
                                 : orv::support::kCryptBadArgument;
  char* copy = CipherResult(result, plain, error);
  // Once the plaintext is copied into the heap text, the local copy is wiped; the caller owns the
  // returned copy.
  if (!plain.empty()) OPENSSL_cleanse(&plain[0], plain.size());
  return copy;
}

namespace orv::support {

namespace {

constexpr std::string_view kPasswordPrefix = "pw1$";
constexpr size_t kSaltSize = 16;

// PBKDF2-HMAC-SHA256 over kPasswordRounds rounds gives a 32-byte key, the size EncryptRecord
// requires.
int PasswordKey(std::string_view password, std::string_view salt, std::string* key) {
  std::string out(kCryptKeySize, '\0');
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), Bytes(salt),
                        static_cast<int>(salt.size()), kPasswordRounds, EVP_sha256(),
                        static_cast<int>(out.size()), Bytes(out)) != 1)
    return kCryptLibraryError;
  *key = std::move(out);
  return kCryptOk;
}

}  // namespace

bool IsPasswordSealed(std::string_view text) {
  // substr clamps to the text's length, so a shorter text such as pw1 compares unequal.
  return text.substr(0, kPasswordPrefix.size()) == kPasswordPrefix;
}

int SealWithPassword(std::string_view password, std::string_view plain, std::string* sealed) {
  if (!sealed || password.empty()) return kCryptBadArgument;
  // A fresh 16-byte salt for each seal, so the same password and text give a different key and
  // record every time.
  std::string salt(kSaltSize, '\0');
  if (RAND_bytes(Bytes(salt), static_cast<int>(salt.size())) != 1) return kCryptLibraryError;
  std::string key;
  int result = PasswordKey(password, salt, &key);
  std::string record;
  if (result == kCryptOk) result = EncryptRecord(key, plain, &record);
  Wipe(key);
  // On success the result is pw1$, the base64 salt, a $ and the record; any failure leaves *sealed
  // unchanged.
  if (result != kCryptOk) return result;
  *sealed = std::string(kPasswordPrefix) + base64_encode(salt) + "$" + record;
  return kCryptOk;
}

int OpenWithPassword(std::string_view password, std::string_view sealed, std::string* plain) {
  if (!plain || password.empty()) return kCryptBadArgument;
  if (!IsPasswordSealed(sealed)) return kCryptBadFormat;
  const std::string_view rest = sealed.substr(kPasswordPrefix.size());
  // The first '$' after the prefix ends the salt. A missing mark, bad base64 or a salt that is not
  // 16 bytes gives kCryptBadFormat before any key work.
  const size_t mark = rest.find('$');
  std::string salt;
  if (mark == std::string_view::npos || !base64_decode(rest.substr(0, mark), &salt) ||
      salt.size() != kSaltSize)
    return kCryptBadFormat;
  std::string key;
  // The key is recomputed from the stored salt; a wrong password derives another key, and
  // DecryptRecord then returns kCryptAuthFailed.
  int result = PasswordKey(password, salt, &key);
  if (result == kCryptOk) result = DecryptRecord(key, rest.substr(mark + 1), plain);
  Wipe(key);
  return result;
}

}  // namespace orv::support
