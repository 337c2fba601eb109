/*
 * Builds the community services the engine runs: a cafe service made from the engine's calls, a
 * maker for the holdings sync worker, and the chat client for AI analysis. services.cafe keeps a
 * plain pointer to the cafe service, while forEngine.cafe owns it, so the pointer lives only as
 * long as that owner. The chat client turns a question's series into one request, sends it and
 * reads the answer from the reply.
 */
#include "plugin/community/EngineServices.h"

#include "plugin/community/HoldingsSyncWorker.h"
#include "plugin/community/ai/AiAnalysis.h"
#include "plugin/community/cafe/CafeService.h"

namespace {

// The chat service of the user's settings: the prompt of the stock's series, one request, the
// answer read out of the reply.
class CAiChatClient : public IEngineAiClient {
 public:
  AiReply_s Ask(CURL* curl, const AiQuestion_s& question, const std::string& url,
                const std::string& key, long timeoutMs, const std::atomic<int>* abort) override {
    // An empty request body returns an answer with `asked` false, and nothing is sent.
    AiReply_s answer;
    const std::string body =
        BuildAiChatRequest(question.market, question.code, question.name, question.dayCsv,
                           question.envelopeCsv, question.investorCsv, question.shortCsv);
    if (body.empty()) return answer;
    answer.asked = true;
    AiChatEndpoint_s endpoint;
    endpoint.url = url;
    endpoint.key = key;
    const AiChatResult_s sent = SendAiChatRequest(curl, endpoint, body, timeoutMs, abort);
    const AiChatReply_s read = ReadAiChatReply(sent.reply.data(), sent.reply.size());
    // A transfer that failed is no answer, whatever came back.
    if (!sent.error.empty() || !read.hasContent) {
      // For example, a transfer that succeeds but has no content, with a read error "x", gives "no
      // answer in the reply (x)".
      answer.error = sent.error.empty() ? "no answer in the reply" : sent.error;
      if (!read.error.empty()) answer.error += " (" + read.error + ")";
      return answer;
    }
    answer.hasContent = true;
    answer.content = read.content;
    answer.usedTokens = read.usedTokens;
    return answer;
  }

  std::string InvestorSeriesForPage(const std::string& series) const override {
    return ::InvestorSeriesForPage(series);
  }
};

}  // namespace

CommunityServices_s MakeCommunityServices(const EngineServiceCalls_s& engine) {
  CommunityServices_s services;
  auto cafe = std::make_unique<CCafeService>(engine);
  services.cafe = cafe.get();
  services.forEngine.cafe = std::move(cafe);
  // Each call makes a new worker; the stop event and the running flag are passed on as references,
  // and the log callback is moved in.
  services.forEngine.makeHoldingsSync = [](orv::win::CEvent& stopEvent,
                                           const std::atomic<bool>& running,
                                           std::function<void(const wchar_t*)> log)
      -> std::unique_ptr<IEngineSideWorker> {
    return std::make_unique<CHoldingsSyncWorker>(stopEvent, running, std::move(log));
  };
  services.forEngine.ai = std::make_unique<CAiChatClient>();
  return services;
}
