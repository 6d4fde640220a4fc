#pragma once
// The infNFe attributes and the ide group with its referenced documents (NFref).

#include "fiscal/nfe/nfe_tipos.h"

namespace fiscal::nfe {

// Attributes of the infNFe element.
struct InfNFe {
  std::string ID;      // "NFe" + the 44-digit access key
  double Versao = 0;   // layout version as a number (2.00, 3.00, 3.10, 4.00)
};

struct RefNF {  // refNF
  int32_t cUF = 0;
  std::string AAMM;
  std::string CNPJ;
  int32_t modelo = 0;
  int32_t serie = 0;
  int32_t nNF = 0;
};

struct RefNFP {  // refNFP
  int32_t cUF = 0;
  std::string AAMM;
  std::string CNPJCPF;
  std::string IE;
  std::string modelo;
  int32_t serie = 0;
  int32_t nNF = 0;
};

struct RefECF {  // refECF
  TpcnECFModRef modelo = ECFModRefVazio;
  std::string nECF;
  std::string nCOO;
};

// One referenced document.
struct NFrefCollectionItem {
  std::string refNFe;
  std::string refNFeSig;
  std::string refCTe;
  nfe::RefNF RefNF;
  nfe::RefNFP RefNFP;
  nfe::RefECF RefECF;
};
using NFrefCollection = FyxoObjectList<NFrefCollectionItem>;

struct Ide {  // ide
  int32_t cUF = 0;
  int32_t cNF = 0;
  std::string natOp;
  TpcnIndicadorPagamento indPag = ipVista;
  int32_t modelo = 0;
  int32_t serie = 0;
  int32_t nNF = 0;
  DataHoraFuso dEmi;
  DataHoraFuso dSaiEnt;
  DateTime hSaiEnt;  // time of day only
  TpcnTipoNFe tpNF = tnEntrada;
  TpcnDestinoOperacao idDest = doInterna;
  int32_t cMunFG = 0;
  NFrefCollection NFref;
  TpcnTipoImpressao tpImp = tiSemGeracao;
  TpcnTipoEmissao tpEmis = teNormal;
  int32_t cDV = 0;
  TpcnTipoAmbiente tpAmb = taProducao;
  TpcnFinalidadeNFe finNFe = fnNormal;
  TpcnConsumidorFinal indFinal = cfNao;
  TpcnPresencaComprador indPres = pcNao;
  TindIntermed indIntermed = iiSemOperacao;
  TpcnProcessoEmissao procEmi = peAplicativoContribuinte;
  std::string verProc;
  DataHoraFuso dhCont;
  std::string xJust;
};

}  // namespace fiscal::nfe
