// The assistants-API client against the loopback AI service: its escaping, the messages it
// posts, the answer it reads (never the user's own question), the bounded wait, and the whole
// draft with the settings' key.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "plugin/community/ai/AssistantClient.h"
#include "tests/peers/AiChatPeer.h"

namespace orv::test {
namespace {

// Reads the whole file through its stream buffer, so the draft's exact text, including the
// trailing newline, can be compared.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(AssistantText, EscapingAndTheReadersOfReplies) {
  struct Case {
    std::string in;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"tab\there \"q\"", "tab\\there \\\"q\\\""},
      {"a\\b\nc\rd", "a\\\\b\\nc\\rd"},
      {std::string("\b\f\x01\x1f", 4), "\\b\\f\\u0001\\u001f"},
      {"준비서면", "준비서면"},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonEscapeString(c.in), c.out) << c.in;

  char* id = JsonGetStringDup("{\"id\":\"file-7\",\"n\":3}", "id");
  ASSERT_NE(id, nullptr);
  EXPECT_STREQ(id, "file-7");
  std::free(id);
  // Each of these yields null: a number rather than a string, a missing key, an array rather than
  // an object, a value cut off, and empty text. A non-null result is freed with free, as above.
  for (const char* bad : {"{\"id\":3}", "{\"other\":\"x\"}", "[\"id\"]", "{\"id\":", ""})
    EXPECT_EQ(JsonGetStringDup(bad, "id"), nullptr) << bad;
  EXPECT_EQ(JsonGetStringDup(nullptr, "id"), nullptr);

  // Two content items of one assistant message give two lines; the user's message gives none.
  const std::string list =
      "{\"data\":[{\"role\":\"assistant\",\"content\":[{\"type\":\"text\",\"text\":{\"value\":"
      "\"first\"}},{\"type\":\"text\",\"text\":{\"value\":\"second\"}},{\"type\":\"image\"}]},"
      "{\"role\":\"user\",\"content\":[{\"type\":\"text\",\"text\":{\"value\":\"question\"}}]}]}";
  // Only text items of assistant-role messages are read, each followed by a newline. Two items
  // give "first\nsecond\n"; the image item and the user's question add nothing.
  EXPECT_EQ(AssistantAnswerText(list.data(), list.size()), "first\nsecond\n");
  const std::string onlyUser =
      "{\"data\":[{\"role\":\"user\",\"content\":[{\"type\":\"text\",\"text\":{\"value\":"
      "\"question\"}}]}]}";
  EXPECT_EQ(AssistantAnswerText(onlyUser.data(), onlyUser.size()), "");
  // A data field that is not an array gives empty text rather than a failure.
  EXPECT_EQ(AssistantAnswerText("{\"data\":5}", 10), "");

  // The origin is scheme plus host and port, with the path dropped. A scheme other than http or
  // https, or an empty host, gives an empty string.
  EXPECT_EQ(AssistantOriginOf("https://api.example.com/v1/chat/completions"),
            "https://api.example.com");
  EXPECT_EQ(AssistantOriginOf("http://127.0.0.1:8080/v1/chat"), "http://127.0.0.1:8080");
  EXPECT_EQ(AssistantOriginOf("https://host"), "https://host");
  EXPECT_EQ(AssistantOriginOf("ftp://host/x"), "");
  EXPECT_EQ(AssistantOriginOf("https:///x"), "");
}

