#pragma once
// A component at a fixed time (10/12/2026 10:00, the machine's own zone) with São Paulo's
// production web services, and the valid NF-e and NFC-e that pass every business rule: each test
// changes one field and reads the exact error text.

#include <gtest/gtest.h>

#include <string>

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/vocabulary/chave_acesso.h"
#include "platform/clock.h"
#include "tests/fiscal/component/fakes_nfe.h"
#include "tests/fiscal/nfe/nfe_factory.h"

namespace fiscal::teste {

inline const platform::DateTime kAgora(2026, 12, 10, 10, 0, 0);
inline constexpr const char* kCabecalho = "Erro(s) nas Regras de negócios da nota: ";

// A date-time `minutos` after now (before, when negative).
inline platform::DateTime minutosDeAgora(int64_t minutos) { return kAgora.addSeconds(minutos * 60); }
inline platform::DateTime diasDeAgora(int64_t dias) { return kAgora.addSeconds(dias * 86400); }

// The access key of the note's fields (the key a note changed in a keyed field gets anew).
inline void rechavear(nfe::NFe& n) {
  const nfe::Ide& i = n.Ide;
  n.infNFe.ID = "NFe" + GerarChaveAcesso(i.cUF, i.dEmi, n.Emit.CNPJCPF, i.serie, i.nNF,
                                         std::stoi(TpEmisToStr(i.tpEmis)), i.cNF, i.modelo);
}

inline nfe::NFe nfeValida() {
  nfe::NFe n = nfetest::NotaValida();
  n.Ide.cNF = 24681357;
  n.Ide.dEmi = minutosDeAgora(-60);
  n.Ide.dSaiEnt = platform::DateTime();
  n.Det[0].Prod.cEAN = "SEM GTIN";
  n.Det[0].Prod.cEANTrib = "SEM GTIN";
  // The company without state registration buys as a final consumer (696).
  n.Ide.indFinal = cfConsumidorFinal;
  rechavear(n);
  return n;
}

// The valid NF-e sent to a person (CPF, not a contributor) in Rio de Janeiro: an interstate exit
// under CFOP 6102 whose item (CST 00, 18 % on 3,00) carries the destination state's share, Rio's
// 20 % (with 2 % FCP) less the interstate 12 %.
inline nfe::NFe nfeInterestadualValida() {
  nfe::NFe n = nfeValida();
  n.Ide.idDest = doInterestadual;
  n.Dest.CNPJCPF = nfetest::kCPFValido;
  n.Dest.xNome = "CLIENTE PESSOA FISICA";
  n.Dest.EnderDest.UF = "RJ";
  n.Dest.EnderDest.cMun = 3304557;
  n.Dest.EnderDest.xMun = "RIO DE JANEIRO";
  n.Dest.EnderDest.CEP = 20010000;
  n.Det[0].Prod.CFOP = "6102";
  nfe::ICMS& icms = n.Det[0].Imposto.ICMS;
  icms.pICMS = platform::Currency::fromInt(12);
  icms.vICMS = platform::Currency::fromDouble(0.36);
  n.Total.ICMSTot.vICMS = icms.vICMS;
  nfe::ICMSUFDest& u = n.Det[0].Imposto.ICMSUFDest;
  u.vBCUFDest = u.vBCFCPUFDest = platform::Currency::fromInt(3);
  u.pFCPUFDest = platform::Currency::fromInt(2);
  u.pICMSUFDest = platform::Currency::fromInt(20);
  u.pICMSInter = platform::Currency::fromInt(12);
  u.pICMSInterPart = platform::Currency::fromInt(100);
  u.vFCPUFDest = platform::Currency::fromDouble(0.06);
  u.vICMSUFDest = platform::Currency::fromDouble(0.24);
  nfe::ICMSTot& t = n.Total.ICMSTot;
  t.vFCPUFDest = u.vFCPUFDest;
  t.vICMSUFDest = u.vICMSUFDest;
  rechavear(n);
  return n;
}

inline nfe::NFe nfceValida() {
  nfe::NFe n = nfetest::NFCeValida();
  n.Ide.cNF = 24681357;
  n.Ide.dEmi = minutosDeAgora(-1);
  n.Dest.indIEDest = inNaoContribuinte;
  nfe::Prod& p = n.Det[0].Prod;
  p.cEAN = "SEM GTIN";
  p.cEANTrib = "SEM GTIN";
  nfe::ICMS& icms = n.Det[0].Imposto.ICMS;
  icms.vBC = icms.pICMS = icms.vICMS = platform::Currency();
  rechavear(n);
  return n;
}

inline platform::Currency C(double v) { return platform::Currency::fromDouble(v); }

class RegrasTeste : public testing::Test {
 protected:
  FabricaFicticia fabrica;
  FyxoNFe componente{&fabrica};
  platform::FixedClock relogio{kAgora};

  void SetUp() override { configurar(); }

  // The settings every case starts from.
  void configurar() {
    auto& c = componente.Configuracoes();
    c.setClock(relogio);
    c.WebServices().setUF("SP");
    c.WebServices().setAmbiente(taProducao);
    c.WebServices().TimeZoneConf().setModoDeteccao(tzSistema);
    c.Geral().setFormaEmissao(teNormal);
  }

  // Validates the tree in a new note of the collection; the note's text.
  std::string validar(const nfe::NFe& n, bool* resultado = nullptr) {
    componente.NotasFiscais().Clear();
    NotaFiscal& nota = componente.NotasFiscais().Add();
    nota.NFe() = n;
    const bool ok = nota.ValidarRegrasdeNegocios();
    if (resultado) *resultado = ok;
    return nota.ErroRegrasdeNegocios();
  }

  // The text a note numbered nNF gets for these lines.
  static std::string texto(int nNF, std::initializer_list<std::string> linhas) {
    std::string t = kCabecalho + std::to_string(nNF) + "\r\n";
    for (const std::string& l : linhas) t += l + "\r\n";
    return t;
  }
};

}  // namespace fiscal::teste
