#pragma once
// A component made with the fakes, its folders in a temporary root, the schema folder the
// project's schemas, the zoned times at the state's offset and a security code for the NFC-e.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fiscal/component/fyxo_nfe.h"
#include "tests/fiscal/component/fakes_nfe.h"
#include "tests/fiscal/nfe/nfe_factory.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace fiscal::teste {

class ComponenteTeste : public testing::Test {
 protected:
  testsupport::TempDir raiz;
  testsupport::ScopedEnv env{"CORVANEX_ROOT", raiz.path().c_str()};
  FabricaFicticia fabrica;
  FyxoNFe nfe{&fabrica};
  ImpressoraGravadora impressora;
  std::vector<std::string> log;

  void SetUp() override {
    nfetest::UsarFusoDoEstado();
    auto& c = nfe.Configuracoes();
    c.Arquivos().setPathSchemas(pastaSchemas());
    c.Arquivos().setPathSalvar((raiz / "salvar").string());
    c.Arquivos().setPathNFe((raiz / "notas").string());
    c.Arquivos().setSalvar(false);
    c.WebServices().setUF("SP");
    c.WebServices().TimeZoneConf().setModoDeteccao(tzPCN);
    c.Geral().setIdCSC("1");
    c.Geral().setCSC("123456789012345678901234567890123456");
    impressora.pastaPDF = raiz.path().string();
  }

  // Logs every line and marks it handled, so operations go on after their errors.
  void tratarLog() {
    nfe.OnGerarLog = [this](const std::string& linha, bool& tratado) {
      log.push_back(linha);
      tratado = true;
    };
  }

  // A note of the collection holding a valid NF-e, unsigned, numbered nNF.
  NotaFiscal& notaValida(int nNF = 1) {
    NotaFiscal& n = nfe.NotasFiscais().Add();
    n.NFe() = nfetest::NotaValida();
    n.NFe().Ide.nNF = nNF;
    semAssinatura(n.NFe());
    return n;
  }

  static void semAssinatura(nfe::NFe& n) {
    n.signature.DigestValue.clear();
    n.signature.SignatureValue.clear();
    n.signature.X509Certificate.clear();
  }


 public:
  // The XML of a valid note numbered nNF, as the writer gives it (no declaration), optionally
  // with an authorisation protocol (a processed note).
  static std::string xmlNota(int nNF, int cStat = 0) {
    nfe::NFe n = nfetest::NotaValida();
    n.Ide.nNF = nNF;
    if (cStat) {
      n.procNFe.tpAmb = n.Ide.tpAmb;
      n.procNFe.verAplic = "SP_NFE_PL_009_V4";
      n.procNFe.nProt = "135200000000123";
      n.procNFe.digVal = kDigestFixo;
      n.procNFe.cStat = cStat;
      n.procNFe.xMotivo = "Autorizado o uso da NF-e";
      n.procNFe.dhRecbto = platform::DateTime(2026, 12, 1, 10, 0, 0);
      n.procNFe.Versao = "4.00";
    }
    return nfetest::Escrever(n).xml;
  }
};

}  // namespace fiscal::teste
