#pragma once
// The choices of the security facade that the settings store by ordinal: the member order is part
// of the stored settings and never changes.

namespace fiscal {

enum TSSLCryptLib : int { cryNone, cryOpenSSL, cryCapicom, cryWinCrypt };

enum TSSLHttpLib : int { httpNone, httpWinINet, httpWinHttp, httpOpenSSL, httpIndy };

enum TSSLXmlSignLib : int { xsNone, xsXmlSec, xsMsXml, xsMsXmlCapicom, xsLibXml2 };

enum TSSLType : int { LT_all, LT_SSLv2, LT_SSLv3, LT_TLSv1, LT_TLSv1_1, LT_TLSv1_2, LT_TLSv1_3, LT_SSHv2 };

}  // namespace fiscal
