/*
 * Reads the SMS settings and token, checks each before any network step, and hands them to
 * Global::SendSMS.
 */
#include "SmsTestMessage.h"

#include "ConfigIni.h"
#include "common/Global.h"
#include "framework/device/CredentialStore.h"

TMyClientResponse SendTestSMS()
{
  const ConfigIni::TSmsSettings settings = ConfigIni::ReadSmsSettings();
  // The sender and recipient numbers are not checked here.
  if (settings.ServiceHost.isEmpty() || settings.AccountSid.isEmpty())
    throw Exception(QStringLiteral("The SMS service's host and account are not configured"));
  const std::optional<QString> token = CredentialStore().ReadSecret(ConfigIni::SmsTokenKey);
  // A missing key and an empty token both throw the same message.
  if (!token || token->isEmpty())
    throw Exception(QStringLiteral("The SMS service's token is not in the credential store"));
  const QString from = Global::StripChar(settings.FromNumber, QStringLiteral("-"));
  return Global::SendSMS(
      TTwilioClient::ServiceURL(settings.ServiceHost) + QStringLiteral("/2010-04-01/Accounts"),
      settings.AccountSid, *token, from, settings.ToNumber, QStringLiteral("Hey How Are Ya!"));
}
