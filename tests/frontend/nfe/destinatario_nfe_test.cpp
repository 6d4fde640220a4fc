// Who the recipient of an NF-e is, on the shop's road: people saved through the person editor, the
// NF-e window driven through its controller, the notes sent to the stateful fake authority and read
// back as filed (the official schema, the program's business rules). A company's state registration
// makes it a taxpayer, "ISENTO" an exempt one (refused by the states that refuse it, 805) and an
// empty box no taxpayer at all; a buyer abroad either exports (immune, with the place of shipment)
// or buys at the counter as a foreign consumer (a sale within the state).

#include <gtest/gtest.h>

#include <QSqlQuery>

#include <string>
#include <vector>

#include "frontend/dados/operacao_da_nota.h"
#include "frontend/dados/regras_envio.h"
#include "fiscal/nfe/nfe_r.h"
#include "tests/frontend/nfe/nfe_fixture.h"

namespace {

using fiscal::inContribuinte;
using fiscal::inIsento;
using fiscal::inNaoContribuinte;

class DestinatarioNfeTest : public NfeNaAutoridadeFixture {
 protected:
  void TearDown() override {
    db->executarSql("update emitente set CRT = 1 where NFE_EMITENTE_ID = 1");
    NfeNaAutoridadeFixture::TearDown();
  }

  // A new note to `cliente` with the pen (2 × 10,00) and the notebook (1 × 15,00).
  FrmCadNfeDados& nota(long long cliente, std::optional<frontend::Exterior> exterior = std::nullopt) {
    if (janela) janela->FormDestroy();
    janela = std::make_unique<FrmCadNfeDados>(*fctx, ui);
    janela->FormActivate();
    janela->setCampo(janela->nota(), "CADASTRO_ID", static_cast<int>(cliente));
    janela->aoMudarDestinatario();
    if (exterior) janela->aoMudarExterior(*exterior);
    for (const auto& [produto, quant, preco] : {std::tuple{kCaneta, "2", "10"}, std::tuple{kCaderno, "1", "15"}}) {
      janela->produtoSelecionado = produto;
      janela->inserirDigitado(quant, preco, "");
    }
    EXPECT_EQ(janela->itens().size(), 2u) << (ui.shown.empty() ? "" : ui.shown.back().text);
    return *janela;
  }

  std::string coluna(const std::string& c) {
    return scalar("select " + c + " from nfe_dados where NFE_DADOS_ID = " + std::to_string(janela->idnfe));
  }

  // The authorised note as filed: valid by the official schema, the program's rules passing it.
  fiscal::nfe::NFe notaArquivada() {
    const std::string xml = testsupport::readFile(raiz / "Docs" / (coluna("CHAVENFE") + "-nfe.xml"));
    const auto erros =
        testsupport::validateAgainst(xml, std::string(VONDREL_SOURCE_ROOT) + "/schemas/nfe/procNFe_v4.00.xsd");
    EXPECT_TRUE(erros.empty()) << erros.front();
    fiscal::nfe::NFe n;
    fiscal::nfe::NFeR r(n);
    r.Leitor.setArquivo(xml);
    EXPECT_TRUE(r.LerXml());
    EXPECT_EQ(frontend::recusaPelasRegras(n, frontend::parametrosDasRegras(n, n.Ide.dEmi)), "");
    return n;
  }

