#pragma once
// The engine with the community's web services plugged in, as the plug-in wires them at start.

#include <utility>

#include "plugin/community/EngineServices.h"
#include "plugin/community/cafe/CafeService.h"
#include "plugin/view/engine/PelomarEngine.h"

namespace orv::test {

// Plugs the community's services into `engine` (before its workers start); answers the cafe
// service, which the engine owns.
inline CCafeService& PlugCommunityServices(CPelomarEngine& engine) {
  CommunityServices_s services = MakeCommunityServices(engine.ServiceCalls());
  CCafeService& cafe = *services.cafe;
  engine.PlugWebServices(std::move(services.forEngine));
  return cafe;
}

// An engine of type `Engine` made with the community's services.
template <class Engine>
class WithCommunity : public Engine {
 public:
  template <class... Args>
  explicit WithCommunity(Args&&... args)
      : Engine(std::forward<Args>(args)...), m_cafe(PlugCommunityServices(*this)) {}
  CCafeService& Cafe() { return m_cafe; }

 private:
  CCafeService& m_cafe;
};

}  // namespace orv::test
