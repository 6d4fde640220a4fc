// Returns on the shop's road: products and people saved through their editors, the NF-e window
// driven as the clerk drives it ("Devolução", the key of the note returned, the goods) and sent to
// the stateful fake authority. Each return is checked against the official schema, the program's
// business rules and this test's own reading of the law: goods a customer brings back come in
// under 1202/2202 (1411/2411 for goods the shop sold as substituted), goods sent back to a
// supplier go out under 5202/6202 (5411/6411); nothing is paid ("Sem Pagamento", 90, value 0); a
// private person is a final consumer; an entry carries no share of the destination state; the stock
// moves once, back in or out.

#include <gtest/gtest.h>

#include <QSqlQuery>

#include <filesystem>
#include <string>
#include <vector>

#include "fiscal/nfe/nfe_r.h"
#include "fiscal/vocabulary/chave_acesso.h"
#include "fiscal/vocabulary/layout_nfe.h"
#include "frontend/dados/regras_envio.h"
#include "frontend/nfe/frm_cad_nfe_dados.h"
#include "tests/frontend/nfe/nfe_fixture.h"
#include "tests/frontend/sefaz_teste.h"
#include "tests/support/fake_sefaz.h"
#include "tests/support/recording_preview.h"
#include "tests/support/sefaz_checks.h"

namespace {

using platform::Currency;
using testsupport::FakeSefaz;

class DevolucaoNfeTest : public NfeNaAutoridadeFixture {
 protected:
  long long normal = 0, substituida = 0;
  long long consumidorSP = 0, consumidorRJ = 0, fornecedorMG = 0;

  void SetUp() override {
    NfeNaAutoridadeFixture::SetUp();

    // Each good saved under the Simples Nacional (CSOSN) and completed under the normal regime
    // (CST), so either regime sells it: a good of own ICMS, and one received with its ICMS retained.
    normal = produto("PARAFUSO", "102", "00 - Tributada Integralmente", "18");
    substituida = produto("GRAXA", "500", "60", "");
    using testsupport::pessoaPeloEditor;
    consumidorSP = pessoaPeloEditor(*ctx, ui, 0,
                                    {{"NOME", "CONSUMIDORA PAULISTA"}, {"CPF_CNPJ", "52998224725"},
                                     {"LOGRADOURO", "RUA DAS FLORES"}, {"NUMERO", "20"}, {"BAIRRO", "JARDIM"}},
                                    "3550308");
    consumidorRJ = pessoaPeloEditor(*ctx, ui, 0,
                                    {{"NOME", "CONSUMIDOR CARIOCA"}, {"CPF_CNPJ", "39053344705"},
                                     {"LOGRADOURO", "RUA DO OUVIDOR"}, {"NUMERO", "5"}, {"BAIRRO", "CENTRO"}},
                                    "3304557");
    fornecedorMG = pessoaPeloEditor(*ctx, ui, 1,
                                    {{"NOME", "FORNECEDOR MINEIRO LTDA"}, {"CPF_CNPJ", "11444777000161"},
                                     {"INSCEST", "0623079040081"}, {"LOGRADOURO", "AV AFONSO PENA"},
                                     {"NUMERO", "100"}, {"BAIRRO", "CENTRO"}},
                                    "3106200");
    testsupport::TestDatabase::truncate({"movimento_estoque"});
    ui.shown.clear();
  }
  void TearDown() override {
    db->executarSql("update emitente set CRT = 1 where NFE_EMITENTE_ID = 1");
    NfeNaAutoridadeFixture::TearDown();
  }

  long long produto(const std::string& descricao, const std::string& csosn, const std::string& cst,
                    const std::string& aliquota) {
    db->executarSql("update emitente set CRT = 1 where NFE_EMITENTE_ID = 1");
    const long long id = testsupport::produtoPeloEditor(*ctx, ui, {{"DESCRICAO", descricao}, {"PRECO", "10"}},
                                                        {{"ICMS_CSON", csosn}});
    db->executarSql("update emitente set CRT = 3 where NFE_EMITENTE_ID = 1");
    testsupport::Caixas caixas;
    if (!aliquota.empty()) caixas.push_back({"ICMS_pICMS", aliquota});
    testsupport::produtoPeloEditor(*ctx, ui, caixas, {{"ICMS_CST", cst}, {"ICMS_modBC", "Valor da operação"}}, id);
    return id;
  }

