/*
 * Stores what an item says about its product, with Prod as the root that DetCollectionItem embeds.
 * Repeatable groups are lists, and a DI nests its own list of adi. The vehicle and fuel groups are
 * plain members, so they exist for every product and their use has to be judged from their fields.
 * The groups do not update one another, and apart from the fuel description nothing is worked out
 * from the stored values.
 */
#pragma once
// The product of an item (prod) with its sub-groups: NVE codes, import declarations, export details,
// batches, vehicle, medicines, weapons, fuel and presumed credits.

#include "fiscal/nfe/nfe_tipos.h"

namespace fiscal::nfe {

struct NVECollectionItem {
  std::string NVE;
};
using NVECollection = FyxoObjectList<NVECollectionItem>;

struct AdiCollectionItem {  // adi of a DI
  int32_t nAdicao = 0;
  int32_t nSeqAdi = 0;
  std::string cFabricante;
  Currency vDescDI;
  std::string nDraw;
};
using AdiCollection = FyxoObjectList<AdiCollectionItem>;

struct DICollectionItem {  // DI, import declaration
  std::string nDi;
  DateTime dDi;
  std::string xLocDesemb;
  std::string UFDesemb;
  DateTime dDesemb;
  // A new declaration already says tvMaritima, and tiContaPropria below, so both must be set for
  // any other case.
  TpcnTipoViaTransp tpViaTransp = tvMaritima;
  Currency vAFRMM;
  TpcnTipoIntermedio tpIntermedio = tiContaPropria;
  std::string CNPJ;
  std::string UFTerceiro;
  std::string cExportador;
  AdiCollection adi;
};
using DICollection = FyxoObjectList<DICollectionItem>;

struct detExportCollectionItem {
  std::string nDraw;
  std::string nRE;
  std::string chNFe;
  Currency qExport;
};
using detExportCollection = FyxoObjectList<detExportCollectionItem>;

// Batch data kept apart from medCollectionItem, which has its own nLote, qLote, dFab and dVal;
// changing one does not touch the other.
struct RastroCollectionItem {  // rastro, one batch
  std::string nLote;
  Currency qLote;
  DateTime dFab;
  DateTime dVal;
  std::string cAgreg;
};
using RastroCollection = FyxoObjectList<RastroCollectionItem>;

struct veicProd {
  TpcnTipoOperacao tpOP = toVendaConcessionaria;
  std::string chassi;
  std::string cCor;
  std::string xCor;
  std::string pot;
  std::string Cilin;
  std::string pesoL;
  std::string pesoB;
  std::string nSerie;
  // Kept as text, so "02" keeps its leading zero and an unknown code survives unchanged; tpVeic
  // and espVeic are integers and would hold just 2.
  std::string tpComb;
  std::string nMotor;
  std::string CMT;
  std::string dist;
  int32_t anoMod = 0;
  int32_t anoFab = 0;
  std::string tpPint;
  int32_t tpVeic = 0;
  int32_t espVeic = 0;
  std::string VIN;
  TpcnCondicaoVeiculo condVeic = cvAcabado;
  std::string cMod;
  std::string cCorDENATRAN;
  int32_t lota = 0;
  int32_t tpRest = 0;

