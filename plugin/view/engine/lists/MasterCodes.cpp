// The master-code download: the domestic lists of the market-data agent and of every other
// domestic broker the user has an agent of (each broker's own list, once: a code another list
// brought already only gets that agent's price-slot flag), the coin lists of the exchange
// agents and the three overseas lists of the DB broker, into the master stock map.
// The all-stock grid is a window: the download only asks the tick to rebuild it.

#include "plugin/view/engine/lists/MasterCodes.h"

#include <set>

#include "platform/stocklib/StockAgentBase.h"
#include "platform/win/Clock.h"
#include "plugin/brokers/db/DbSecuAgent.h"
#include "plugin/view/engine/PelomarEngine.h"
#include "plugin/view/engine/text/WideText.h"
#include "shared/Messages.h"

namespace {
constexpr int32_t kMarketIdDomestic = 1;
constexpr int32_t kMarketIdCoin = 5;
constexpr uint8_t kKiwoomBrokerId = 1;
constexpr char kSecondDomesticLetter = '2';
constexpr DWORD kOverseasPopupMs = 10000;
constexpr DWORD kShowingPopupMs = 15000;
constexpr DWORD kDonePopupMs = 5000;
constexpr DWORD kMasterLogKind = 4;

// A securities agent without a letter of its own lists its first domestic market.
char ListLetter(const CStockAgentBase& agent) {
  return agent.m_marketLetter ? static_cast<char>(agent.m_marketLetter) : '1';
}
}  // namespace

int CMasterCodes::LoadMasterCodes(CURL* curl, int previousCount, int force) {
  const bool popups = (m_engine.ViewFlags().m_popupMode.load() & 7) != 0;
  auto popup = [&](const wchar_t* text, const wchar_t* caption, DWORD timeoutMs) {
    if (popups && m_engine.Window())
      m_engine.Window()->ShowWaitingPopup(true, text, caption, timeoutMs);
  };
  OwningStockMap& master = m_engine.Stocks().Master();
  auto load = [&](CStockAgentBase* agent, uint8_t kind, char letter) {
    agent->LoadStockList(curl, &master, kind, letter, agent->m_slotIndex,
                         static_cast<int>(master.size()), nullptr, 0);
  };
  std::set<uint8_t> domesticBrokers;
  auto loadDomestic = [&](CStockAgentBase* agent) {
    domesticBrokers.insert(agent->m_brokerId);
    popup(L"국내 종목 마스터 코드 조회중입니다.\r\n잠시만 기다려 주세요\n",
          L"(국내)마스터 코드 조회", 0);
    load(agent, static_cast<uint8_t>(agent->m_marketKind), ListLetter(*agent));
    if (agent->m_brokerId == kKiwoomBrokerId) load(agent, 1, kSecondDomesticLetter);
  };

  m_masterCodeCount.store(0);
  popup(L"(전체) 종목 마스터 코드 조회중입니다.\r\n잠시만 기다려 주세요\n",
        L"(전체)마스터 코드 조회", 0);
  bool domesticLoaded = false;
  bool overseasLoaded = false;
  bool overseasOn = false;
  {
    orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
    overseasOn = m_engine.Options().overseas_on != 0;
  }
  CStockAgentBase* dataAgent = m_engine.Sessions().Roles().marketData;
  if (dataAgent && dataAgent->m_marketId == kMarketIdDomestic) {
    loadDomestic(dataAgent);
    domesticLoaded = true;
  }
  for (const auto& entry : m_engine.Sessions().Agents()) {
    if (!m_engine.IsRunning()) break;
    CStockAgentBase* agent = entry.second;
    if (!agent) continue;
    if (agent->m_marketId == kMarketIdCoin) {
      popup(L"코인 종목 마스터 코드 조회중입니다.\r\n잠시만 기다려 주세요\n",
            L"(코인)마스터 코드 조회", 0);
      load(agent, static_cast<uint8_t>(agent->m_marketKind), ListLetter(*agent));
      continue;
    }
    if (!domesticLoaded) {
      loadDomestic(agent);
      domesticLoaded = true;
    } else if (agent->m_marketId == kMarketIdDomestic && !domesticBrokers.count(agent->m_brokerId)) {
      loadDomestic(agent);
    }
    if (!overseasLoaded && overseasOn && agent->m_brokerId == kDbBrokerId) {
      const struct {
        char letter;
        const wchar_t* text;
        const wchar_t* caption;
      } lists[3] = {
          {'D', L"해외 DOW 종목 마스터 코드 조회중입니다.\r\n잠시만 기다려 주세요\n",
           L"(해외)DOW 종목 코드 조회"},
          {'N', L"해외 NASDAQ 종목 마스터 코드 조회중입니다.\r\n잠시만 기다려 주세요\n",
           L"(해외)NASDAQ 종목 코드 조회"},
          {'A', L"해외 AMEX 종목 마스터 코드 조회중입니다.\r\n잠시만 기다려 주세요\n",
           L"(해외)AMEX 종목 코드 조회"},
      };
      for (const auto& list : lists) {
        popup(list.text, list.caption, kOverseasPopupMs);
        load(agent, kMarketOverseas, list.letter);
      }
      overseasLoaded = true;
    }
  }

  const int size = static_cast<int>(master.size());
  if (!force && size == previousCount) {
    m_engine.ViewFlags().m_gridRebuildRequest.store(size > 0 ? 1 : 0);
  } else {
    // The grid belongs to the user-interface thread: the next tick fills it.
    popup(L"종목 마스터 코드를 표시중. 잠시만 기다려 주세요\n", L"마스터 코드 표시중",
          kShowingPopupMs);
    m_engine.ViewFlags().m_gridRebuildRequest.store(1);
  }
  m_masterCodeCount.store(size);
  m_engine.Logs().AddLogMsg(0, kMasterLogKind, 0, L"",
                            StrPrintfW(L"> Master 코드 수신 (종목수 : %d)", size).c_str(), 0);
  popup(L"종목 마스터 코드 조회 완료했습니다\n", L"마스터 코드 조회 완료", kDonePopupMs);
  return size;
}

