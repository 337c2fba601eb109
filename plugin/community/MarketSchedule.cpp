/*
 * Computes the schedule's shifted times on each read: the market's current delay is added to the
 * base time in minutes and the sum wraps within one day, so the same delay applied again changes
 * nothing.
 */
#include "plugin/community/MarketSchedule.h"

#include <cstdlib>

namespace {
// Keeps the sign outside the digits, so -130 becomes -(1 * 60 + 30) = -90 minutes and a negative
// delay moves a time earlier.
int ToMinutes(int hhmm) {
  const int sign = hhmm < 0 ? -1 : 1;
  const int value = std::abs(hhmm);
  return sign * ((value / 100) * 60 + value % 100);
}
}  // namespace

void CMarketSchedule::SetBaseTimes(const std::array<int, kDomesticCount>& domestic,
                                   const std::array<int, kOverseasCount>& overseas) {
  m_baseDomestic = domestic;
  m_baseOverseas = overseas;
}

void CMarketSchedule::ApplyDomesticDelay(int delay) {
  if (delay != 0) m_domesticDelay = delay;
}

void CMarketSchedule::ApplyOverseasDelay(int delay) {
  if (delay != 0) m_overseasDelay = delay;
}

int CMarketSchedule::Domestic(int index) const {
  if (index < 0 || index >= kDomesticCount) return 0;
  const int delay = m_domesticDelay.load();
  return delay ? AddHhmm(m_baseDomestic[index], delay) : m_baseDomestic[index];
}

int CMarketSchedule::Overseas(int index) const {
  if (index < 0 || index >= kOverseasCount) return 0;
  const int delay = m_overseasDelay.load();
  return delay ? AddHhmm(m_baseOverseas[index], delay) : m_baseOverseas[index];
}

int CMarketSchedule::AddHhmm(int hhmm, int delay) {
  constexpr int kDay = 24 * 60;
  int minutes = (ToMinutes(hhmm) + ToMinutes(delay)) % kDay;
  // The % keeps the sign of its left side: 30 + (-100) gives 30 - 60 = -30, and adding a day makes
  // it 1410, which is 2330.
  if (minutes < 0) minutes += kDay;
  return (minutes / 60) * 100 + minutes % 60;
}
