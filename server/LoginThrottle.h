#pragma once

#include <QString>

#include <chrono>
#include <map>
#include <mutex>

// Slows down password guessing: after a few failed logins of one user name, or from one address,
// each further attempt must wait, twice as long after every failure up to a ceiling. Nothing is
// locked for good: the wait never exceeds the ceiling, a success clears the user's count, and a
// count is forgotten a while after its last failure.
class TLoginThrottle {
public:
  using TClock = std::chrono::steady_clock;

  struct TPolicy {
    int FreeFailures;             // before any wait
    std::chrono::seconds MaxWait; // the ceiling
  };
  static constexpr TPolicy PerUser{5, std::chrono::seconds(60)};
  static constexpr TPolicy PerAddress{20, std::chrono::seconds(300)};
  static constexpr std::chrono::minutes Forget{15};

  // Whole seconds to wait before an attempt for `user` from `address` is taken; 0: now.
  int Wait(const QString &user, const QString &address, TClock::time_point now = TClock::now());
  void Failed(const QString &user, const QString &address, TClock::time_point now = TClock::now());
  void Succeeded(const QString &user);

private:
  struct TCount {
    int Failures = 0;
    TClock::time_point Last;
    TClock::time_point Until;
  };
  using TCounts = std::map<QString, TCount>;
  static void Count(TCounts &counts, const QString &key, const TPolicy &policy, TClock::time_point now);
  static void Prune(TCounts &counts, TClock::time_point now);

  std::mutex FLock;
  TCounts FUsers; // by user name in lower case, known or not
  TCounts FAddresses;
};
