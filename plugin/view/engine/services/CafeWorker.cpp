// The web services in the engine's worker table: what the engine offers them (the master
// stock list under the view lock, the application log, the user-interface thread and the cafe
// worker's event) and their plugging-in before the workers start.

#include "platform/support/TextConv.h"
#include "plugin/view/engine/PelomarEngine.h"

namespace {
constexpr DWORD kServiceLogKind = 4;
}  // namespace

EngineServiceCalls_s CPelomarEngine::ServiceCalls() {
  EngineServiceCalls_s calls;
  calls.masterStockCount = [this] { return MasterStockCount(); };
  calls.markCafeApproval = [this](uint8_t market, const char* code, uint8_t approval,
                                  MasterStockFacts_s* facts) {
    orv::win::CSingleLock lock(&m_viewLock, TRUE);
    Stock_s* stock = m_stocks.FindMasterStockA(market, code);
    if (!stock) return false;
    stock->cafe_approved = approval;
    facts->code = stock->code;
    facts->name = stock->name;
    facts->marketLetter = stock->market_letter;
    facts->nation = stock->nation;
    return true;
  };
  calls.runOnUi = [this](std::function<void()> task) {
    if (m_window)
      m_window->RunOnUiThread(std::move(task));
    else
      task();
  };
  calls.log = [this](const wchar_t* text) {
    m_logs.AddLogMsg(0, kServiceLogKind, 0, L"", text, 0);
  };
  calls.signalCafeWorker = [this] { SetWorkEvent(EngineWorker::kCafeList); };
  return calls;
}

bool CPelomarEngine::PlugWebServices(EngineWebServices_s services) {
  if (m_servicesPlugged || ThreadsStarted()) return false;
  m_servicesPlugged = true;
  m_services = std::move(services);
  return true;
}

size_t CPelomarEngine::MasterStockCount() {
  orv::win::CSingleLock lock(&m_viewLock, TRUE);
  return m_stocks.Master().size();
}
