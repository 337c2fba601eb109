#pragma once
// The AI analysis (AiAnalysis.cpp; AI worker): the stock the user asks to have analysed, the
// worker's analysis of it through the agents and the plugged-in chat service, and its answer.
//
// It owns the request (services/AiRequest.h: the requested stock and the answer under its own
// lock, the busy mark and the token count atomic). Any thread asks; only the AI worker runs an
// analysis. The stock records, the configuration and the agents are the engine's, read under
// its view lock.

#include <curl/curl.h>

#include <cstdint>
#include <string>

#include "plugin/view/engine/services/AiRequest.h"

class CPelomarEngine;

class CAiAnalysis {
 public:
  // `engine` outlives the part.
  explicit CAiAnalysis(CPelomarEngine& engine) : m_engine(engine) {}
  CAiAnalysis(const CAiAnalysis&) = delete;
  CAiAnalysis& operator=(const CAiAnalysis&) = delete;

  // The AI-analysis stock (a copy of its key) and the worker's wake.
  void RequestAiAnalysis(uint8_t market, const std::wstring& code);
  // One analysis of the requested stock with the worker's handle: its day and minute candles,
  // investor trend and (through the data agent) short selling, the envelope of the day closes,
  // the prompt sent to the chat service of the settings; the answer is uploaded as the
  // members' AI comment and shown in the order dialog's analysis page (without an answer when
  // none came). Nothing while one runs or without a stock. Answers 0.
  int RunAiAnalysis(CURL* curl);
  bool AiBusy() const { return m_ai.Busy(); }
  // The last answer (empty when the last run got none) and the tokens counted so far.
  std::wstring AiAnswer() const { return m_ai.Answer(); }
  int AiTokensTotal() const { return m_ai.TokensTotal(); }

 private:
  CPelomarEngine& m_engine;
  // The analysis's request, answer and token count.
  CAiRequest m_ai;
};