  long long pessoa(int tipo, const std::string& nome, const std::string& documento, const std::string& ie,
                   const std::string& ibge, const std::string& pais = "") {
    testsupport::Caixas caixas = {{"NOME", nome},        {"CPF_CNPJ", documento}, {"LOGRADOURO", "RUA UM"},
                                  {"NUMERO", "10"},      {"BAIRRO", "CENTRO"},    {"CEP", "20040-020"}};
    if (!ie.empty()) caixas.push_back({"INSCEST", ie});
    return testsupport::pessoaPeloEditor(*ctx, ui, tipo, caixas, ibge, pais);
  }
};

TEST_F(DestinatarioNfeTest, TheRecipientsDocumentRegistrationAndStateDecideIndIEDestTheCfopAndTheShare) {
  // The issuer of the normal regime in SP, which refuses a recipient exempt from registration; RJ
  // takes one.
  db->executarSql("update emitente set CRT = 3 where NFE_EMITENTE_ID = 1");
  const struct Caso {
    const char* nome;
    int tipo;  // 0 CPF, 1 CNPJ, 2 abroad
    const char* ie;
    const char* uf;
    bool recusada;
    fiscal::TpcnindIEDest ind;
    const char* cfop;
    bool partilha;  // the destination's share (ICMSUFDest)
  } casos[] = {
      {"PESSOA SP", 0, "", "SP", false, inNaoContribuinte, "5102", false},
      {"PESSOA RJ", 0, "", "RJ", false, inNaoContribuinte, "6108", true},
      {"EMPRESA SEM IE SP", 1, "", "SP", false, inNaoContribuinte, "5102", false},
      {"EMPRESA SEM IE RJ", 1, "", "RJ", false, inNaoContribuinte, "6108", true},
      {"EMPRESA COM IE SP", 1, "110042490114", "SP", false, inContribuinte, "5102", false},
      {"EMPRESA COM IE RJ", 1, "99999993", "RJ", false, inContribuinte, "6102", false},
      {"EMPRESA ISENTA SP", 1, "ISENTO", "SP", true, inIsento, "", false},
      {"EMPRESA ISENTA RJ", 1, "ISENTO", "RJ", false, inIsento, "6102", false},
      {"BUYER ABROAD", 2, "", "EX", false, inNaoContribuinte, "7102", false},
      {"BUYER ABROAD ISENTO", 2, "ISENTO", "EX", false, inNaoContribuinte, "7102", false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const std::string uf = c.uf;
    const std::string ibge = uf == "SP" ? "3550308" : uf == "RJ" ? "3304557" : "9999999";
    const std::string documento = c.tipo == 0 ? "529.982.247-25" : c.tipo == 1 ? "11.444.777/0001-61" : "AB123456";
    const long long id = pessoa(c.tipo, c.nome, documento, c.ie, ibge, c.tipo == 2 ? "ARGENTINA" : "");
    ui.shown.clear();
    FrmCadNfeDados& j = nota(id);
    const std::string numeroAntes = scalar("select NUMERO from nfe_info where NFE_INFO_ID = 1");
    if (c.recusada) {
      EXPECT_FALSE(j.gravarNota());
      ASSERT_FALSE(ui.shown.empty());
      EXPECT_EQ(ui.shown.back().text, frontend::msgIsentoRecusado(c.nome, uf));
      EXPECT_EQ(ui.shown.back().text.rfind("Insc. Estadual de EMPRESA ISENTA SP: SP não aceita", 0), 0u);
      // Nothing numbered, nothing written.
      EXPECT_EQ(scalar("select NUMERO from nfe_info where NFE_INFO_ID = 1"), numeroAntes);
      EXPECT_EQ(scalar("select count(*) from nfe_dados where CADASTRO_ID = " + std::to_string(id)), "0");
      continue;
    }
    j.gravarEEnviar();
    ASSERT_TRUE(j.fechar) << (ui.shown.empty() ? "" : ui.shown.back().text);
    const fiscal::nfe::NFe n = notaArquivada();
    EXPECT_EQ(n.Dest.indIEDest, c.ind);
    // Whoever is no taxpayer buys as the final consumer.
    if (c.ind == inNaoContribuinte) EXPECT_EQ(n.Ide.indFinal, fiscal::cfConsumidorFinal);
    ASSERT_EQ(n.Det.Count(), 2);
    for (int i = 0; i < n.Det.Count(); ++i) {
      EXPECT_EQ(n.Det[i].Prod.CFOP, c.cfop) << i;
      EXPECT_EQ(n.Det[i].Imposto.ICMSUFDest.vICMSUFDest > platform::Currency(), c.partilha) << i;
    }
    EXPECT_EQ(n.Total.ICMSTot.vICMSUFDest > platform::Currency(), c.partilha);
  }
}

TEST_F(DestinatarioNfeTest, AnExportIsImmuneWithItsPlaceOfShipmentAndAForeignConsumerAtTheCounterBuysWithinTheState) {
  const long long argentino = pessoa(2, "COMPRADOR ARGENTINO SA", "AR20123456789", "", "9999999", "ARGENTINA");
  for (int crt : {1, 2, 3})
    for (const frontend::Exterior exterior : {frontend::Exterior::Exportacao, frontend::Exterior::Balcao}) {
      const bool exporta = exterior == frontend::Exterior::Exportacao;
      SCOPED_TRACE("CRT " + std::to_string(crt) + (exporta ? " exportação" : " balcão"));
      db->executarSql("update emitente set CRT = ? where NFE_EMITENTE_ID = 1", {crt});
      FrmCadNfeDados& j = nota(argentino, exterior);
      if (exporta) {
        j.setCampo(j.nota(), "EXPORTA_UF_SAIDA", QString("SP"));
        j.setCampo(j.nota(), "EXPORTA_LOCEXPORTA", QString("PORTO DE SANTOS"));
      }
      j.gravarEEnviar();
      ASSERT_TRUE(j.fechar) << (ui.shown.empty() ? "" : ui.shown.back().text);
      EXPECT_EQ(coluna("TIPO_EXTERIOR"), exporta ? "0" : "1");
      const fiscal::nfe::NFe n = notaArquivada();
      // The country chosen in the person editor.
      EXPECT_EQ(n.Dest.EnderDest.cPais, 639);
      EXPECT_EQ(n.Dest.EnderDest.xPais, "ARGENTINA");
      EXPECT_EQ(n.Dest.idEstrangeiro, "AR20123456789");
      EXPECT_EQ(n.Dest.indIEDest, inNaoContribuinte);
      EXPECT_EQ(n.Ide.idDest, exporta ? fiscal::doExterior : fiscal::doInterna);
      EXPECT_EQ(n.Ide.indPres, fiscal::pcPresencial);
      EXPECT_EQ(n.exporta.UFSaidaPais, exporta ? "SP" : "");
      EXPECT_EQ(n.exporta.xLocExporta, exporta ? "PORTO DE SANTOS" : "");
      if (!exporta) EXPECT_EQ(n.Ide.indFinal, fiscal::cfConsumidorFinal);
      ASSERT_EQ(n.Det.Count(), 2);
      for (int i = 0; i < n.Det.Count(); ++i) {
        SCOPED_TRACE(i);
        const auto& imp = n.Det[i].Imposto;
        EXPECT_EQ(n.Det[i].Prod.CFOP, exporta ? "7102" : "5102");
        if (exporta) {
          if (crt == 1)
            EXPECT_EQ(imp.ICMS.CSOSN, fiscal::csosn300);
          else
            EXPECT_EQ(imp.ICMS.CST, fiscal::cst41);
          EXPECT_EQ(imp.PIS.CST, fiscal::pis08);
          EXPECT_EQ(imp.COFINS.CST, fiscal::cof08);
        } else if (crt == 1) {
          // The product's own CSOSN (102 and 103), PIS and COFINS 01 as its record has them.
          EXPECT_EQ(imp.ICMS.CSOSN, i == 0 ? fiscal::csosn102 : fiscal::csosn103);
          EXPECT_EQ(imp.PIS.CST, fiscal::pis01);
        } else {
          EXPECT_EQ(imp.ICMS.CST, fiscal::cst00);
          EXPECT_EQ(imp.ICMS.pICMS, platform::Currency::fromDouble(i == 0 ? 18 : 12));
          EXPECT_EQ(imp.PIS.CST, fiscal::pis01);
          EXPECT_GT(imp.PIS.vPIS, platform::Currency());
        }
      }
      const auto& t = n.Total.ICMSTot;
      if (exporta) {
        EXPECT_EQ(t.vICMS, platform::Currency());
        EXPECT_EQ(t.vPIS, platform::Currency());
        EXPECT_EQ(t.vCOFINS, platform::Currency());
      } else if (crt != 1) {
        // 20,00 at 18 % and 15,00 at 12 %.
        EXPECT_EQ(t.vICMS, platform::Currency::fromDouble(5.40));
      }
    }
}

TEST_F(DestinatarioNfeTest, TheShipmentIsProposedAndAnExportWithoutItsPlaceIsRefusedBeforeANumberIsTaken) {
  const long long argentino = pessoa(2, "COMPRADOR ARGENTINO SA", "AR20123456789", "", "9999999", "ARGENTINA");
  const std::string cidade = scalar("select CIDADE from emitente where NFE_EMITENTE_ID = 1");
  ASSERT_FALSE(cidade.empty());
  // Never exported: the issuer's state and city.
  FrmCadNfeDados& j = nota(argentino);
  EXPECT_EQ(j.exterior(), frontend::Exterior::Exportacao);
  EXPECT_EQ(j.nota().fieldByName("EXPORTA_UF_SAIDA").toString().toStdString(), "SP");
  EXPECT_EQ(j.nota().fieldByName("EXPORTA_LOCEXPORTA").toString().toStdString(), cidade);

  for (const auto& [uf, local, legenda, mensagem] :
       {std::tuple{"SP", "  ", frontend::kLegendaLocalEmbarque, frontend::kMsgSemLocalEmbarque},
        std::tuple{"XX", "PORTO DE SANTOS", frontend::kLegendaUfEmbarque, frontend::kMsgUfEmbarqueInvalida},
        std::tuple{"EX", "PORTO DE SANTOS", frontend::kLegendaUfEmbarque, frontend::kMsgUfEmbarqueInvalida}}) {
    SCOPED_TRACE(std::string(uf) + "/" + local);
    j.setCampo(j.nota(), "EXPORTA_UF_SAIDA", QString(uf));
    j.setCampo(j.nota(), "EXPORTA_LOCEXPORTA", QString(local));
    ui.shown.clear();
    EXPECT_FALSE(j.gravarNota());
    EXPECT_EQ(j.campoRecusado, legenda);
    ASSERT_FALSE(ui.shown.empty());
    EXPECT_EQ(ui.shown.back().text, mensagem);
    EXPECT_EQ(scalar("select NUMERO from nfe_info where NFE_INFO_ID = 1"), "0");
    EXPECT_EQ(scalar("select count(*) from nfe_dados"), "0");
  }
  // A foreign consumer at the counter needs no place of shipment.
  j.aoMudarExterior(frontend::Exterior::Balcao);
  EXPECT_TRUE(j.gravarNota()) << (ui.shown.empty() ? "" : ui.shown.back().text);

  // Once exported through a port, the next export proposes it.
  FrmCadNfeDados& k = nota(argentino);
  k.setCampo(k.nota(), "EXPORTA_LOCEXPORTA", QString("PORTO DE PARANAGUA"));
  ASSERT_TRUE(k.gravarNota()) << (ui.shown.empty() ? "" : ui.shown.back().text);
  FrmCadNfeDados& l = nota(argentino);
  EXPECT_EQ(l.nota().fieldByName("EXPORTA_LOCEXPORTA").toString().toStdString(), "PORTO DE PARANAGUA");
}

TEST_F(DestinatarioNfeTest, ItemsAddedBeforeTheChoiceFollowIt) {
  db->executarSql("update emitente set CRT = 3 where NFE_EMITENTE_ID = 1");
  const long long argentino = pessoa(2, "COMPRADOR ARGENTINO SA", "AR20123456789", "", "9999999", "ARGENTINA");
  FrmCadNfeDados& j = nota(argentino);
  for (const ItemNota& i : j.itens()) {
    EXPECT_EQ(i.icms_cst, fiscal::cst41);
    EXPECT_EQ(i.pis_cst, "08");
    EXPECT_EQ(i.cfop, "7102");
    EXPECT_EQ(i.icms_valor, 0);
  }
  // At the counter the products' own taxes come back; as an export again they go.
  j.aoMudarExterior(frontend::Exterior::Balcao);
  for (const ItemNota& i : j.itens()) {
    EXPECT_EQ(i.icms_cst, fiscal::cst00);
    EXPECT_EQ(i.pis_cst, "01");
    EXPECT_EQ(i.cfop, "5102");
    EXPECT_GT(i.icms_valor, 0);
  }
  EXPECT_GT(j.nota().fieldByName("VALOR_ICMS").toDouble(), 0);
  j.aoMudarExterior(frontend::Exterior::Exportacao);
  for (const ItemNota& i : j.itens()) {
    EXPECT_EQ(i.icms_cst, fiscal::cst41);
    EXPECT_EQ(i.cofinsnt_cst, "08");
    EXPECT_EQ(i.cfop, "7102");
  }
  EXPECT_EQ(j.nota().fieldByName("VALOR_ICMS").toDouble(), 0);
  EXPECT_EQ(j.nota().fieldByName("VALOR_PIS").toDouble(), 0);
}

}  // namespace
