#pragma once
// The sections of the NF-e INI text, by part of the note: each part writes its sections into the
// text and reads them back into the tree. NotaFiscal's LerArqIni and GerarNFeIni call them in
// the text's order.

#include <string>

#include "fiscal/component/ini/nfe_ini_motor.h"
#include "fiscal/nfe/nfe.h"

namespace fiscal::ini {

// What the reader's defaults take from the component's settings.
struct PadroesLeitura {
  std::string tpAmb;   // the configured environment's code
  std::string tpEmis;  // the configured emission form's code
  std::string versao;  // the configured layout version ("4.00")
};

// infNFe, identification, referenced documents, issuer, Avulsa, recipient, pick-up and delivery.
void EscreverCabecalho(EscritorIni& w, const nfe::NFe& n);
void LerCabecalho(const platform::IniText& ini, nfe::NFe& n, const PadroesLeitura& padroes);
// The authorised readers (autXML).
void EscreverAutXML(EscritorIni& w, const nfe::NFe& n);
void LerAutXML(const platform::IniText& ini, nfe::NFe& n);

// Each item: product, its detail lists and groups, its taxes and its observations.
void EscreverItens(EscritorIni& w, const nfe::NFe& n);
void LerItens(const platform::IniText& ini, nfe::NFe& n);
// The taxes of item i (1-based) alone.
void EscreverImpostos(EscritorIni& w, const nfe::DetCollectionItem& det, int i);
void LerImpostos(const platform::IniText& ini, nfe::DetCollectionItem& det, int i);

// Totals and transport (carrier); then trailers, volumes with seals, billing and payments.
void EscreverTotaisETransporte(EscritorIni& w, const nfe::NFe& n);
void EscreverVolumesCobrancaPagamentos(EscritorIni& w, const nfe::NFe& n);
void LerTotaisTransporteCobrancaPagamentos(const platform::IniText& ini, nfe::NFe& n);

// Intermediary, additional information, export, purchase, sugar cane, NFC-e supplement,
// technical responsible, agricultural groups and (written only) the protocol.
void EscreverFecho(EscritorIni& w, const nfe::NFe& n);
void LerFecho(const platform::IniText& ini, nfe::NFe& n);

}  // namespace fiscal::ini
