#pragma once
// The community's web services for the trading engine: the cafe downloads, the holdings-sync
// worker and the AI chat client, made from what the engine offers. The plug-in makes them once
// and plugs them into the engine before its workers start.

#include "plugin/services/WebServices.h"

class CCafeService;

struct CommunityServices_s {
  EngineWebServices_s forEngine;
  // The cafe service of forEngine, for the windows that show the cafe data; it lives as long as
  // the engine it is plugged into.
  CCafeService* cafe = nullptr;
};

CommunityServices_s MakeCommunityServices(const EngineServiceCalls_s& engine);
