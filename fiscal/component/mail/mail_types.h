#pragma once
// Enumerations of the e-mail component and the charsets it can declare.

#include <string>

#include "fiscal/vocabulary/ssl_tipos.h"

namespace fiscal::mail {

// TLS protocol the SMTP connection is pinned to (LT_all lets client and server agree): the same
// choice the security facade and the settings make.
using ::fiscal::TSSLType;

enum TMessPriority { MP_unknown, MP_low, MP_normal, MP_high };

// Charsets a message can declare and the program's text can be converted to.
enum TMimeChar { ISO_8859_1, ISO_8859_15, CP1252, UTF_8 };

// Steps of building and sending one message, in order (pmsSendReplyTo is never signalled).
enum TMailStatus {
  pmsStartProcess,
  pmsConfigHeaders,
  pmsAddingMimeParts,
  pmsLoginSMTP,
  pmsStartSends,
  pmsSendTo,
  pmsSendCC,
  pmsSendBCC,
  pmsSendReplyTo,
  pmsSendData,
  pmsLogoutSMTP,
  pmsDone,
  pmsError
};

enum TMailAttachmentDisposition { adAttachment, adInline };

// The charset's name in a MIME header ("UTF-8", "windows-1252", ...).
std::string MimeCharsetName(TMimeChar charset);
// The charset's name for the code-page conversion of the platform.
const char* IconvCharsetName(TMimeChar charset);

}  // namespace fiscal::mail
