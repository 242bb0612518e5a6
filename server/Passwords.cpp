/*
 * Turns a password into a salted PBKDF2 string and checks a password against such a string.
 * HashPassword and VerifyPassword both go through Derive, so they share the key length and the
 * password's UTF-8 encoding. VerifyPassword and IterationsOf parse the same four '$'-separated
 * fields and reject any text whose first field is not Scheme.
 */
#include "Passwords.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace Passwords {

namespace {

constexpr int KeyLength = 32;
constexpr int SaltLength = 16;
const QString Scheme = QStringLiteral("pbkdf2-sha256");

QByteArray Derive(const QString &password, const QByteArray &salt, int iterations)
{
  return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                            KeyLength);
}

} // namespace

bool SameBytes(const QByteArray &a, const QByteArray &b)
{
  // Unequal sizes return early; equal-length inputs are compared in full, OR-ing every XOR so that
  // one differing byte leaves diff nonzero.
  if (a.size() != b.size())
    return false;
  unsigned char diff = 0;
  for (qsizetype i = 0; i < a.size(); ++i)
    diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

QString HashPassword(const QString &password, int iterations)
{
  iterations = qMax(1, iterations);
  QByteArray salt(SaltLength, Qt::Uninitialized);
  // Four 32-bit words from the system generator fill the 16 bytes of salt.
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), SaltLength / 4);
  const QByteArray key = Derive(password, salt, iterations);
  return QStringLiteral("%1$%2$%3$%4")
      .arg(Scheme)
      .arg(iterations)
      .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
}

bool VerifyPassword(const QString &password, const QString &stored)
{
  const QStringList parts = stored.split(QLatin1Char('$'));
  if (parts.size() != 4 || parts[0] != Scheme)
    return false;
  bool ok = false;
  const int iterations = parts[1].toInt(&ok);
  if (!ok || iterations < 1)
    return false;
  const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
  const QByteArray key = QByteArray::fromBase64(parts[3].toLatin1());
  // An empty salt, or a stored key of any length other than 32 bytes, is refused before any
  // derivation.
  if (salt.isEmpty() || key.size() != KeyLength)
    return false;
  return SameBytes(Derive(password, salt, iterations), key);
}

int IterationsOf(const QString &stored)
{
  const QStringList parts = stored.split(QLatin1Char('$'));
  if (parts.size() != 4 || parts[0] != Scheme)
    return 0;
  // Text that is not a number reads as 0, and a negative count is raised to 0.
  return qMax(0, parts[1].toInt());
}

void VerifyNothing(const QString &password, int iterations)
{
  // The derived key is discarded; only the time it takes matters.
  Derive(password, QByteArray(SaltLength, '\0'), qMax(1, iterations));
}

} // namespace Passwords
