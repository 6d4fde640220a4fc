#pragma once
// The named combinations of the facade's three back-ends that the general settings offer.

#include "fiscal/vocabulary/ssl_tipos.h"

namespace fiscal {

enum TSSLLib : int { libNone, libOpenSSL, libCapicom, libCapicomSoapRuntime, libWinCrypt, libCustom };

struct SSLLibCombinacao {
  TSSLLib lib;
  TSSLCryptLib crypt;
  TSSLHttpLib http;
  TSSLXmlSignLib xmlSign;
};

// Every member but libCustom, which leaves the back-ends as they are.
inline constexpr SSLLibCombinacao SSLLibCombinacoes[] = {
    {libNone, cryNone, httpNone, xsNone},
    {libOpenSSL, cryOpenSSL, httpOpenSSL, xsLibXml2},
    {libCapicom, cryCapicom, httpWinINet, xsMsXmlCapicom},
    {libCapicomSoapRuntime, cryCapicom, httpIndy, xsMsXmlCapicom},
    {libWinCrypt, cryWinCrypt, httpWinHttp, xsLibXml2},
};

}  // namespace fiscal
