/*
 * Gives each charset its MIME name and its conversion name, which differ only for CP1252.
 */
#include "fiscal/component/mail/mail_types.h"

namespace fiscal::mail {

std::string MimeCharsetName(TMimeChar charset) {
  switch (charset) {
    case ISO_8859_1: return "ISO-8859-1";
    case ISO_8859_15: return "ISO-8859-15";
    case CP1252: return "windows-1252";
    case UTF_8: break;
  }
  // A value outside the enumeration also ends here, as UTF-8.
  return "UTF-8";
}

const char* IconvCharsetName(TMimeChar charset) {
  switch (charset) {
    case ISO_8859_1: return "ISO-8859-1";
    case ISO_8859_15: return "ISO-8859-15";
    case CP1252: return "CP1252";
    case UTF_8: break;
  }
  return "UTF-8";
}

}  // namespace fiscal::mail
