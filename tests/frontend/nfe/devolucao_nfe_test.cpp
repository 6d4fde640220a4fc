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
#include "frontend/dados/finalidade_nota.h"
#include "frontend/dados/regras_envio.h"
#include "frontend/nfe/frm_cad_nfe_dados.h"
#include "tests/frontend/nfe/nfe_fixture.h"
#include "tests/frontend/sefaz_teste.h"
#include "tests/support/fake_sefaz.h"
#include "tests/support/recording_preview.h"
#include "tests/support/sefaz_checks.h"
#include "frontend/dados/devolucao_nota.h"
#include "frontend/importacao/dm_import_nfe.h"
#include "frontend/importacao/frm_cad_import_nota.h"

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
  // A new window with the note's person, direction and (for a return) purpose chosen as the clerk
  // chooses them.
  FrmCadNfeDados& abrir(long long pessoa, int tiponf, bool devolucao, bool consumidorFinal = true) {
    if (janela) janela->FormDestroy();
    janela = std::make_unique<FrmCadNfeDados>(*fctx, ui);
    FrmCadNfeDados& j = *janela;
    j.FormActivate();
    j.setCampo(j.nota(), "CADASTRO_ID", static_cast<int>(pessoa));
    j.aoMudarDestinatario();
    j.setCampo(j.nota(), "TIPONF", tiponf);
    j.aoSairDirecao();
    if (devolucao) {
      j.setCampo(j.nota(), "FINNFE", kFinalidadeDevolucao);
      j.aoSairFinalidade();
    }
    j.aoMudarConsumidorFinal(consumidorFinal);
    return j;
  }
  struct Item {
    long long produto;
    double quantidade, preco = 10, descontoPct = 0;
  };
  void inserir(FrmCadNfeDados& j, const Item& i) {
    j.produtoSelecionado = static_cast<int>(i.produto);
    j.edtQuant = i.quantidade;
    j.edtValorUnit = i.preco;
    j.edtDesconti = i.descontoPct;
    j.inserirItem();
  }
  // A note written in the window and sent to the authority, which authorises it: its key.
  std::string emitir(long long pessoa, int tiponf, const std::vector<Item>& itens, double frete = 0,
                     bool consumidorFinal = true) {
    FrmCadNfeDados& j = abrir(pessoa, tiponf, false, consumidorFinal);
    for (const Item& i : itens) inserir(j, i);
    if (frete > 0) j.setCampo(j.nota(), "VALOR_FRETE", frete);
    j.gravarEEnviar();
    EXPECT_TRUE(j.fechar) << (ui.shown.empty() ? "" : ui.shown.back().text);
    return coluna("CHAVENFE");
  }
  // A return of the note `chave`: the key typed and left (every item left proposed).
  FrmCadNfeDados& devolver(long long pessoa, int tiponf, const std::string& chave, bool consumidorFinal = true) {
    FrmCadNfeDados& j = abrir(pessoa, tiponf, true, consumidorFinal);
    j.setCampo(j.nota(), "CH_NFE_REF", QString::fromStdString(chave));
    j.aoSairChaveReferenciada();
    return j;
  }
  std::string nome(long long pessoa) {
    return scalar("select NOME from cadastro where CADASTRO_ID = " + std::to_string(pessoa));
  }
  std::string numeroDaChave(const std::string& chave) {
    return scalar("select NUMERO from nfe_dados where CHAVENFE = '" + chave + "'");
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
  struct Caso {
    const char* nome;
    int crt;
    long long* cliente;
    int tiponf;
    bool consumidorFinal;
    const char* cfopNormal;
    const char* cfopSubstituida;
    fiscal::TpcnDestinoOperacao idDest;
  } casos[] = {
      {"an NF-e sold to a CPF within the state comes back", 1, &consumidorSP, 0, true, "1202", "1411",
       fiscal::doInterna},
      {"an NF-e sold to a private person in another state comes back", 3, &consumidorRJ, 0, true, "2202", "2411",
       fiscal::doInterestadual},
      {"goods bought on the shop's own entry note go back to the supplier in another state", 3, &fornecedorMG, 1,
       false, "6202", "6411", fiscal::doInterestadual},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    db->executarSql("update emitente set CRT = ? where NFE_EMITENTE_ID = 1", {c.crt});
    // The note returned: a sale to the customer, or the shop's purchase from the supplier.
    const std::string chave =
        emitir(*c.cliente, c.tiponf == 0 ? 1 : 0, {{normal, 2}, {substituida, 2}}, 0, c.consumidorFinal);
    ASSERT_EQ(chave.size(), 44u);
    testsupport::TestDatabase::truncate({"movimento_estoque"});

    // The key typed as the DANFE prints it, in groups of four: the goods left are proposed.
    FrmCadNfeDados& j = devolver(*c.cliente, c.tiponf, fiscal::FormatarChaveAcesso(chave), c.consumidorFinal);
    EXPECT_EQ(j.nota().text("IND_PAG"), "11");  // "Sem Pagamento"
    EXPECT_EQ(j.nota().text("NATOP"), c.tiponf == 0 ? "DEVOLUÇÃO DE VENDA" : "DEVOLUÇÃO DE COMPRA");
    ASSERT_EQ(j.itens().size(), 2u) << (ui.shown.empty() ? "" : ui.shown.back().text);
    EXPECT_EQ(j.itens()[0].cfop, c.cfopNormal);
    EXPECT_EQ(j.itens()[1].cfop, c.cfopSubstituida);
    j.gravarEEnviar();
    ASSERT_TRUE(j.fechar) << (ui.shown.empty() ? "" : ui.shown.back().text);
    EXPECT_EQ(coluna("EMITIDA"), "S");
    EXPECT_EQ(coluna("CH_NFE_REF"), chave);

    const fiscal::nfe::NFe n = notaArquivada();
    EXPECT_EQ(frontend::recusaPelasRegras(n, frontend::parametrosDasRegras(n, n.Ide.dEmi)), "");
    EXPECT_EQ(n.Ide.tpNF, c.tiponf == 0 ? fiscal::tnEntrada : fiscal::tnSaida);
    EXPECT_EQ(fiscal::FinNFeToStr(n.Ide.finNFe), "4");
    ASSERT_EQ(n.Ide.NFref.Count(), 1);
    EXPECT_EQ(n.Ide.NFref[0].refNFe, chave);
    EXPECT_EQ(n.Ide.idDest, c.idDest);
    EXPECT_EQ(n.Ide.indFinal, c.consumidorFinal ? fiscal::cfConsumidorFinal : fiscal::cfNao);
    ASSERT_EQ(n.pag.Count(), 1);
    EXPECT_EQ(n.pag[0].tPag, fiscal::fpSemPagamento);
    EXPECT_EQ(n.pag[0].vPag, Currency());
    ASSERT_EQ(n.Det.Count(), 2);
    EXPECT_EQ(n.Det[0].Prod.CFOP, c.cfopNormal);
    EXPECT_EQ(n.Det[1].Prod.CFOP, c.cfopSubstituida);
    for (int i = 0; i < n.Det.Count(); ++i) {
      EXPECT_EQ(n.Det[i].Prod.vUnCom, 10.0) << i;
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

TEST_F(DevolucaoNfeTest, AReturnTheSaleDoesNotAllowIsRefusedBeforeANumberIsTakenOrAnythingSent) {
  db->executarSql("update emitente set CRT = 3 where NFE_EMITENTE_ID = 1");
  const std::string loja = platform::onlyDigits(scalar("select CPF_CNPJ from emitente where NFE_EMITENTE_ID = 1"));
  const std::string venda = emitir(consumidorSP, 1, {{normal, 2}});
  ASSERT_EQ(venda.size(), 44u);
  const std::string numeroVenda = numeroDaChave(venda);
  // A sale saved with "Gravar" (its key recorded, never sent), and one cancelled after its
  // authorisation.
  FrmCadNfeDados& g = abrir(consumidorSP, 1, false);
  inserir(g, {normal, 1});
  ui.confirms.push_back(false);  // "Deseja visualizar a nota ?"
  g.BtnGravarClick();
  const std::string naoEnviada = coluna("CHAVENFE");
  ASSERT_EQ(naoEnviada.size(), 44u);
  const std::string cancelada = emitir(consumidorSP, 1, {{normal, 1}});
  db->executarSql("update nfe_dados set CANCELADA = 'S' where CHAVENFE = ?", {QString::fromStdString(cancelada)});

  using namespace frontend::devolucao;
  const struct Caso {
    const char* nome;
    long long* pessoa;
    std::string chave;
    double quantidade;  // typed over the proposed item (0: as proposed)
    std::string recusa;
  } casos[] = {
      {"another issuer's key", &consumidorSP, chaveDe(35, "11444777000161", 55, 43), 0,
       msgChaveNaoAutorizada(chaveDe(35, "11444777000161", 55, 43))},
      {"a key of the shop never issued", &consumidorSP, chaveDe(35, loja, 55, 999), 0,
       msgChaveNaoAutorizada(chaveDe(35, loja, 55, 999))},
      {"a note never authorised", &consumidorSP, naoEnviada, 0, msgChaveNaoAutorizada(naoEnviada)},
      {"a cancelled note", &consumidorSP, cancelada, 0, msgChaveNaoAutorizada(cancelada)},
      {"another person's sale", &consumidorRJ, venda, 0,
       msgOutraPessoa(venda, "CONSUMIDORA PAULISTA", "CONSUMIDOR CARIOCA")},
      {"more than was sold", &consumidorSP, venda, 3,
       "PARAFUSO: a nota " + numeroVenda + " vendeu 2; já foram devolvidos 0; restam 2."},
      {"a quantity of 0", &consumidorSP, venda, -1, "PARAFUSO: a quantidade devolvida deve ser maior que zero."},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const std::string numero = scalar("select NUMERO from nfe_info where NFE_INFO_ID = 1");
    const std::string notas = scalar("select count(*) from nfe_dados");
    const size_t pedidos = sefaz.requests().size();
    // The goods typed by hand before the key (at the catalogue price), then the key typed and left.
    FrmCadNfeDados& j = abrir(*c.pessoa, 0, true);
    inserir(j, {normal, 1, 25.90});
    ASSERT_EQ(j.itens().size(), 1u);
    j.setCampo(j.nota(), "CH_NFE_REF", QString::fromStdString(c.chave));
    ui.shown.clear();
    j.aoSairChaveReferenciada();
    if (c.quantidade == 0) {
      // A key that may not be returned is told as it is left, naming its box.
      EXPECT_EQ(ui.messages(), std::vector<std::string>{c.recusa});
      EXPECT_EQ(j.campoRecusado, FrmCadNfeDados::kLegendaChaveReferenciada);
    } else {
      EXPECT_EQ(ui.messages(), std::vector<std::string>{});
      // Priced as sold; the clerk types over the quantity and presses Enter in the grid.
      EXPECT_EQ(j.itens()[0].valor_unit_com, 10.0);
      j.itens()[0].quant_com = c.quantidade < 0 ? 0 : c.quantidade;
      j.aoTeclarNosItens(13);
    }
    ui.shown.clear();
    j.gravarEEnviar();
    EXPECT_FALSE(j.fechar);
    EXPECT_EQ(ui.messages(), std::vector<std::string>{c.recusa});
    EXPECT_EQ(scalar("select NUMERO from nfe_info where NFE_INFO_ID = 1"), numero);
    EXPECT_EQ(scalar("select count(*) from nfe_dados"), notas);
    EXPECT_EQ(sefaz.requests().size(), pedidos);
  }
}

TEST_F(DevolucaoNfeTest, AReturnIsPricedAsSoldAndReturnsUpToWhatTheSaleHeld) {
  // A sale to a private person in RJ: 2 × 24,50 less 10 % with freight 6,57 at the interstate 12 %:
  // base 44,10 + 6,57 = 50,67, ICMS 6,08.
  db->executarSql("update emitente set CRT = 3 where NFE_EMITENTE_ID = 1");
  const std::string venda = emitir(consumidorRJ, 1, {{normal, 2, 24.50, 10}}, 6.57);
  ASSERT_EQ(venda.size(), 44u);
  const fiscal::nfe::NFe vendida = notaArquivada();
  ASSERT_EQ(vendida.Det.Count(), 1);
  EXPECT_EQ(vendida.Det[0].Imposto.ICMS.vBC, Currency::fromDouble(50.67));
  EXPECT_EQ(vendida.Det[0].Imposto.ICMS.vICMS, Currency::fromDouble(6.08));

  // Two returns of one unit each: each at the sold price, half the discount and half the freight
  // (the second what the first left), each crediting 3,04, together the 6,08 debited.
  const struct {
    double vDesc, vFrete, vBC, vICMS;
  } devolucoes[] = {{2.45, 3.29, 25.34, 3.04}, {2.45, 3.28, 25.33, 3.04}};
  Currency credito;
  for (const auto& d : devolucoes) {
    FrmCadNfeDados& j = devolver(consumidorRJ, 0, venda);
    ASSERT_EQ(j.itens().size(), 1u) << (ui.shown.empty() ? "" : ui.shown.back().text);
    // One of the units left.
    j.itens()[0].quant_com = 1;
    j.aoTeclarNosItens(13);
    j.gravarEEnviar();
    ASSERT_TRUE(j.fechar) << (ui.shown.empty() ? "" : ui.shown.back().text);
    const fiscal::nfe::NFe n = notaArquivada();
    EXPECT_EQ(frontend::recusaPelasRegras(n, frontend::parametrosDasRegras(n, n.Ide.dEmi)), "");
    ASSERT_EQ(n.Det.Count(), 1);
    const auto& p = n.Det[0].Prod;
    EXPECT_EQ(p.qCom, Currency::fromInt(1));
    EXPECT_EQ(p.vUnCom, 24.50);
    EXPECT_EQ(p.vProd, Currency::fromDouble(24.50));
    EXPECT_EQ(p.vDesc, Currency::fromDouble(d.vDesc));
    EXPECT_EQ(p.vFrete, Currency::fromDouble(d.vFrete));
    EXPECT_EQ(n.Det[0].Imposto.ICMS.pICMS, Currency::fromInt(12));
    EXPECT_EQ(n.Det[0].Imposto.ICMS.vBC, Currency::fromDouble(d.vBC));
    EXPECT_EQ(n.Det[0].Imposto.ICMS.vICMS, Currency::fromDouble(d.vICMS));
    credito = credito + n.Det[0].Imposto.ICMS.vICMS;
  }
  EXPECT_EQ(credito, vendida.Det[0].Imposto.ICMS.vICMS);

  // Nothing is left: a third return proposes nothing, and a unit typed by hand is refused at "Gravar".
  FrmCadNfeDados& j = devolver(consumidorRJ, 0, venda);
  EXPECT_TRUE(j.itens().empty());
  inserir(j, {normal, 1});
  ASSERT_EQ(j.itens().size(), 1u);
  ui.shown.clear();
  j.gravarEEnviar();
  EXPECT_FALSE(j.fechar);
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"PARAFUSO: a nota " + numeroDaChave(venda) +
                                                    " vendeu 2; já foram devolvidos 2; restam 0."});
}

// The import's goods are found as the note's through the stock movement the import wrote for the
// key and the product's item number.
TEST_F(DevolucaoNfeTest, GoodsOfAnImportedSupplierNoteGoBackToThatSupplierAtItsValues) {
  db->executarSql("update emitente set CRT = 3 where NFE_EMITENTE_ID = 1");
  const std::string chave = "35240561585865000151551010000456781234567892";
  // The distributor's note imported through the import window, its first item taken in (a product of
  // its own, 3 × 10,00 at 18 %).
  testsupport::TestDatabase::truncate({"import_nfe_dados", "import_nfe_det", "import_nfe_dup"});
  DmImportNFe dmImport(*db);
  {
    FrmCadImportNota importacao(*ctx, dmImport, ui);
    importacao.FormCreate();
    ui.answers.push_back(std::string(VONDREL_SOURCE_ROOT) + "/tests/fixtures/nfe/importacao/distribuidora_nfeproc.xml");
    ui.confirms.push_back(true);  // the fixture's doubts (its signature is no real certificate's)
    importacao.butnAbrirXMLClick();
    ASSERT_FALSE(importacao.produtos.empty()) << (ui.shown.empty() ? "" : ui.shown.back().text);
    importacao.marcar(0, true);
    importacao.cbCadastroChecked = false;
    ui.confirms.push_back(true);  // the items left unticked
    importacao.BtnGravarClick();
  }
  const std::string produto =
      scalar("select PRODUTO_ID from movimento_estoque where ORIGEM = 'IMPORT_NFE' and ORIGEM_ID = '" + chave + "'");
  ASSERT_FALSE(produto.empty());
  // The import leaves the product's PIS and COFINS to the shop, who completes them in the editor.
  testsupport::produtoPeloEditor(*ctx, ui, {{"PIS_pPIS", "1,65"}, {"COFINS_pCOFINS", "7,6"}},
                                 {{"PIS_CST", "01"}, {"COFINSNT_CST", "01"}}, std::stoll(produto));
  // The supplier, registered through the people editor.
  const long long distribuidora = testsupport::pessoaPeloEditor(
      *ctx, ui, 1,
      {{"NOME", "DISTRIBUIDORA DE FERRAGENS PAULISTA LTDA"}, {"CPF_CNPJ", "61585865000151"},
       {"INSCEST", "110042490114"}, {"LOGRADOURO", "AVENIDA DOS BANDEIRANTES"}, {"NUMERO", "1500"},
       {"BAIRRO", "VILA OLIMPIA"}});
  ui.shown.clear();

  // Another supplier may not send those goods back on that note.
  FrmCadNfeDados& outra = devolver(fornecedorMG, 1, chave, false);
  EXPECT_TRUE(outra.itens().empty());
  EXPECT_EQ(ui.messages(), std::vector<std::string>{frontend::devolucao::msgOutroFornecedor(
                               chave, "DISTRIBUIDORA DE FERRAGENS PAULISTA LTDA", nome(fornecedorMG))});

  ui.shown.clear();
  FrmCadNfeDados& j = devolver(distribuidora, 1, chave, false);
  ASSERT_EQ(j.itens().size(), 1u) << (ui.shown.empty() ? "" : ui.shown.back().text);
  EXPECT_EQ(std::to_string(j.itens()[0].produto_id), produto);
  EXPECT_EQ(j.itens()[0].quant_com, 3);
  EXPECT_EQ(j.itens()[0].cfop, "5202");
  j.gravarEEnviar();
  ASSERT_TRUE(j.fechar) << (ui.shown.empty() ? "" : ui.shown.back().text);
  const fiscal::nfe::NFe n = notaArquivada();
  EXPECT_EQ(frontend::recusaPelasRegras(n, frontend::parametrosDasRegras(n, n.Ide.dEmi)), "");
  ASSERT_EQ(n.Ide.NFref.Count(), 1);
  EXPECT_EQ(n.Ide.NFref[0].refNFe, chave);
  ASSERT_EQ(n.Det.Count(), 1);
  // At the supplier's price and rate: the ICMS the shop took as credit goes back as debit.
  EXPECT_EQ(n.Det[0].Prod.vUnCom, 10.0);
  EXPECT_EQ(n.Det[0].Prod.vProd, Currency::fromDouble(30));
  EXPECT_EQ(n.Det[0].Imposto.ICMS.pICMS, Currency::fromInt(18));
  EXPECT_EQ(n.Det[0].Imposto.ICMS.vICMS, Currency::fromDouble(5.40));
  EXPECT_EQ(scalar("select QUANTIDADE from movimento_estoque where ORIGEM = 'NFE_PRODUT'"), "-3");
}

}  // namespace
