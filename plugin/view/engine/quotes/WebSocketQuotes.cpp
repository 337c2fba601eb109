// The real-time quote client of the primary agent: made after a login for a broker with a
// quote stream (DB, Kiwoom), handed the domestic quote list each time the quote worker goes
// round (a DB client subscribes one more stock per call), and ended at logout or when the data
// is freed. Pushed prices are written into the records under the view lock; then the holdings
// are valued and checked as after a quote pass, and the tick hands the result to the windows.

#include "platform/stocklib/StockAgentBase.h"
#include "plugin/brokers/BrokerHosts.h"
#include "plugin/brokers/db/DbSecuAgent.h"
#include "plugin/brokers/db/WsQuoteThread_DBSEC.h"
#include "plugin/brokers/kiwoom/KiwoomSecuAgent.h"
#include "plugin/brokers/kiwoom/WsQuoteThread_KIWOOM.h"
#include "plugin/view/engine/PelomarEngine.h"
#include "plugin/view/engine/quotes/QuotePass.h"

int CQuotePass::StartQuoteWebSockets(CStockAgentBase* agent, int start) {
  if (start == 0) return StartQuoteThread(agent, 0, nullptr, nullptr, nullptr);
  if (!agent || agent->AccessToken().empty()) return 0;
  StockViewMap* targets = &Quotes().List(CQuoteState::kDomesticList);
  // Every quote round hands the client its list again: the address (read from the settings
  // file) is only wanted when a client is made.
  if (agent->m_brokerId == kKiwoomBrokerId) {
    return StartQuoteThread(agent, 1, [] {
      return "wss://" + ReadBrokerWsHost(kKiwoomBrokerId, kKiwoomDefaultWsHost) +
             "/api/dostk/websocket";
    }, "", targets);
  }
  if (agent->m_brokerId == kDbBrokerId) {
    return StartQuoteThread(agent, 1, [] {
      return "wss://" + ReadBrokerWsHost(kDbBrokerId, kDbBrokerDefaultWsHost) + "/websocket";
    }, "J", targets);
  }
  return 0;
}

int CQuotePass::StartQuoteThread(CStockAgentBase* agent, int start,
                                 const std::function<std::string()>& url, const char* division,
                                 StockViewMap* targets) {
  if (start == 0) {
    if (std::shared_ptr<CWebSocketQuoteThread> client = Quotes().TakeStream()) {
      client->Disconnect();
      client->Stop();
    }
    return 0;
  }
  // Made only when no client was made since the last end (the part calls it under its lock).
  CQuoteState::StreamMaker make;
  if (agent) {
    make = [&]() -> std::shared_ptr<CWebSocketQuoteThread> {
      std::shared_ptr<CWebSocketQuoteThread> made;
      if (agent->m_brokerId == kKiwoomBrokerId) {
        auto kiwoom = std::make_shared<CWsQuoteThread_KIWOOM>();
        kiwoom->SetConditionSink(ConditionSinkToFeed());
        made = kiwoom;
      } else if (agent->m_brokerId == kDbBrokerId)
        made = std::make_shared<CWsQuoteThread_DBSEC>();
      if (!made) return nullptr;
      const CStockAgentBase::RequestCredentials credentials = agent->CredentialsForRequest();
      const std::string address = url ? url() : std::string();
      made->SetParams(address.c_str(), credentials.key.c_str(), credentials.secret.c_str(),
                      credentials.token.c_str(), division);
      made->SetRecordGuard(&m_engine.ViewLock(), [this] { ApplyPushedQuotes(); });
      made->SetCaCertPemFilePath(agent->CaCertPemFilePath());
      return made;
    };
  }
  const std::shared_ptr<CWebSocketQuoteThread> client =
      Quotes().EnsureStream(agent ? agent->m_key : 0, make);
  // Outside the lock: a Kiwoom client registers its stocks 200 ms apart.
  if (client) client->SetTarget(targets);
  return Quotes().StreamRunning() ? 1 : 0;
}

void CPelomarEngine::RenewQuoteStreamToken(const CStockAgentBase& agent) {
  const std::shared_ptr<CWebSocketQuoteThread> client = m_quotes.StreamOf(agent.m_key);
  // The subscriptions sent from now on carry the renewed token (those made before stay).
  const std::string token = agent.AccessToken();
  if (client && !token.empty() && !client->RenewToken(token.c_str()))
    LogApp(L"실시간 시세: 갱신된 토큰이 너무 길어 이전 토큰으로 구독합니다");
}

bool CQuotePass::RestartConditionSearches() {
  const std::shared_ptr<CWebSocketQuoteThread> client = Quotes().Stream();
  auto* kiwoom = dynamic_cast<CWsQuoteThread_KIWOOM*>(client.get());
  return kiwoom && kiwoom->RestartConditionSearches();
}

KiwoomConditionSink_s CQuotePass::ConditionSinkToFeed() {
  KiwoomConditionSink_s sink;
  sink.list = [this](const std::vector<KiwoomCondition_s>& conditions) {
    const std::wstring text = KiwoomConditionListText(conditions);
    std::map<std::wstring, int> byName;
    for (const KiwoomCondition_s& condition : conditions) byName.emplace(condition.name, condition.seq);
    Quotes().OnConditionList(std::move(byName), text);
  };
  sink.result = [this](const KiwoomCondition_s& condition,
                       const std::vector<KiwoomConditionHit_s>& hits) {
    std::wstring matches;
    for (const KiwoomConditionHit_s& hit : hits) {
      matches += hit.code;
      if (hit.price > 0) matches += L"^" + std::to_wstring(static_cast<int64_t>(hit.price));
      matches += L";";
    }
    Quotes().OnConditionResult(matches, condition.name);
  };
  sink.event = [this](const KiwoomCondition_s& condition, const KiwoomConditionEvent_s& event) {
    const std::wstring type(1, event.kind);
    Quotes().OnConditionEvent(event.code, type, condition.name);
  };
  return sink;
}

bool CQuotePass::QuoteStreamRunning() const { return Quotes().StreamRunning(); }

void CQuotePass::SetConditionFeed(ConditionFeed_s feed) {
  Quotes().SetConditionFeed(std::move(feed));
}

std::map<std::wstring, int> CQuotePass::ConditionMap() { return Quotes().ConditionMap(); }

int CQuotePass::RestartQuoteWebSockets(CStockAgentBase* agent) {
  StartQuoteWebSockets(agent, 0);
  return StartQuoteWebSockets(agent, 1);
}

void CQuotePass::RefreshQuoteStream() {
  if (m_engine.Clock().m_signedInUser.load() <= 0 || !m_engine.IsRunning()) return;
  // The stream carries domestic quotes on the primary's token: an overseas primary (the agent
  // a switch to the overseas market logged in) starts none.
  CStockAgentBase* primary = m_engine.Sessions().Roles().primary;
  if (primary && primary->m_marketKind == kMarketDomestic) StartQuoteWebSockets(primary, 1);
}

void CQuotePass::ApplyPushedQuotes() {
  if (!m_engine.IsRunning()) return;
  ApplyQuotesToHoldings(nullptr, nullptr, nullptr, 1, nullptr, 1);
  m_engine.ViewSnapshots().PrepareQuotesForWindow();
}
