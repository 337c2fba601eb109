/*
 * Checks the encryption helpers on a fixture whose key file starts absent: sealing and opening
 * text under a context name with the installation's secret, key derivation and raw records, the
 * secret file's creation, mode and reuse, the folder taken from the company key or the registry,
 * first use from many threads, the credential table cipher bound to a key text and a date, and
 * sealing with a password. A sealed record decodes from Base64 to a version byte, a 12-byte nonce,
 * the ciphertext and a 16-byte tag. The tests change and cut those bytes to show each failure
 * returns its error code and leaves the output argument as it was.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/support/Encoding.h"
#include "platform/support/Encryption.h"
#include "tests/platform/support_crypto/CryptoTestFixture.h"

namespace orv::support::test {
namespace {

using EncryptionTest = CryptoFixture;

// Empty, ASCII, Korean, bytes with an embedded NUL (the length 10 keeps it) and a long run, so
// sealing is checked for any size and content.
const std::string kTexts[] = {
    "",
    "PSx9a8Hk2mZ0QwErTy",
    "한국어 시크릿 키: 접속키(Key)/보안키(Key)",
    std::string("bin\0ary\xff\x01", 10),
    std::string(5000, 'k'),
};

TEST_F(EncryptionTest, SealedTextsOpenToTheSameBytes) {
  for (const std::string& text : kTexts) {
    std::string record;
    ASSERT_EQ(kCryptOk, SealText("ctx", text, &record));
    if (!text.empty()) {
      // Skipped for empty text, which find would always locate.
      EXPECT_EQ(std::string::npos, record.find(text));
    }
    // Prefilled so the check shows OpenText replaces the output rather than appending.
    std::string opened = "sentinel";
    ASSERT_EQ(kCryptOk, OpenText("ctx", record, &opened));
    EXPECT_EQ(text, opened);

    // version | nonce (12) | ciphertext | tag (16), and a fresh nonce every time.
    std::string raw;
    ASSERT_TRUE(base64_decode(record, &raw));
    // For the 18-byte ASCII text that is 1 + 12 + 18 + 16 = 47 bytes.
    EXPECT_EQ(1 + 12 + text.size() + 16, raw.size());
    EXPECT_EQ(1, raw[0]);
    std::string again;
    ASSERT_EQ(kCryptOk, SealText("ctx", text, &again));
    // A fresh nonce makes a second seal of the same text differ.
    EXPECT_NE(record, again);
  }
}

TEST_F(EncryptionTest, AnyChangedByteFailsAndLeavesTheOutputAlone) {
  std::string record;
  ASSERT_EQ(kCryptOk, SealText("ctx", "한국어 secret", &record));
  std::string raw;
  ASSERT_TRUE(base64_decode(record, &raw));
  // Flipping the low bit of each byte in turn: the version byte gives a format error, and any
  // nonce, ciphertext or tag byte fails authentication.
  for (size_t i = 0; i < raw.size(); ++i) {
    std::string bad = raw;
    bad[i] = static_cast<char>(bad[i] ^ 0x01);
    std::string out = "untouched";
    const int result = OpenText("ctx", base64_encode(bad), &out);
    EXPECT_EQ(i == 0 ? kCryptBadFormat : kCryptAuthFailed, result) << "byte " << i;
    EXPECT_EQ("untouched", out);
  }
  // Cut short, extended, or not a record at all.
  const std::string broken[] = {base64_encode(raw.substr(0, raw.size() - 1)),
                                base64_encode(raw.substr(0, 28)),
                                base64_encode(raw + "x"),
                                "PSx9a8Hk2mZ0QwErTy",
                                "not base64 !",
                                ""};
  // 28 bytes is one short of the 29 that version, nonce and tag need even for empty text; every
  // broken input gives a negative code.
  for (const std::string& text : broken) {
    std::string out = "untouched";
    EXPECT_LT(OpenText("ctx", text, &out), 0) << text;
    EXPECT_EQ("untouched", out);
  }
}

TEST_F(EncryptionTest, WrongKeyOrContextFails) {
  std::string keyA, keyB, record, out = "untouched";
  // Keys come from a 32-byte secret and a context; the key size is checked before use.
  ASSERT_EQ(kCryptOk, DeriveKey(std::string(32, 'a'), "user-1", &keyA));
  ASSERT_EQ(kCryptOk, DeriveKey(std::string(32, 'b'), "user-1", &keyB));
  ASSERT_EQ(kCryptKeySize, keyA.size());
  ASSERT_EQ(kCryptOk, EncryptRecord(keyA, "secret", &record));
  EXPECT_EQ(kCryptAuthFailed, DecryptRecord(keyB, record, &out));
  // A key of the wrong size is refused as a bad argument.
  EXPECT_EQ(kCryptBadArgument, DecryptRecord("short", record, &out));
  EXPECT_EQ("untouched", out);
  ASSERT_EQ(kCryptOk, DecryptRecord(keyA, record, &out));
  EXPECT_EQ("secret", out);

  // The same secret with another context (another user, column or row) is another key.
  std::string keyOther;
  ASSERT_EQ(kCryptOk, DeriveKey(std::string(32, 'a'), "user-2", &keyOther));
  EXPECT_NE(keyA, keyOther);

  ASSERT_EQ(kCryptOk, SealText("user-1", "secret", &record));
  out = "untouched";
  // The record was sealed under the context "user-1", so "user-2" derives another key and fails
  // authentication.
  EXPECT_EQ(kCryptAuthFailed, OpenText("user-2", record, &out));
  EXPECT_EQ("untouched", out);
}

// The first seal creates the secret file, readable by its owner only and exactly kCryptSecretSize
// bytes long.
TEST_F(EncryptionTest, SecretFileIsMadeOnFirstUsePrivateAndKept) {
  EXPECT_EQ(KeyPath(), CryptKeyFilePath());
  ASSERT_FALSE(std::filesystem::exists(KeyPath()));
  std::string record;
  ASSERT_EQ(kCryptOk, SealText("ctx", "value", &record));

  struct stat info {};
  ASSERT_EQ(0, ::stat(KeyPath().c_str(), &info));
  EXPECT_EQ(0600u, info.st_mode & 0777);
  EXPECT_EQ(static_cast<off_t>(kCryptSecretSize), info.st_size);
  const std::string secret = win::test::ReadText(KeyPath());
  // Only the secret is left in its folder: no temporary file.
  int files = 0;
  // Exactly one entry in the company folder shows no temporary file was left behind.
  for (const auto& entry :
       std::filesystem::directory_iterator(ConfigFolder() + "/" + kTestCompany)) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(1, files);

  std::string loaded;
  ASSERT_EQ(kCryptOk, LoadInstallSecret(&loaded));
  EXPECT_EQ(secret, loaded);
  std::string out;
  ASSERT_EQ(kCryptOk, OpenText("ctx", record, &out));

  // Another installation's secret does not open the record.
  std::filesystem::remove(KeyPath());
  ASSERT_EQ(kCryptOk, LoadInstallSecret(&loaded));
  EXPECT_NE(secret, loaded);
  out = "untouched";
  EXPECT_EQ(kCryptAuthFailed, OpenText("ctx", record, &out));
  EXPECT_EQ("untouched", out);
}

TEST_F(EncryptionTest, DamagedSecretFileIsRefusedNotReplaced) {
  std::filesystem::create_directories(ConfigFolder() + "/" + kTestCompany);
  win::test::WriteText(KeyPath(), "short");
  std::string secret = "untouched", record;
  // A file of the wrong size is refused, and sealing fails with it rather than replacing it.
  EXPECT_EQ(kCryptNoSecret, LoadInstallSecret(&secret));
  EXPECT_EQ(kCryptNoSecret, SealText("ctx", "value", &record));
  EXPECT_EQ("untouched", secret);
  EXPECT_EQ("short", win::test::ReadText(KeyPath()));
}

TEST_F(EncryptionTest, SecretFolderFollowsTheCompanyKeyOrTheRegistry) {
  // A company name with a slash or ".." is refused; an empty name is accepted but leaves no key
  // path.
  EXPECT_FALSE(SetCryptKeyCompany("a/b"));
  EXPECT_FALSE(SetCryptKeyCompany(".."));
  ASSERT_TRUE(SetCryptKeyCompany(""));
  // Without a company key or an open registry there is no secret: nothing is sealed.
  EXPECT_EQ("", CryptKeyFilePath());
  std::string record = "untouched";
  EXPECT_EQ(kCryptNoSecret, SealText("ctx", "value", &record));
  EXPECT_EQ("untouched", record);

  // With the registry open, the key file goes under ConfigFolder in the registry's company folder.
  ASSERT_TRUE(win::AppRegistry().Open("RegCompany", "Settings.ini"));
  EXPECT_EQ(ConfigFolder() + "/RegCompany/crypt.key", CryptKeyFilePath());
  EXPECT_EQ(kCryptOk, SealText("ctx", "value", &record));
  EXPECT_TRUE(std::filesystem::exists(ConfigFolder() + "/RegCompany/crypt.key"));
  // Closes the registry again so later tests do not inherit its folder.
  win::AppRegistry().Open("", "");
}

// Eight threads load the secret at once while no file exists; all must succeed with the same
// bytes, which are also the file's.
TEST_F(EncryptionTest, ConcurrentFirstUseAgreesOnOneSecret) {
  std::vector<std::string> secrets(8);
  std::vector<int> results(secrets.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < secrets.size(); ++i) {
    threads.emplace_back([&, i] { results[i] = LoadInstallSecret(&secrets[i]); });
  }
  for (auto& thread : threads) thread.join();
  for (size_t i = 0; i < secrets.size(); ++i) {
    EXPECT_EQ(kCryptOk, results[i]);
    EXPECT_EQ(secrets[0], secrets[i]);
  }
  EXPECT_EQ(secrets[0], win::test::ReadText(KeyPath()));
}

TEST_F(EncryptionTest, CredentialTableCipherIsBoundToKeyTextAndDate) {
  const char kKey[] = "A4D93F0C71B85E26C3";
  const char kTable[] = "P1\t서버\t1\t10.0.0.1\t22\n";
  int error = 0;
  // Encrypt and decrypt return heap strings freed with free and report through error.
  char* crypted = GfxCipherEncrypt2A(kTable, kKey, 2024, 5, 17, &error);
  ASSERT_NE(nullptr, crypted);
  EXPECT_EQ(kCryptOk, error);
  EXPECT_EQ(nullptr, std::strstr(crypted, "서버"));

  char* plain = GfxCipherDecrypt2A(crypted, kKey, 2024, 5, 17, &error);
  ASSERT_NE(nullptr, plain);
  EXPECT_STREQ(kTable, plain);
  std::free(plain);

  struct Case {
    const char* key;
    int year, month, day;
  } wrong[] = {{kKey, 2024, 5, 18}, {kKey, 2023, 5, 17}, {"A4D93F0C71B85E26C4", 2024, 5, 17}};
  for (const Case& c : wrong) {
    error = 0;
    EXPECT_EQ(nullptr, GfxCipherDecrypt2A(crypted, c.key, c.year, c.month, c.day, &error));
    EXPECT_EQ(kCryptAuthFailed, error);
  }
  // A null input is a bad argument.
  EXPECT_EQ(nullptr, GfxCipherDecrypt2A(nullptr, kKey, 2024, 5, 17, &error));
  EXPECT_EQ(kCryptBadArgument, error);
  std::free(crypted);
}

TEST_F(EncryptionTest, PasswordSealedTextOpensWithThePasswordAlone) {
  std::string sealed;
  ASSERT_EQ(SealWithPassword("비밀 pw", kTexts[2], &sealed), kCryptOk);
  EXPECT_TRUE(IsPasswordSealed(sealed));
  EXPECT_EQ(sealed.find("시크릿"), std::string::npos);
  // A fresh salt each time: the same text seals differently.
  std::string again;
  ASSERT_EQ(SealWithPassword("비밀 pw", kTexts[2], &again), kCryptOk);
  EXPECT_NE(sealed, again);
  // The installation's secret plays no part: another secret folder opens it too.
  ASSERT_TRUE(SetCryptKeyCompany("OrvAnotherInstall"));
  std::string plain = "untouched";
  ASSERT_EQ(OpenWithPassword("비밀 pw", sealed, &plain), kCryptOk);
  EXPECT_EQ(plain, kTexts[2]);

  // The same sealed text with the part between the 4-character prefix and the next '$' replaced by
  // another salt.
  const std::string salted = sealed.substr(0, 4) + "AAAAAAAAAAAAAAAAAAAAAA==" +
                             sealed.substr(sealed.find('$', 4));
  const struct {
    const char* what;
    std::string password;
    std::string text;
    int result;
  } cases[] = {
      {"another password", "비밀 pW", sealed, kCryptAuthFailed},
      {"no password", "", sealed, kCryptBadArgument},
      {"another salt", "비밀 pw", salted, kCryptAuthFailed},
      {"no salt mark", "비밀 pw", "pw1$" + sealed.substr(sealed.find('$', 4) + 1), kCryptBadFormat},
      {"a record of the installation", "비밀 pw", sealed.substr(sealed.find('$', 4) + 1),
       kCryptBadFormat},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    plain = "untouched";
    EXPECT_EQ(OpenWithPassword(c.password, c.text, &plain), c.result);
    EXPECT_EQ(plain, "untouched");
  }
  // An empty password is refused for sealing too.
  EXPECT_EQ(SealWithPassword("", "x", &again), kCryptBadArgument);
}

}  // namespace
}  // namespace orv::support::test
