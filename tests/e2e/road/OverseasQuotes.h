#pragma once
// The sandbox broker's overseas quotes the roads of an overseas holding set.

#include <string>

#include "tests/peers/DbBrokerPeer.h"

namespace orv::test {

// The overseas price reply of AAPL at `price` dollars (bought at $150 in the roads).
inline std::string ApplePrice(double price) {
  DbQuote apple{"AAPL", "애플", price, 150, 170, 130, 150, price - 150, (price - 150) / 1.5};
  return DbBrokerPeer::MultiPriceBody({apple});
}

}  // namespace orv::test
