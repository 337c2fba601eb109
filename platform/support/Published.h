#pragma once
// A record one thread owns and others read as a whole: the owner replaces it with a new copy,
// never changes a published copy in place. A reader takes the pointer once per pass and reads
// that one copy throughout, however often the owner publishes meanwhile. The lock is held only
// while the pointer itself is copied.

#include <memory>
#include <mutex>
#include <utility>

namespace orv {

template <class T>
class Published {
 public:
  Published() : record_(std::make_shared<const T>()) {}

  // The copy in force; never null.
  std::shared_ptr<const T> Get() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return record_;
  }

  // Replaces the copy in force (a null record publishes an empty one).
  void Set(std::shared_ptr<const T> record) {
    if (!record) record = std::make_shared<const T>();
    std::lock_guard<std::mutex> lock(mutex_);
    record_.swap(record);
  }
  void Set(T record) { Set(std::make_shared<const T>(std::move(record))); }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const T> record_;
};

}  // namespace orv