int CMasterCodes::LogAllStockWebQuery() {
  m_engine.Logs().AddLogMsg(0, 0, 0, L"", L"▶ 전 종목 시세 조회 (WEB)...\n", 0);
  return 0;
}

bool CMasterCodes::StartCodeUpdateThread() {
  if (m_codeUpdate.Running()) return false;
  JoinCodeUpdateThread();
  const uint32_t generation = m_codeUpdate.NextGeneration();
  return m_codeUpdate.Start([this, generation] {
    if (m_codeUpdate.Current(generation) && m_engine.ThreadsRunning() &&
        !m_engine.Stocks().Master().empty()) {
      // The update opens its own handle, as every thread does, and needs nothing more.
      if (CURL* curl = curl_easy_init()) curl_easy_cleanup(curl);
    }
    if (m_engine.Window()) m_engine.Window()->PostViewMessage(WM_CODE_UPDATE_ENDED, 0, 0);
    return 0;
  });
}

bool CMasterCodes::StartForeignListDownload() {
  if (!m_engine.Window()) return false;
  // A newer download replaces one still under way: the older one sees its generation pass
  // and stops at its next progress report, so the wait below is short.
  const uint32_t generation = m_foreignList.NextGeneration();
  if (!m_foreignList.Join(CPelomarEngine::kStopWaitMs)) return false;
  IEngineWindow* window = m_engine.Window();
  return m_foreignList.Start([this, window, generation] {
    window->LoadForeignStockLists(
        [this, generation] { return m_engine.IsRunning() && m_foreignList.Current(generation); });
    return 0;
  });
}

bool CMasterCodes::ForeignListDownloadRunning() const { return m_foreignList.Running(); }

bool CMasterCodes::JoinForeignListDownload(DWORD timeoutMs) {
  m_foreignList.NextGeneration();
  return m_foreignList.Join(timeoutMs);
}

bool CMasterCodes::CodeUpdateRunning() const { return m_codeUpdate.Running(); }

std::wstring CMasterCodes::SideThreadsOut() const {
  std::wstring names;
  if (m_codeUpdate.Running()) names += L" CodeUpdate";
  if (m_foreignList.Running()) names += L" ForeignStockListDownload";
  return names;
}

bool CMasterCodes::StopCodeUpdateThread(DWORD timeoutMs) {
  m_codeUpdate.NextGeneration();
  return m_codeUpdate.Join(timeoutMs);
}

void CMasterCodes::JoinCodeUpdateThread() { m_codeUpdate.Join(INFINITE); }

int CPelomarEngine::LoadMasterCodes(CURL* curl, int previousCount, int force) {
  return m_masterCodes.LoadMasterCodes(curl, previousCount, force);
}