  // The fuel description of the numeric tpComb code ("02 - GASOLINA"); tpComb itself for a code
  // outside 1..18 (a text that is no number counts as 0).
  std::string getCombDescricao() const;
  // Delegates, so both names give the same text.
  std::string CombDescricao() const { return getCombDescricao(); }
};

struct medCollectionItem {
  std::string cProdANVISA;
  std::string xMotivoIsencao;
  std::string nLote;
  Currency qLote;
  DateTime dFab;
  DateTime dVal;
  Currency vPMC;
};
using medCollection = FyxoObjectList<medCollectionItem>;

struct armaCollectionItem {
  TpcnTipoArma tpArma = taUsoPermitido;
  std::string nSerie;
  std::string nCano;
  std::string descr;
};
using armaCollection = FyxoObjectList<armaCollectionItem>;

struct CIDE {
  Currency qBCProd;
  Currency vAliqProd;
  Currency vCIDE;
};

struct ICMSComb {
  Currency vBCICMS;
  Currency vICMS;
  Currency vBCICMSST;
  Currency vICMSST;
};

struct ICMSInter {
  Currency vBCICMSSTDest;
  Currency vICMSSTDest;
};

struct ICMSCons {
  Currency vBCICMSSTCons;
  Currency vICMSSTCons;
  std::string UFcons;
};

struct encerrante {
  int32_t nBico = 0;
  int32_t nBomba = 0;
  int32_t nTanque = 0;
  Currency vEncIni;
  Currency vEncFin;
};

// A blend takes one entry per origin, for example two with pOrig 60 and 40; the sum is not checked
// here.
struct origCombCollectionItem {
  TindImport indImport = iiNacional;
  int32_t cUFOrig = 0;
  Currency pOrig;
};
using origCombCollection = FyxoObjectList<origCombCollectionItem>;

struct Comb {  // comb, fuel
  int32_t cProdANP = 0;
  Currency pMixGN;
  std::string descANP;
  Currency pGLP;
  Currency pGNn;
  Currency pGNi;
  Currency vPart;
  std::string CODIF;
  Currency qTemp;
  // Separate from ICMSCons.UFcons; setting one leaves the other as it was.
  std::string UFcons;
  nfe::CIDE CIDE;
  // The type cannot be called ICMS too: nfe_imposto.h defines that name in the same namespace, and
  // nfe_det.h includes both headers.
  ICMSComb ICMS;
  nfe::ICMSInter ICMSInter;
  nfe::ICMSCons ICMSCons;
  nfe::encerrante encerrante;
  Currency pBio;
  origCombCollection origComb;
};

struct CredPresumidoCollectionItem {  // gCred
  std::string cCredPresumido;
  // Doubles, unlike the Currency amounts elsewhere in the item, so sums and equality tests on them
  // are subject to binary rounding.
  double pCredPresumido = 0;
  double vCredPresumido = 0;
};
using CredPresumidoCollection = FyxoObjectList<CredPresumidoCollectionItem>;

struct Prod {  // prod
  std::string cProd;
  // The item's number lives here, not in DetCollectionItem, and stays 0 until set; it does not
  // follow the position in the list.
  int32_t nItem = 0;
  std::string cEAN;
  std::string cBarra;
  std::string xProd;
  std::string NCM;
  NVECollection NVE;
  std::string EXTIPI;
  std::string CFOP;
  std::string uCom;
  Currency qCom;
  // A double, as is vUnTrib, because a Currency holds four decimal places: a unit price of 1.23456
  // would lose its last digit there.
  double vUnCom = 0;
  Currency vProd;
  std::string cEANTrib;
  std::string cBarraTrib;
  std::string uTrib;
  Currency qTrib;
  double vUnTrib = 0;
  Currency vFrete;
  Currency vSeg;
  Currency vDesc;
  Currency vOutro;
  // A new product is marked as not counting towards the note's total, so code building an item
  // must set this for ordinary goods.
  TpcnIndicadorTotal IndTot = itNaoSomaTotalNFe;
  DICollection DI;
  std::string xPed;
  std::string nItemPed;
  detExportCollection detExport;
  RastroCollection rastro;
  nfe::veicProd veicProd;
  medCollection med;
  armaCollection arma;
  Comb comb;
  std::string nRECOPI;
  std::string nFCI;
  std::string CEST;
  TpcnIndEscala indEscala = ieNenhum;
  std::string CNPJFab;
  std::string cBenef;
  CredPresumidoCollection CredPresumido;

  // Stores the text unchanged.
  void setCFOP(const std::string& value) { CFOP = value; }
};

}  // namespace fiscal::nfe
