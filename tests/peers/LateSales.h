#pragma once
// The sales a peer's broker accepted and executes some time later (a limit sale waits for its
// price, an order is relayed), for the peers whose balance lists the shares until then. The
// peer's own mutex guards it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace orv::test {

class LateSales {
 public:
  struct Sale {
    std::string code;  // as the order named it
    double quantity = 0;
    double price = 0;
    int64_t dueMs = 0;
  };

  // From now on an accepted sale is executed `delay` after it came in, by the time `nowMs` tells.
  void Start(std::chrono::milliseconds delay, std::function<int64_t()> nowMs) {
    delay_ = delay;
    now_ = std::move(nowMs);
  }
  bool On() const { return static_cast<bool>(now_); }
  // The shares of `code` that accepted sales not yet executed hold.
  double Held(const std::string& code) const {
    double held = 0;
    for (const Sale& sale : pending_)
      if (sale.code == code) held += sale.quantity;
    return held;
  }
  void Accept(const std::string& code, double quantity, double price = 0) {
    pending_.push_back({code, quantity, price, now_() + delay_.count()});
  }
  // Hands every sale that is due to `execute`, in the order they came in, and forgets it.
  void ExecuteDue(const std::function<void(const Sale&)>& execute) {
    if (!On()) return;
    const int64_t now = now_();
    for (auto sale = pending_.begin(); sale != pending_.end();) {
      if (sale->dueMs > now) {
        ++sale;
        continue;
      }
      execute(*sale);
      ++executed_;
      sale = pending_.erase(sale);
    }
  }
  int Executed() const { return executed_; }
  // Forgets every sale not yet executed and the count of those executed.
  void Forget() {
    pending_.clear();
    executed_ = 0;
  }

 private:
  std::vector<Sale> pending_;
  std::function<int64_t()> now_;
  std::chrono::milliseconds delay_{0};
  int executed_ = 0;
};

}  // namespace orv::test
