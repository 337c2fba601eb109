#pragma once
// The AI analysis's own state: the stock the user asked to have analysed, whether the AI
// worker is inside an analysis, its last answer and the tokens the chat service counted. The
// request and the answer are under this part's own lock (any thread asks, the AI worker
// reads); the busy mark and the token count are atomic.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

class CAiRequest {
 public:
  // Makes (market, code) the stock the next analysis takes; a later request replaces it.
  void Request(uint8_t market, const std::wstring& code);
  // A copy of the requested stock's key (an empty code before any request).
  void Requested(uint8_t* market, std::wstring* code) const;
  // Enters an analysis: busy from now on, the last answer forgotten.
  void Begin();
  // Leaves the analysis.
  void End() { m_busy.store(0); }
  bool Busy() const { return m_busy.load() != 0; }
  // Keeps the answer of a chat that counted `usedTokens`; answers the tokens counted so far.
  int Answered(const std::wstring& answer, int usedTokens);
  // The last answer (empty when the last analysis got none).
  std::wstring Answer() const;
  int TokensTotal() const { return m_tokensTotal.load(); }

 private:
  mutable std::mutex m_mutex;
  uint8_t m_market = 0;   // under m_mutex
  std::wstring m_code;    // under m_mutex
  std::wstring m_answer;  // under m_mutex
  std::atomic<int> m_busy{0};
  std::atomic<int> m_tokensTotal{0};
};
