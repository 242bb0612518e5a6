#pragma once

#include <QString>

#include <chrono>
#include <map>
#include <mutex>
#include <vector>

// Slows down password guessing without handing an attacker the power to lock the owner out.
// Failures are counted per name and address together, per name from anywhere and per address for
// any name; past a few free failures each further attempt must wait, twice as long after every
// failure up to a ceiling. At an address where a user has logged in before, only that user's own
// failures there count: others' guessing cannot keep the owner out. Nothing is locked for good: the
// wait never exceeds its ceiling and a count is forgotten a while after its last failure.
class TLoginThrottle {
public:
  using TClock = std::chrono::system_clock;

  struct TPolicy {
    int FreeFailures;             // before any wait
    std::chrono::seconds MaxWait; // the ceiling
  };
  static constexpr TPolicy PerNameAndAddress{5, std::chrono::seconds(60)};
  static constexpr TPolicy PerName{5, std::chrono::seconds(60)};
  static constexpr TPolicy PerAddress{20, std::chrono::seconds(300)};
  static constexpr std::chrono::minutes Forget{15};
  // How long and at how many addresses of a name a success is remembered.
  static constexpr std::chrono::hours TrustFor{30 * 24};
  static constexpr size_t TrustedAddresses = 8;

  // Whole seconds to wait before an attempt for `user` from `address` is taken; 0: now.
  int Wait(const QString &user, const QString &address, TClock::time_point now);
  void Failed(const QString &user, const QString &address, TClock::time_point now);
  void Succeeded(const QString &user, const QString &address, TClock::time_point now);

private:
  struct TCount {
    int Failures = 0;
    TClock::time_point Last;
    TClock::time_point Until;
  };
  using TCounts = std::map<QString, TCount>;
  static void Count(TCounts &counts, const QString &key, const TPolicy &policy, TClock::time_point now);
  static void Prune(TCounts &counts, TClock::time_point now);
  bool Trusted(const QString &name, const QString &address, TClock::time_point now) const;

  std::mutex FLock;
  TCounts FPairs;     // by name in lower case, a line break and the address
  TCounts FUsers;     // by name in lower case, known or not
  TCounts FAddresses; // by address
  // Addresses each name has logged in from, with the time of the last success there; only names
  // that exist get here.
  std::map<QString, std::vector<std::pair<QString, TClock::time_point>>> FTrusted;
};