class AssistantClient : public ::testing::Test {
 protected:
  void SetUp() override {
    // Asserting here stops the test when the loopback peer cannot start.
    ASSERT_TRUE(peer.Start());
    // The process id and test name keep concurrent runs and tests apart. The trailing slash lets
    // file names be appended to the folder directly.
    folder = (std::filesystem::temp_directory_path() /
              ("orv-assistant-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                 .string() +
             "/";
    std::filesystem::create_directories(folder);
    // These two statements are the files the draft uploads.
    std::ofstream(folder + "opp_statement.txt") << "상대방 주장";
    std::ofstream(folder + "my_statement.txt") << "우리 주장";
  }
  void TearDown() override {
    peer.Stop();
    std::filesystem::remove_all(folder);
  }
  // The default key is the one every Authorization header below is checked against.
  CAssistantClient Client(const std::string& key = "sk-test") {
    return CAssistantClient({peer.BaseUrl(), key});
  }

  AiChatPeer peer;
  std::string folder;
};

TEST_F(AssistantClient, AMessageGoesEscapedAndTheAnswerIsTheAssistants) {
  CAssistantClient client = Client();
  const std::string thread = AiChatPeer::kThreadId;
  // A non-empty return is the call's success.
  EXPECT_FALSE(client.AssistantAddMessage(thread, "탭\t과 \"따옴표\"").empty());
  const auto posted = peer.RequestsTo("/v1/threads/thread_1/messages");
  ASSERT_EQ(posted.size(), 1u);
  // Tab and quotes are escaped, while the Korean text goes as raw UTF-8.
  EXPECT_EQ(posted[0].body, "{ \"role\": \"user\", \"content\": \"탭\\t과 \\\"따옴표\\\"\" }");
  EXPECT_EQ(posted[0].Header("Authorization"), "Bearer sk-test");

  // Before the run only the user's question is in the thread: that is no answer.
  EXPECT_EQ(client.AssistantGetMessagesText(thread), "");
  // The run's returned buffer is freed at once. The answer is set with no delay, so the next read
  // already sees it.
  std::free(client.AssistantRun(thread, AiChatPeer::kAssistantId));
  peer.SetAssistantAnswer("초안입니다", 0);
  EXPECT_EQ(client.AssistantGetMessagesText(thread), "초안입니다\n");
}

TEST_F(AssistantClient, TheWaitEndsWithTheAnswerOrGivesUpAfterTwentyReads) {
  CAssistantClient client = Client();
  const std::string thread = AiChatPeer::kThreadId;
  std::free(client.AssistantAddMessageA(thread, "question"));
  // The answer shows only after three empty reads, so the wait makes four GETs, and with the one
  // POST that is five requests to this path.
  peer.SetAssistantAnswer("answer", 3);
  std::free(client.AssistantRun(thread, AiChatPeer::kAssistantId));
  char* result = client.AssistantWaitForResult(thread);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(AssistantAnswerText(result, std::strlen(result)), "answer\n");
  std::free(result);
  EXPECT_EQ(peer.RequestsTo("/v1/threads/thread_1/messages").size(), 1u + 4u);

  peer.Http().ClearRequests();
  peer.SetAssistantSilent();
  // A silent assistant makes the wait return null. Only GETs are counted, and there must be
  // exactly kWaitTries of them.
  EXPECT_EQ(client.AssistantWaitForResult(thread), nullptr);
  size_t reads = 0;
  for (const RecordedRequest& r : peer.RequestsTo("/v1/threads/thread_1/messages"))
    reads += r.method == "GET";
  EXPECT_EQ(reads, static_cast<size_t>(CAssistantClient::kWaitTries));
}

TEST_F(AssistantClient, TheDraftWritesOnlyAnAnswerAndUsesTheSettingsKey) {
  // The answer appears after one empty read.
  peer.SetAssistantAnswer("준비서면 초안\n1. 사실관계", 1);
  EXPECT_EQ(Client().AssistantDraftStatement(folder), 0);
  // The file holds the reader's text, so a newline follows the answer's own lines.
  EXPECT_EQ(ReadFile(folder + "Generated_PreparedStatement.txt"), "준비서면 초안\n1. 사실관계\n");
  const auto uploads = peer.RequestsTo("/v1/files");
  // The opposite party's statement is uploaded twice under numbered names, then ours once. The ids
  // file-1 to file-3 come back in that order and all go into the assistant's creation request.
  ASSERT_EQ(uploads.size(), 3u);
  EXPECT_EQ(uploads[0].Part("file")->filename, "opp_statement1.txt");
  EXPECT_EQ(uploads[1].Part("file")->filename, "opp_statement2.txt");
  EXPECT_EQ(uploads[2].Part("file")->filename, "my_statement1.txt");
  EXPECT_EQ(uploads[2].Part("file")->content, "우리 주장");
  const auto assistants = peer.RequestsTo("/v1/assistants");
  ASSERT_EQ(assistants.size(), 1u);
  EXPECT_NE(assistants[0].body.find("\"file_ids\":[\"file-1\",\"file-2\",\"file-3\"]"),
            std::string::npos);
  // Every request, uploads included, carries the settings' key.
  for (const RecordedRequest& r : peer.Http().Requests())
    EXPECT_EQ(r.Header("Authorization"), "Bearer sk-test") << r.path;

  // No answer: an error, and no file.
  std::filesystem::remove(folder + "Generated_PreparedStatement.txt");
  peer.SetAssistantSilent();
  // Without an answer the draft returns -1 before writing anything.
  EXPECT_EQ(Client().AssistantDraftStatement(folder), -1);
  EXPECT_FALSE(std::filesystem::exists(folder + "Generated_PreparedStatement.txt"));

  // A key the service refuses stops the draft at the first missing id; no key sends nothing.
  peer.Http().ClearRequests();
  // A refused key leaves the first upload without an id, so no assistant is ever created.
  EXPECT_EQ(Client("sk-wrong").AssistantDraftStatement(folder), -1);
  EXPECT_TRUE(peer.RequestsTo("/v1/assistants").empty());
  peer.Http().ClearRequests();
  // An empty key stops the draft before any request is sent.
  EXPECT_EQ(Client("").AssistantDraftStatement(folder), -1);
  EXPECT_TRUE(peer.Http().Requests().empty());
}

}  // namespace
}  // namespace orv::test