  std::string coluna(const std::string& c) {
    return scalar("select " + c + " from nfe_dados where NFE_DADOS_ID = " + std::to_string(janela->idnfe));
  }
  fiscal::nfe::NFe notaArquivada() {
    const std::string xml = testsupport::readFile(raiz / "Docs" / (coluna("CHAVENFE") + "-nfe.xml"));
    const auto erros =
        testsupport::validateAgainst(xml, std::string(VONDREL_SOURCE_ROOT) + "/schemas/nfe/procNFe_v4.00.xsd");
    EXPECT_TRUE(erros.empty()) << erros.front();
    fiscal::nfe::NFe n;
    fiscal::nfe::NFeR r(n);
    r.Leitor.setArquivo(xml);
    EXPECT_TRUE(r.LerXml());
    return n;
  }
};

// The key of a note issued by `cnpj` in state `uf`, of model `modelo`.
std::string chaveDe(int uf, const std::string& cnpj, int modelo, int numero) {
  return fiscal::GerarChaveAcesso(uf, platform::DateTime(platform::Date(2026, 1, 5), {}), cnpj, 1, numero, 1, 12345678,
                                  modelo);
}

TEST_F(DevolucaoNfeTest, EachReturnIsAuthorisedWithTheReturnCodesNoPaymentAndTheStockMovedOnce) {
  const std::string loja = platform::onlyDigits(scalar("select CPF_CNPJ from emitente where NFE_EMITENTE_ID = 1"));
  struct Caso {
    const char* nome;
    int crt;
    long long* cliente;
    int tiponf;
    bool consumidorFinal;
    std::string chave;
    const char* cfopNormal;
    const char* cfopSubstituida;
    fiscal::TpcnDestinoOperacao idDest;
  } casos[] = {
      {"an NFC-e sold to a CPF within the state comes back", 1, &consumidorSP, 0, true, chaveDe(35, loja, 65, 41),
       "1202", "1411", fiscal::doInterna},
      {"an NF-e sold to a private person in another state comes back", 3, &consumidorRJ, 0, true,
       chaveDe(35, loja, 55, 42), "2202", "2411", fiscal::doInterestadual},
      {"goods go back to a supplier in another state", 3, &fornecedorMG, 1, false,
       chaveDe(31, "11444777000161", 55, 43), "6202", "6411", fiscal::doInterestadual},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    testsupport::TestDatabase::truncate({"movimento_estoque"});
    db->executarSql("update emitente set CRT = ? where NFE_EMITENTE_ID = 1", {c.crt});
    if (janela) janela->FormDestroy();
    janela = std::make_unique<FrmCadNfeDados>(*fctx, ui);
    FrmCadNfeDados& j = *janela;
    j.FormActivate();
    j.setCampo(j.nota(), "CADASTRO_ID", static_cast<int>(*c.cliente));
    j.aoMudarDestinatario();
    j.setCampo(j.nota(), "TIPONF", c.tiponf);
    j.aoSairDirecao();
    j.setCampo(j.nota(), "FINNFE", 3);
    j.aoSairFinalidade();
    EXPECT_EQ(j.nota().text("IND_PAG"), "11");  // "Sem Pagamento"
    EXPECT_EQ(j.nota().text("NATOP"), "DEVOLUCAO DE MERCADORIA");
    j.aoMudarConsumidorFinal(c.consumidorFinal);
    for (long long p : {normal, substituida}) {
      j.produtoSelecionado = static_cast<int>(p);
      j.inserirDigitado("2", "10,00", "");
    }
    ASSERT_EQ(j.itens().size(), 2u) << (ui.shown.empty() ? "" : ui.shown.back().text);
    EXPECT_EQ(j.itens()[0].cfop, c.cfopNormal);
    EXPECT_EQ(j.itens()[1].cfop, c.cfopSubstituida);

    // Without the key of the note returned, or with one whose check digit is wrong, nothing is saved
    // and no number taken.
    const std::string numero = scalar("select NUMERO from nfe_info where NFE_INFO_ID = 1");
    const std::string notas = scalar("select count(*) from nfe_dados");
    const size_t autorizadas = sefaz.authorisations().size();
    std::string errada = c.chave;
    errada.back() = errada.back() == '9' ? '0' : static_cast<char>(errada.back() + 1);
    for (const std::string& chave : {std::string(), errada, c.chave.substr(0, 43)}) {
      SCOPED_TRACE("chave '" + chave + "'");
      ui.shown.clear();
      j.setCampo(j.nota(), "CH_NFE_REF", QString::fromStdString(chave));
      j.gravarEEnviar();
      EXPECT_FALSE(j.fechar);
      ASSERT_FALSE(ui.shown.empty());
      EXPECT_EQ(ui.shown.back().text, FrmCadNfeDados::kMsgChaveDevolvida);
      EXPECT_EQ(scalar("select count(*) from nfe_dados"), notas);
      EXPECT_EQ(scalar("select NUMERO from nfe_info where NFE_INFO_ID = 1"), numero);
      EXPECT_EQ(sefaz.authorisations().size(), autorizadas);
    }
    // The key typed as the DANFE prints it, in groups of four.
    j.setCampo(j.nota(), "CH_NFE_REF", QString::fromStdString(fiscal::FormatarChaveAcesso(c.chave)));
    j.gravarEEnviar();
    ASSERT_TRUE(j.fechar) << (ui.shown.empty() ? "" : ui.shown.back().text);
    EXPECT_EQ(coluna("EMITIDA"), "S");
    EXPECT_EQ(coluna("CH_NFE_REF"), c.chave);

    const fiscal::nfe::NFe n = notaArquivada();
    EXPECT_EQ(frontend::recusaPelasRegras(n, frontend::parametrosDasRegras(n, n.Ide.dEmi)), "");
    EXPECT_EQ(n.Ide.tpNF, c.tiponf == 0 ? fiscal::tnEntrada : fiscal::tnSaida);
    EXPECT_EQ(fiscal::FinNFeToStr(n.Ide.finNFe), "4");
    ASSERT_EQ(n.Ide.NFref.Count(), 1);
    EXPECT_EQ(n.Ide.NFref[0].refNFe, c.chave);
    EXPECT_EQ(n.Ide.idDest, c.idDest);
    EXPECT_EQ(n.Ide.indFinal, c.consumidorFinal ? fiscal::cfConsumidorFinal : fiscal::cfNao);
    ASSERT_EQ(n.pag.Count(), 1);
    EXPECT_EQ(n.pag[0].tPag, fiscal::fpSemPagamento);
    EXPECT_EQ(n.pag[0].vPag, Currency());
    ASSERT_EQ(n.Det.Count(), 2);
    EXPECT_EQ(n.Det[0].Prod.CFOP, c.cfopNormal);
    EXPECT_EQ(n.Det[1].Prod.CFOP, c.cfopSubstituida);
    for (int i = 0; i < n.Det.Count(); ++i) {
      // An entry declares no share of a destination state.
      if (c.tiponf == 0) {
        EXPECT_EQ(n.Det[i].Imposto.ICMSUFDest.pICMSInterPart, Currency()) << i;
      }
    }
    if (c.crt == 3 && c.tiponf == 0 && c.idDest == fiscal::doInterestadual) {
      // The goods come back at the rate the shop's exit to RJ carried.
      EXPECT_EQ(n.Det[0].Imposto.ICMS.pICMS, Currency::fromInt(12));
    }
    // Once per item: back into the stock on a customer's return, out on a return to the supplier.
    const std::string sinal = c.tiponf == 0 ? "" : "-";
    EXPECT_EQ(scalar("select group_concat(concat(PRODUTO_ID, ':', QUANTIDADE) order by MOVIMENTO_ESTOQUE_ID "
                     "separator ' ') from movimento_estoque where ORIGEM = 'NFE_PRODUT'"),
              std::to_string(normal) + ":" + sinal + "2 " + std::to_string(substituida) + ":" + sinal + "2");
  }
}

}  // namespace
