#pragma once

#include <QByteArray>
#include <QString>

// Salted PBKDF2-HMAC-SHA256 password hashes, stored as "pbkdf2-sha256$<iterations>$<salt>$<hash>"
// (salt and hash in base64). The iteration count travels with the hash, so a changed setting only
// affects hashes made after it.
namespace Passwords {

inline constexpr int DefaultIterations = 120000;

QString HashPassword(const QString &password, int iterations = DefaultIterations);

// False for a wrong password and for a stored text that is not a hash of this form.
bool VerifyPassword(const QString &password, const QString &stored);

// The iteration count of a stored hash; 0 when it is not a hash of this form.
int IterationsOf(const QString &stored);

// Spends the time of one verification, so that an unknown user name answers as slowly as a known one.
void VerifyNothing(const QString &password, int iterations = DefaultIterations);

// Compares without stopping at the first difference, so the time taken tells nothing of a secret.
bool SameBytes(const QByteArray &a, const QByteArray &b);

} // namespace Passwords
