#pragma once
// The module's live objects and server locks; DllCanUnloadNow answers from these. Counted
// process-wide because the module itself is (one mapping per process).
#include <atomic>

namespace flashet::plugin {

class ServerLifetime {
 public:
  static ServerLifetime& Instance();
  void AddObject() { objects_.fetch_add(1); }
  void RemoveObject() { objects_.fetch_sub(1); }
  void AddLock() { locks_.fetch_add(1); }
  void RemoveLock() { locks_.fetch_sub(1); }
  bool CanUnload() const { return objects_.load() == 0 && locks_.load() == 0; }

 private:
  std::atomic<long> objects_{0};
  std::atomic<long> locks_{0};
};

}  // namespace flashet::plugin
