#pragma once
// Transport (transp): carrier, retained ICMS, vehicle, trailers and volumes with their seals.

#include "fiscal/nfe/nfe_tipos.h"

namespace fiscal::nfe {

struct Transporta {  // the carrier
  std::string CNPJCPF;
  std::string xNome;
  std::string IE;
  std::string xEnder;
  std::string xMun;
  std::string UF;
};

struct retTransp {  // ICMS retained on transport
  Currency vServ;
  Currency vBCRet;
  Currency pICMSRet;
  Currency vICMSRet;
  std::string CFOP;
  int32_t cMunFG = 0;
};

struct veicTransp {
  std::string placa;
  std::string UF;
  std::string RNTC;
};

struct reboqueCollectionItem {  // one trailer
  std::string placa;
  std::string UF;
  std::string RNTC;
};
using reboqueCollection = FyxoObjectList<reboqueCollectionItem>;

struct LacresCollectionItem {  // one seal
  std::string nLacre;
};
using LacresCollection = FyxoObjectList<LacresCollectionItem>;

struct VolCollectionItem {  // vol
  int32_t qVol = 0;
  std::string esp;
  std::string marca;
  std::string nVol;
  Currency pesoL;
  Currency pesoB;
  LacresCollection Lacres;
};
using VolCollection = FyxoObjectList<VolCollectionItem>;

struct Transp {
  TpcnModalidadeFrete modFrete = mfContaEmitente;
  nfe::Transporta Transporta;
  nfe::retTransp retTransp;
  nfe::veicTransp veicTransp;
  VolCollection Vol;
  reboqueCollection Reboque;
  std::string vagao;
  std::string balsa;
};

}  // namespace fiscal::nfe
