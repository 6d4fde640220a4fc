// bench_frontend's resgatar and redirect modes as an outside checker drives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <regex>

#include "platform/text.h"
#include "tests/frontend/fiscal_fixture.h"
#include "tests/frontend/importacao/nota_assinada.h"
#include "tests/frontend/importacao/nota_xml.h"
#include "tests/support/fake_sefaz.h"
#include "tests/support/run_command.h"

namespace {

std::string rodar(const std::string& args, int* status = nullptr) {
  const testsupport::CommandResult r = testsupport::runCommand(std::string(BENCH_FRONTEND) + " " + args + " 2>/dev/null");
  if (status) *status = r.status;
  return r.output;
}

class BenchResgateTest : public FiscalFixture {
 protected:
  void SetUp() override {
    FiscalFixture::SetUp();
    testsupport::TestDatabase::truncate({"nfe_dados", "nfe_produto_nota", "nfe_frete", "nfe_fatura", "movimento_estoque"});
    db->executarSql("update nfe_info set NUMERO = 70 where MODELO = 65");
    db->executarSql("update nfe_info set NUMERO = 41 where MODELO = 55");
    // The rescue asks the authority of the settings file in the root folder about each note.
    testnota::consultarNaAutoridade(*componentes, raiz.path(), sefaz);
  }
  // resgatar with the fake authority's CA trusted.
  std::string resgatar(const std::string& arquivo, int* status) {
    return rodar("resgatar --ca " + sefazteste::pki("ca-rfb.pem") + " " + arquivo, status);
  }
  void TearDown() override {
    db->executarSql("update nfe_info set NUMERO = 0 where NFE_INFO_ID in (1, 2)");
    if (!crtAnterior.empty())
      db->executarSql("update emitente set CRT = ? where NFE_EMITENTE_ID = 1", {QString::fromStdString(crtAnterior)});
    FiscalFixture::TearDown();
  }
  testsupport::FakeSefaz sefaz{sefazteste::configuracao()};
  testsupport::TempDir pasta;
  std::string crtAnterior;  // the shop's regime before a test set its own
};

TEST_F(BenchResgateTest, ResgatarPrintsTheRecordedRowOnceAndTheLastNumber) {
  testnota::NotaXml n;
  n.nNF = 77;
  const std::string arquivo = testnota::gravarAutorizada(n, pasta.path(), sefaz);
  int status = -1;
  const std::string primeira = resgatar(arquivo, &status);
  EXPECT_EQ(status, 0);
  const std::string id = scalar("select NFE_DADOS_ID from nfe_dados");
  EXPECT_EQ(primeira, "arquivo: Abrir XML -> " + arquivo + "\nresgate NFE_DADOS_ID=" + id + " CHAVENFE=" + n.chave() +
                          " NUMERO=77 PROTOCOLO=" + testnota::nProtDe(testsupport::readFile(arquivo)) +
                          "\nnfe_info NUMERO=77\n");
  // Recorded already, authorised: nothing written and the run ends well.
  EXPECT_EQ(resgatar(arquivo, &status),
            "arquivo: Abrir XML -> " + arquivo + "\nmensagem: essa NFC-e já existe no sistema\nnfe_info NUMERO=77\n");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(scalar("select count(*) from nfe_dados"), "1");
  // A note without its authorisation is not recorded, and the run says so by its status.
  testnota::NotaXml semProtocolo;
  semProtocolo.nNF = 78;
  semProtocolo.protocolo = false;
  const std::string outro = semProtocolo.gravar(pasta.path());
  EXPECT_EQ(resgatar(outro, &status),
            "arquivo: Abrir XML -> " + outro +
                "\nmensagem: Esta NFC-e não tem protocolo de autorização: não pode ser registrada como autorizada.\n"
                "nfe_info NUMERO=77\n");
  EXPECT_EQ(status, 1);
  // A note changed after signing is not recorded either.
  testnota::NotaXml alterada;
  alterada.nNF = 79;
  const std::string mexida = testnota::gravarArquivo(
      pasta.path(), "mexida.xml",
      platform::replaceAll(testnota::xmlAutorizado(alterada), "<qCom>2.0000</qCom>", "<qCom>0.2000</qCom>"));
  EXPECT_EQ(resgatar(mexida, &status),
            "arquivo: Abrir XML -> " + mexida +
                "\nmensagem: A assinatura do XML não confere: o arquivo foi alterado depois de assinado.\n"
                "nfe_info NUMERO=77\n");
  EXPECT_EQ(status, 1);
  // A note the authority never authorised is not recorded: the run asks it.
  testnota::NotaXml desconhecida;
  desconhecida.nNF = 80;
  const std::string naoEnviada = testnota::gravarAutorizada(desconhecida, pasta.path());
  EXPECT_EQ(resgatar(naoEnviada, &status),
            "arquivo: Abrir XML -> " + naoEnviada +
                "\nmensagem: A SEFAZ não confirma esta nota: 217 - Rejeicao: NF-e nao consta na base de dados da "
                "SEFAZ.\nnfe_info NUMERO=77\n");
  EXPECT_EQ(status, 1);
  EXPECT_EQ(scalar("select count(*) from nfe_dados"), "1");
  rodar("resgatar", &status);
  EXPECT_EQ(status, 2);
}

TEST_F(BenchResgateTest, RedirectRecordsTheOriginAndCompletesTheNewNoteAsTheNfeModeDoes) {
  // A shop of the normal regime: the redirected goods keep the supplier's CST, and the note is
  // completed without a clerk's CSOSN (the run would otherwise depend on the regime an earlier test
  // left).
  crtAnterior = scalar("select CRT from emitente where NFE_EMITENTE_ID = 1");
  db->executarSql("update emitente set CRT = 3 where NFE_EMITENTE_ID = 1");
  testnota::NotaXml n;
  n.modelo = 55;
  n.tpImp = 1;
  n.CNPJ = "52998224725";
  n.itens[0].qCom = "4.0000";
  n.itens[0].vUnCom = "2.5000000000";
  n.itens[0].vProd = "10.00";
  n.vProd = "10.00";
  n.vNF = "10.00";
  const std::string arquivo = n.gravar(pasta.path());
  int status = -1;
  const std::string s = rodar("redirect " + arquivo + " --total 20.00 --customer 1 --cfop 5102 --action save --view no",
                              &status);
  EXPECT_EQ(status, 0) << s;
  const std::string origem = scalar("select NFE_DADOS_ID from nfe_dados where TIPONF = 0");
  const std::string nova = scalar("select NFE_DADOS_ID from nfe_dados where NFE_DADOS_ID <> " + origem);
  EXPECT_EQ(std::stoi(nova), std::stoi(origem) + 1);
  EXPECT_NE(s.find("origem NFE_DADOS_ID=" + origem + "\n"), std::string::npos) << s;
  const std::string chave = scalar("select CHAVENFE from nfe_dados where NFE_DADOS_ID = " + nova);
  EXPECT_NE(s.find("nfe NFE_DADOS_ID=" + nova + " NUMERO=42 EMITIDA=N CHAVENFE=" + chave + " PROTOCOLO= VALOR_NF=20.00\n"),
            std::string::npos)
      << s;
  EXPECT_EQ(scalar("select concat(QUANT_COM, ' x ', VALOR_UNIT_COM) from nfe_produto_nota where NFE_DADOS_ID = " + nova),
            "4 x 5");
  // A cancelled dialog: nothing recorded, the note without items.
  EXPECT_NE(rodar("redirect '' --total 1").find("origem NFE_DADOS_ID=0\n"), std::string::npos);
  EXPECT_EQ(rodar("redirect " + arquivo, &status), "");
  EXPECT_EQ(status, 2);
}

// Not a test: the figures of the README's 990-item rescue, run by hand (--gtest_also_run_disabled_tests
// with --gtest_filter='*Resgata990*'). Each round restores the books as they were and rescues the
// same authorised 990-item note (each item of a product, paid in two types) with this build's
// bench_frontend and, when $BENCH_FRONTEND_ANTES names another build, with that one, alternating;
// it prints each run's "resgatar MS" and the medians. $RODADAS rounds (default 7).
TEST_F(BenchResgateTest, DISABLED_Resgata990ItensParaOREADME) {
  db->executarSql("delete from produto where cProd like 'P1___'");
  testnota::NotaXml n;
  n.nNF = 990;
  n.itens.clear();
  std::string valores;
  for (int i = 1; i <= 990; ++i) {
    testnota::ItemXml it;
    it.cProd = "P" + std::to_string(1000 + i);
    it.xProd = "PRODUTO " + std::to_string(i);
    it.qCom = "1.0000";
    it.vUnCom = "1.0000000000";
    it.vProd = "1.00";
    n.itens.push_back(it);
    valores += std::string(valores.empty() ? "" : ", ") + "('" + it.cProd + "', '" + it.xProd + "', 'UN', 1)";
  }
  db->executarSql("insert into produto (cProd, xProd, uCom, vUnCom) values " + valores);
  n.vProd = n.vNF = "990.00";
  n.detPag = "<detPag><tPag>01</tPag><vPag>500.00</vPag></detPag><detPag><tPag>03</tPag><vPag>490.00</vPag></detPag>";
  const std::string arquivo = testnota::gravarAutorizada(n, pasta.path(), sefaz);
  const char* antes = std::getenv("BENCH_FRONTEND_ANTES");
  const int rodadas = std::getenv("RODADAS") ? std::atoi(std::getenv("RODADAS")) : 7;
  std::vector<std::pair<std::string, std::string>> programas{{"novo", BENCH_FRONTEND}};
  if (antes && *antes) programas.emplace_back("antes", antes);
  std::map<std::string, std::vector<double>> tempos;
  for (int r = 0; r < rodadas; ++r) {
    for (size_t k = 0; k < programas.size(); ++k) {
      const auto& [nome, programa] = programas[(k + r) % programas.size()];
      testsupport::TestDatabase::truncate(
          {"nfe_dados", "nfe_produto_nota", "movimento_estoque", "estoque", "nfe_pagamento", "financeiro", "nfe_xml"});
      db->executarSql("update nfe_info set NUMERO = 70 where MODELO = 65");
      const testsupport::CommandResult c = testsupport::runCommand(
          programa + " resgatar --ca " + sefazteste::pki("ca-rfb.pem") + " " + arquivo + " 2>&1 >/dev/null");
      std::smatch m;
      ASSERT_TRUE(std::regex_search(c.output, m, std::regex("resgatar ([0-9.]+) ms"))) << c.output;
      ASSERT_EQ(scalar("select count(*) from movimento_estoque"), "990") << nome;
      tempos[nome].push_back(std::stod(m[1].str()));
      std::cout << nome << " " << m[1].str() << " ms\n";
    }
  }
  db->executarSql("delete from produto where cProd like 'P1___'");
  for (auto& [nome, t] : tempos) {
    std::sort(t.begin(), t.end());
    std::cout << nome << ": " << t.front() << "-" << t.back() << " ms, mediana " << t[t.size() / 2] << " ms\n";
  }
}

}  // namespace
