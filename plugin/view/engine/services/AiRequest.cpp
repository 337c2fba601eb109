// The AI analysis's own state (see AiRequest.h).

#include "plugin/view/engine/services/AiRequest.h"

void CAiRequest::Request(uint8_t market, const std::wstring& code) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_market = market;
  m_code = code;
}

void CAiRequest::Requested(uint8_t* market, std::wstring* code) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  *market = m_market;
  *code = m_code;
}

void CAiRequest::Begin() {
  // The busy mark is stored before the lock is taken, so Busy already reports the run while a
  // reader may still copy the previous answer for a moment.
  m_busy.store(1);
  std::lock_guard<std::mutex> lock(m_mutex);
  m_answer.clear();
}

int CAiRequest::Answered(const std::wstring& answer, int usedTokens) {
  // fetch_add answers the total before the add, so the add is repeated for the new total: 120
  // counted and 30 used answers 150. The count changes outside the lock.
  const int total = m_tokensTotal.fetch_add(usedTokens) + usedTokens;
  std::lock_guard<std::mutex> lock(m_mutex);
  m_answer = answer;
  return total;
}

std::wstring CAiRequest::Answer() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_answer;
}
