#pragma once

#include "common/TwilioClient.h"

// What the main form's test button sends; no screen carries the button. The message "Hey How Are Ya!"
// goes from the configured sender number, its "-" removed, to the configured recipient, through the
// account of Config.ini's SMS section with its token from the credential store. Throws Exception when
// the account or its token is not configured, ECredentialStoreError when the store cannot be read and
// ENetworkError when the service cannot be reached.
TMyClientResponse SendTestSMS();
