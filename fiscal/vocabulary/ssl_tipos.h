#pragma once
// The security facade's choices of back-end and TLS version. The settings store them by ordinal
// in their INI files, so the member order is fixed.

namespace fiscal {

enum TSSLCryptLib : int { cryNone, cryOpenSSL, cryCapicom, cryWinCrypt };
enum TSSLHttpLib : int { httpNone, httpWinINet, httpWinHttp, httpOpenSSL, httpIndy };
enum TSSLXmlSignLib : int { xsNone, xsXmlSec, xsMsXml, xsMsXmlCapicom, xsLibXml2 };
enum TSSLType : int { LT_all, LT_SSLv2, LT_SSLv3, LT_TLSv1, LT_TLSv1_1, LT_TLSv1_2, LT_TLSv1_3, LT_SSHv2 };
enum TSSLStoreLocation : int { slMemory, slLocalMachine, slCurrentUser, slActiveDirectory, slSmartCard };
enum TSSLHashOutput : int { outHexa, outBase64, outBinary };

}  // namespace fiscal
