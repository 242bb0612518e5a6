#include "LoginThrottle.h"

#include <algorithm>

namespace {

constexpr size_t PruneAbove = 10000; // entries of one map before old ones are dropped

QString PairKey(const QString &name, const QString &address)
{
  return name + u'\n' + address;
}

} // namespace

bool TLoginThrottle::Trusted(const QString &name, const QString &address, TClock::time_point now) const
{
  const auto it = FTrusted.find(name);
  if (it == FTrusted.end())
    return false;
  return std::any_of(it->second.begin(), it->second.end(), [&](const auto &entry) {
    return entry.first == address && now - entry.second < TrustFor;
  });
}

int TLoginThrottle::Wait(const QString &user, const QString &address, TClock::time_point now)
{
  std::lock_guard lock(FLock);
  const QString name = user.toLower();
  TClock::time_point until = now;
  auto hold = [&](const TCounts &counts, const QString &key) {
    const auto it = counts.find(key);
    if (it != counts.end())
      until = std::max(until, it->second.Until);
  };
  hold(FPairs, PairKey(name, address));
  // Where the user has logged in before, only the failures of that name there count: others'
  // guesses elsewhere, or of other names there, do not hold the owner back.
  if (!Trusted(name, address, now)) {
    hold(FUsers, name);
    hold(FAddresses, address);
  }
  // A clock set back must not stretch a wait past its ceiling.
  const auto wait = std::min<TClock::duration>(until - now, PerAddress.MaxWait);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wait).count();
  return int((ms + 999) / 1000);
}

void TLoginThrottle::Count(TCounts &counts, const QString &key, const TPolicy &policy, TClock::time_point now)
{
  if (counts.size() > PruneAbove)
    Prune(counts, now);
  TCount &c = counts[key];
  if (c.Failures > 0 && now - c.Last > Forget)
    c = TCount();
  ++c.Failures;
  c.Last = now;
  const int over = c.Failures - policy.FreeFailures;
  if (over > 0) {
    const auto wait = std::chrono::seconds(1LL << std::min(over - 1, 20));
    c.Until = now + std::min<std::chrono::seconds>(wait, policy.MaxWait);
  }
}

void TLoginThrottle::Prune(TCounts &counts, TClock::time_point now)
{
  for (auto it = counts.begin(); it != counts.end();)
    it = now - it->second.Last > Forget ? counts.erase(it) : std::next(it);
  if (counts.size() <= PruneAbove)
    return;
  // Still full: a flood of names or addresses. Those that hold no wait go first, the oldest of them
  // first, so a flood cannot wipe out the count of the name under attack.
  std::vector<std::pair<TClock::time_point, QString>> idle;
  for (const auto &[key, count] : counts)
    if (count.Until <= now)
      idle.emplace_back(count.Last, key);
  std::sort(idle.begin(), idle.end());
  const size_t target = PruneAbove * 9 / 10;
  for (size_t i = 0; i < idle.size() && counts.size() > target; ++i)
    counts.erase(idle[i].second);
  while (counts.size() > PruneAbove) {
    const auto oldest = std::min_element(counts.begin(), counts.end(), [](const auto &a, const auto &b) {
      return a.second.Last < b.second.Last;
    });
    counts.erase(oldest);
  }
}

void TLoginThrottle::Failed(const QString &user, const QString &address, TClock::time_point now)
{
  std::lock_guard lock(FLock);
  const QString name = user.toLower();
  Count(FPairs, PairKey(name, address), PerNameAndAddress, now);
  Count(FUsers, name, PerName, now);
  Count(FAddresses, address, PerAddress, now);
}

void TLoginThrottle::Succeeded(const QString &user, const QString &address, TClock::time_point now)
{
  std::lock_guard lock(FLock);
  const QString name = user.toLower();
  // The count by name stays: an attacker elsewhere gains nothing from the owner's logins.
  FPairs.erase(PairKey(name, address));
  auto &addresses = FTrusted[name];
  std::erase_if(addresses,
                [&](const auto &entry) { return entry.first == address || now - entry.second >= TrustFor; });
  if (addresses.size() >= TrustedAddresses)
    addresses.erase(std::min_element(addresses.begin(), addresses.end(),
                                     [](const auto &a, const auto &b) { return a.second < b.second; }));
  addresses.emplace_back(address, now);
}
