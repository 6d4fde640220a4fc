/*
 * Gives the tests an authorised NFC-e with consistent totals, which they then change for their
 * case. Each item is 2 units at 5,00, the sum of the items feeds vProd, vNF and a single cash
 * payment, and the default of two items gives 20,00. Change an amount afterwards and the others do
 * not follow.
 */
#pragma once
// A small authorised NFC-e built in code, changed by each test to show its case.

#include "fiscal/nfe/nfe.h"

namespace testsupport {

// Agrees with the note below: state 35, 2401 for January 2024, the issuer's CNPJ, model 65, series
// 001 and number 000001234. Change those fields and this key together.
inline constexpr const char* kChaveNFCe = "35240112345678000195650010000012341000012345";

inline fiscal::nfe::NFe notaNFCe(int itens = 2) {
  using platform::Currency;
  fiscal::nfe::NFe n;
  n.infNFe.ID = std::string("NFe") + kChaveNFCe;
  n.infNFe.Versao = 4.0;
  n.Ide.cUF = 35;
  n.Ide.modelo = 65;
  n.Ide.serie = 1;
  n.Ide.nNF = 1234;
  n.Ide.dEmi = platform::DateTime(2024, 1, 15, 10, 30, 0);
  n.Ide.tpEmis = fiscal::teNormal;
  n.Ide.tpAmb = fiscal::taProducao;
  n.Emit.CNPJCPF = "12345678000195";
  n.Emit.xNome = "Loja Exemplo Ltda";
  n.Emit.xFant = "Loja Exemplo";
  n.Emit.IE = "111222333444";
  n.Emit.EnderEmit.xLgr = "Rua das Flores";
  n.Emit.EnderEmit.nro = "100";
  n.Emit.EnderEmit.xBairro = "Centro";
  n.Emit.EnderEmit.xMun = "São Paulo";
  n.Emit.EnderEmit.UF = "SP";
  n.Emit.EnderEmit.CEP = 1001000;
  Currency total;
  for (int i = 0; i < itens; ++i) {
    auto& d = n.Det.New();
    d.Prod.cProd = "P" + std::to_string(i + 1);
    d.Prod.cEAN = "SEM GTIN";
    d.Prod.xProd = "Produto de teste " + std::to_string(i + 1);
    d.Prod.uCom = "UN";
    d.Prod.qCom = Currency::fromInt(2);
    d.Prod.vUnCom = 5;
    d.Prod.vProd = Currency::fromInt(10);
    total += d.Prod.vProd;
  }
  n.Total.ICMSTot.vProd = total;
  n.Total.ICMSTot.vNF = total;
  auto& p = n.pag.New();
  p.tPag = fiscal::fpDinheiro;
  p.vPag = total;
  n.procNFe.nProt = "135240000012345";
  n.procNFe.cStat = 100;
  // One minute and five seconds after issue, so a text that prints the wrong time is noticed.
  n.procNFe.dhRecbto = platform::DateTime(2024, 1, 15, 10, 31, 5);
  n.infNFeSupl.qrCode = "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=35240112345678000195650010000012341000012345|2|1|1|ABCDEF";
  n.infNFeSupl.urlChave = "https://www.nfce.fazenda.sp.gov.br/consulta";
  return n;
}

}  // namespace testsupport
