// The NF-e window against the fake authority that keeps state, with products made through their
// editor: the ICMS codes the NF-e carries authorised and accepted by the authority's business
// rules, those it cannot carry refused at "Inserir" naming the product and the code, PIS and
// COFINS of "Inserir" equal to the built document and its rows, a note the rules refuse kept as
// saved and sent once corrected, and a recipient without an address told before anything is built.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/component/nota_fiscal.h"
#include "fiscal/component/notas_fiscais.h"
#include "fiscal/vocabulary/conversao.h"
#include "frontend/config/componente_fiscal.h"
#include "frontend/dados/regras_envio.h"
#include "frontend/nfe/frm_cad_nfe_dados.h"
#include "tests/frontend/nfe/nfe_fixture.h"
#include "tests/frontend/sefaz_teste.h"
#include "tests/support/fake_sefaz.h"
#include "tests/support/recording_preview.h"

namespace {

using testsupport::FakeSefaz;

class RegrasNfeTest : public NfeNaAutoridadeFixture {
 protected:
  // A product saved through its editor while the issuer's regime is `crt` (which decides the
  // editor's lists): rates of ICMS 18 % (normal regime), PIS 1,65 % and COFINS 7,6 % unless given.
  long long produto(int crt, const std::string& descricao, const testsupport::Caixas& listas,
                    const std::string& ncm = "96081000", testsupport::Caixas caixas = {}) {
    db->executarSql("update emitente set CRT = ? where NFE_EMITENTE_ID = 1", {crt});
    testsupport::Caixas todas = {{"DESCRICAO", descricao}, {"NCM", ncm}, {"PRECO", "10"}};
    if (crt != 1) todas.push_back({"ICMS_pICMS", "18"});
    bool pis = false, cofins = false;
    for (const auto& c : caixas) {
      pis = pis || c.first == "PIS_pPIS";
      cofins = cofins || c.first == "COFINS_pCOFINS";
      todas.push_back(c);
    }
    if (!pis) todas.push_back({"PIS_pPIS", "1,65"});
    if (!cofins) todas.push_back({"COFINS_pCOFINS", "7,6"});
    testsupport::Caixas escolhas = {{"ICMS_orig", "Nacional"}};
    if (crt != 1) escolhas.push_back({"ICMS_modBC", "Valor da operação"});
    bool situacao = false;
    for (const auto& l : listas) {
      situacao = situacao || l.first == "PIS_CST";
      escolhas.push_back(l);
    }
    if (!situacao) {
      escolhas.push_back({"PIS_CST", "01"});
      escolhas.push_back({"COFINSNT_CST", "01"});
    }
    return testsupport::produtoPeloEditor(*ctx, ui, todas, escolhas);
  }
  FrmCadNfeDados& abrir(int cliente = kClienteSP) {
    if (janela) janela->FormDestroy();
    janela = std::make_unique<FrmCadNfeDados>(*fctx, ui);
    janela->FormActivate();
    janela->setCampo(janela->nota(), "CADASTRO_ID", cliente);
    janela->aoMudarDestinatario();
    return *janela;
  }
  void inserir(long long produto, double q, double u, double desconto = 0) {
    janela->produtoSelecionado = static_cast<int>(produto);
    janela->edtQuant = q;
    janela->edtValorUnit = u;
    janela->edtDesconti = desconto;
    janela->inserirItem();
  }
  std::string coluna(const std::string& c) {
    return scalar("select " + c + " from nfe_dados where NFE_DADOS_ID = " + std::to_string(janela->idnfe));
  }
  // The note filed for the row's key, loaded into a component of its own.
  const fiscal::nfe::NFe& arquivada(frontend::ComponenteDaJanela& c) {
    const auto arquivo = raiz / "Docs" / (coluna("CHAVENFE") + "-nfe.xml");
    EXPECT_TRUE(std::filesystem::exists(arquivo)) << arquivo;
    c.componente->NFe().NotasFiscais().LoadFromFile(arquivo.string());
    return c.componente->NFe().NotasFiscais().Items(0).NFe();
  }
};

TEST_F(RegrasNfeTest, EachCodeTheNFeCarriesIsAuthorisedAndEachItCannotIsRefusedAtInserir) {
  struct Caso {
    int crt;
    const char* lista;   // the editor's list
    const char* codigo;  // its shown text
    std::string recusa;  // empty: the NF-e carries it
    const char* gravado = nullptr;  // an older record's stored ordinal, written over the editor's
    const char* nome = nullptr;     // the product's name, when not its code's
  };
  const auto semST = [](const std::string& d, const std::string& c) {
    return "O produto " + d + " tem " + c +
           " (ICMS por substituição tributária), mas o cadastro não tem MVA nem alíquota do ICMS-ST: a nota "
           "declararia ST zerada. Use outra situação tributária.";
  };
  const auto leiaute = [](const std::string& d, const std::string& c) {
    return "O produto " + d + " tem CST " + c + ", que não existe no leiaute 4.00: corrija o cadastro do produto.";
  };
  const std::vector<Caso> casos = {
      {3, "ICMS_CST", "00 - Tributada Integralmente", ""},
      {3, "ICMS_CST", "20", ""},
      {3, "ICMS_CST", "40", ""},
      {3, "ICMS_CST", "41", ""},
      {3, "ICMS_CST", "50", ""},
      {3, "ICMS_CST", "51 - Diferimento", ""},
      {3, "ICMS_CST", "60", ""},
      {3, "ICMS_CST", "10 - Tributada por ST", semST("CST 10", "CST 10")},
      {3, "ICMS_CST", "30", semST("CST 30", "CST 30")},
      {3, "ICMS_CST", "70", semST("CST 70", "CST 70")},
      {3, "ICMS_CST", "00 - Tributada Integralmente", leiaute("CST 45", "45"), "6"},
      {3, "ICMS_CST", "00 - Tributada Integralmente", leiaute("CST 80", "80"), "11"},
      {1, "ICMS_CSON", "102", ""},
      {1, "ICMS_CSON", "103", ""},
      {1, "ICMS_CSON", "300", ""},
      {1, "ICMS_CSON", "400", ""},
      {1, "ICMS_CSON", "500", ""},
      {1, "ICMS_CSON", "900", ""},
      // An older record left "Vazio": no code was chosen, so none is declared for it.
      {1, "ICMS_CSON", "102",
       "O produto CSOSN Vazio não pode ser vendido como está cadastrado: CSOSN: escolha a situação tributária do "
       "Simples Nacional (página ICMS). Corrija o cadastro do produto.",
       "0", "CSOSN Vazio"},
      {1, "ICMS_CSON", "101", "O produto CSOSN 101 tem CSOSN 101 (permite crédito), mas o cadastro não tem a alíquota "
                              "de crédito do Simples Nacional. Use CSOSN 102."},
      {1, "ICMS_CSON", "201", semST("CSOSN 201", "CSOSN 201")},
      {1, "ICMS_CSON", "202", semST("CSOSN 202", "CSOSN 202")},
      {1, "ICMS_CSON", "203", semST("CSOSN 203", "CSOSN 203")},
  };
  for (const int crt : {3, 1}) {
    SCOPED_TRACE("CRT " + std::to_string(crt));
    // Every product of the regime first, as the shop's records stand.
    std::vector<std::pair<const Caso*, long long>> produtos;
    for (const Caso& c : casos) {
      if (c.crt != crt) continue;
      const std::string codigo = std::string(c.lista) == "ICMS_CST" ? "CST " : "CSOSN ";
      std::string nome = codigo + std::string(c.codigo).substr(0, std::string(c.codigo).find(' '));
      if (c.gravado) nome = std::string("CST ") + (std::string(c.gravado) == "6" ? "45" : "80");
      if (c.nome) nome = c.nome;
      // Goods under tax substitution carry their CEST (806); CST 20 its reduction of the base.
      const bool st = std::string(c.codigo) == "60" || std::string(c.codigo) == "500";
      testsupport::Caixas caixas;
      if (st) caixas.push_back({"CEST", "1902000"});
      if (std::string(c.codigo) == "20" || std::string(c.codigo) == "70") caixas.push_back({"ICMS_pRedBC", "33,33"});
      const long long id = produto(crt, nome, {{c.lista, c.codigo}}, "96081000", caixas);
      if (c.gravado)
        db->executarSql("update produto set " + std::string(c.lista) + " = ? where produto_id = ?", {c.gravado, id});
      produtos.emplace_back(&c, id);
    }
    db->executarSql("update emitente set CRT = ? where NFE_EMITENTE_ID = 1", {crt});
    abrir();
    std::vector<std::string> carregados;
    for (const auto& [c, id] : produtos) {
      SCOPED_TRACE(c->codigo);
      ui.shown.clear();
      const size_t antes = janela->itens().size();
      inserir(id, 2, 10);
      if (c->recusa.empty()) {
        EXPECT_EQ(ui.messages(), std::vector<std::string>{});
        EXPECT_EQ(janela->itens().size(), antes + 1);
        carregados.push_back(c->codigo);
      } else {
        EXPECT_EQ(ui.messages(), std::vector<std::string>{c->recusa});
        EXPECT_EQ(janela->itens().size(), antes);
      }
    }
    // The codes it carries go out in one note the authority authorises.
    ui.shown.clear();
    janela->gravarEEnviar();
    ASSERT_TRUE(janela->fechar) << testing::PrintToString(ui.messages());
    EXPECT_EQ(coluna("EMITIDA"), "S");
    auto componente = componentes->criar(frontend::JanelaFiscal::CadNfe);
    const fiscal::nfe::NFe& nota = arquivada(componente);
    ASSERT_EQ(nota.Det.Count(), static_cast<int>(carregados.size()));
    for (int k = 0; k < nota.Det.Count(); ++k) {
      const fiscal::nfe::ICMS& icms = nota.Det[k].Imposto.ICMS;
      const std::string declarado =
          crt == 1 ? fiscal::CSOSNIcmsToStr(icms.CSOSN) : fiscal::CSTICMSToStr(icms.CST);
      const std::string esperado = std::string(carregados[static_cast<size_t>(k)]).substr(0, crt == 1 ? 3 : 2);
      EXPECT_EQ(declarado, esperado) << k;
    }
    // And the rules have nothing to say of the note as it was authorised.
    EXPECT_EQ(frontend::recusaPelasRegras(nota, frontend::parametrosDasRegras(nota, nota.Ide.dEmi)), "");
  }
}

TEST_F(RegrasNfeTest, PisAndCofinsOfInserirAreTheBuiltDocumentsAndTheRowsInCents) {
  struct Caso {
    int crt;
    double q, u, desconto;
    const char* cst;     // PIS and COFINS situation of the product
    const char* pis;     // PIS rate typed in the editor (COFINS 7,6)
    double vBC, vPIS, vCOFINS;
  } casos[] = {
      // 51,80 less 5,18: 46,62 at 1,65 % is 0,76923 and at 7,6 % 3,54312.
      {3, 2, 25.90, 10, "01", "1,65", 46.62, 0.77, 3.54},
      // 10,00 at 1,65 % is 0,165: half a cent, away from zero.
      {3, 1, 10.00, 0, "01", "1,65", 10.00, 0.17, 0.76},
      // 3 × 0,335 is 1,005: the line is 1,01.
      {3, 3, 0.335, 0, "01", "1,65", 1.01, 0.02, 0.08},
      // 10,05 less 1,005 (1,01): 9,04.
      {3, 3, 3.35, 10, "01", "0,65", 9.04, 0.06, 0.69},
      {3, 2, 25.90, 10, "08", "1,65", 0, 0, 0},
      {3, 2, 25.90, 10, "06", "1,65", 0, 0, 0},
      {3, 2, 25.90, 10, "99", "1,65", 46.62, 0.77, 3.54},
      // A Simples Nacional issuer keeps the product's own situation, also inside its state.
      {1, 2, 25.90, 10, "01", "1,65", 46.62, 0.77, 3.54},
      {1, 2, 25.90, 10, "08", "1,65", 0, 0, 0},
      {1, 2, 25.90, 10, "99", "1,65", 0, 0, 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.crt) + " " + std::to_string(c.q) + " x " + std::to_string(c.u) + " - " +
                 std::to_string(c.desconto) + "% " + c.cst);
    const long long id =
        produto(c.crt, "PRODUTO", {{c.crt == 1 ? "ICMS_CSON" : "ICMS_CST", c.crt == 1 ? "102" : "00 - Tributada Integralmente"},
                                   {"PIS_CST", c.cst},
                                   {"COFINSNT_CST", c.cst}},
                "96081000", {{"PIS_pPIS", c.pis}});
    abrir();
    ui.shown.clear();
    inserir(id, c.q, c.u, c.desconto);
    ASSERT_EQ(janela->itens().size(), 1u) << testing::PrintToString(ui.messages());
    const ItemNota& i = janela->itens()[0];
    EXPECT_EQ(i.pis_cst, c.cst);
    EXPECT_EQ(i.cofinsnt_cst, c.cst);
    EXPECT_DOUBLE_EQ(i.pis_valor_bc, c.vBC);
    EXPECT_DOUBLE_EQ(i.pis_valor, c.vPIS);
    EXPECT_DOUBLE_EQ(i.cofins_valor_bc, c.vBC);
    EXPECT_DOUBLE_EQ(i.cofins_valor, c.vCOFINS);
    // "Gravar" builds the note; the component keeps it.
    ui.confirms = {false};  // "Deseja visualizar a nota ?"
    janela->BtnGravarClick();
    ASSERT_TRUE(janela->gravou) << testing::PrintToString(ui.messages());
    fiscal::FyxoNFe& nfe = janela->componente().NFe();
    ASSERT_EQ(nfe.NotasFiscais().Count(), 1);
    const fiscal::nfe::Imposto& imp = nfe.NotasFiscais().Items(0).NFe().Det[0].Imposto;
    EXPECT_EQ(fiscal::CSTPISToStr(imp.PIS.CST), c.cst);
    EXPECT_EQ(fiscal::CSTCOFINSToStr(imp.COFINS.CST), c.cst);
    EXPECT_DOUBLE_EQ(imp.PIS.vBC.toDouble(), c.vBC);
    EXPECT_DOUBLE_EQ(imp.PIS.vPIS.toDouble(), c.vPIS);
    EXPECT_DOUBLE_EQ(imp.COFINS.vBC.toDouble(), c.vBC);
    EXPECT_DOUBLE_EQ(imp.COFINS.vCOFINS.toDouble(), c.vCOFINS);
    // The rows keep what the document carries, in cents.
    const std::string item = " from nfe_produto_nota where NFE_DADOS_ID = " + std::to_string(janela->idnfe);
    EXPECT_EQ(scalar("select concat(PIS_CST, ' ', COFINS_CST)" + item), std::string(c.cst) + " " + c.cst);
    const std::pair<const char*, double> colunas[] = {
        {"PIS_VALOR_BC", imp.PIS.vBC.toDouble()},       {"PIS_ALIQUOTA", imp.PIS.pPIS.toDouble()},
        {"PIS_VALOR", imp.PIS.vPIS.toDouble()},         {"COFINS_VALOR_BC", imp.COFINS.vBC.toDouble()},
        {"COFINS_ALIQUOTA", imp.COFINS.pCOFINS.toDouble()}, {"COFINS_VALOR", imp.COFINS.vCOFINS.toDouble()}};
    // A double holding exactly the document's figure shows as the server shows that figure.
    const auto comoDouble = [&](double v, int casas) {
      return scalar("select cast(" + platform::formatFixed(v, casas) + " as double)");
    };
    for (const auto& [nome, valor] : colunas)
      EXPECT_EQ(scalar(std::string("select ") + nome + item), comoDouble(valor, 4)) << nome;
    EXPECT_EQ(coluna("VALOR_PIS"), comoDouble(imp.PIS.vPIS.toDouble(), 2));
    EXPECT_EQ(coluna("VALOR_COFINS"), comoDouble(imp.COFINS.vCOFINS.toDouble(), 2));
    nfe.NotasFiscais().Clear();
  }
}

TEST_F(RegrasNfeTest, ANoteTheRulesRefuseIsNotSentKeepsItsRowsAndGoesOnceCorrected) {
  const long long id = produto(1, "CANETA CURTA", {{"ICMS_CSON", "102"}});
  abrir();
  inserir(id, 2, 10);
  ASSERT_EQ(janela->itens().size(), 1u);
  // The record changed after the item went in (the editor no longer saves an NCM of two digits).
  db->executarSql("update produto set NCM = '96' where produto_id = ?", {id});
  ui.shown.clear();
  janela->gravarEEnviar();
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"O produto CANETA CURTA não pode ser vendido como está cadastrado: "
                                                    "NCM inválido: '96' (são 8 dígitos). Corrija o cadastro do "
                                                    "produto."});
  EXPECT_FALSE(janela->fechar);
  EXPECT_TRUE(janela->envioFalhou);
  // Nothing reached the authority and nothing was numbered; the window keeps the note with its item.
  EXPECT_TRUE(sefaz.requests().empty());
  EXPECT_TRUE(sefaz.authorisations().empty());
  EXPECT_EQ(scalar("select count(*) from nfe_dados where NUMERO is not null or CHAVENFE is not null"), "0");
  EXPECT_EQ(janela->itens().size(), 1u);

  // The product corrected in its editor, the item taken again: the note goes.
  testsupport::produtoPeloEditor(*ctx, ui, {{"NCM", "96081000"}}, {}, id);
  janela->excluirItem();
  inserir(id, 2, 10);
  ui.shown.clear();
  janela->gravarEEnviar();
  ASSERT_TRUE(janela->fechar) << testing::PrintToString(ui.messages());
  EXPECT_EQ(coluna("EMITIDA"), "S");
  EXPECT_EQ(sefaz.authorisations().size(), 1u);
}

// A normal-regime product whose PIS or COFINS page was left without a situation would go out as
// 01 at 0 %: "Inserir" refuses it naming it, and a saved row without one (an older note) stops
// "&Gravar e Enviar" before anything is numbered or sent. A Simples item keeps reading as 01.
TEST_F(RegrasNfeTest, AProductWithoutPisOrCofinsSituationIsRefusedAtInserirAndASavedRowWithoutOneIsNotSent) {
  const auto semSituacao = [&](int crt, const std::string& descricao, const testsupport::Caixas& situacoes) {
    db->executarSql("update emitente set CRT = ? where NFE_EMITENTE_ID = 1", {crt});
    testsupport::Caixas listas = {{"ICMS_orig", "Nacional"}};
    if (crt == 1) listas.push_back({"ICMS_CSON", "102"});
    else {
      listas.push_back({"ICMS_CST", "00 - Tributada Integralmente"});
      listas.push_back({"ICMS_modBC", "Valor da operação"});
    }
    // The editor no longer saves a normal-regime record without them: an older one is saved
    // whole, then loses the situations it lacks.
    std::vector<std::string> semColuna;
    for (const auto& l : situacoes) {
      if (l.second.empty() && crt != 1) {
        semColuna.push_back(l.first);
        listas.push_back({l.first, "01"});
      } else {
        listas.push_back(l);
      }
    }
    testsupport::Caixas caixas = {{"DESCRICAO", descricao}, {"NCM", "96081000"}, {"PRECO", "10"},
                                  {"PIS_pPIS", "1,65"},      {"COFINS_pCOFINS", "7,6"}};
    if (crt != 1) caixas.push_back({"ICMS_pICMS", "18"});
    const long long id = testsupport::produtoPeloEditor(*ctx, ui, caixas, listas);
    for (const auto& c : semColuna) db->executarSql("update produto set " + c + " = NULL where produto_id = ?", {id});
    return id;
  };
  const auto recusa = [](const std::string& d) {
    return "O produto " + d +
           " não tem situação tributária de PIS/COFINS: corrija o cadastro do produto (páginas PIS e COFINS).";
  };
  const long long semPis = semSituacao(3, "SEM PIS", {{"PIS_CST", ""}, {"COFINSNT_CST", "01"}});
  const long long semCofins = semSituacao(3, "SEM COFINS", {{"PIS_CST", "01"}, {"COFINSNT_CST", ""}});
  const long long semNenhum = semSituacao(3, "SEM NENHUM", {{"PIS_CST", ""}, {"COFINSNT_CST", ""}});
  const long long simples = semSituacao(1, "SIMPLES SEM PIS", {{"PIS_CST", ""}, {"COFINSNT_CST", ""}});
  const long long completo = produto(3, "COMPLETO", {{"ICMS_CST", "00 - Tributada Integralmente"}});
  db->executarSql("update emitente set CRT = 3 where NFE_EMITENTE_ID = 1");
  abrir();
  for (const auto& [id, descricao] : std::vector<std::pair<long long, std::string>>{
           {semPis, "SEM PIS"}, {semCofins, "SEM COFINS"}, {semNenhum, "SEM NENHUM"}}) {
    SCOPED_TRACE(descricao);
    ui.shown.clear();
    inserir(id, 1, 10);
    EXPECT_EQ(ui.messages(), std::vector<std::string>{recusa(descricao)});
    EXPECT_TRUE(janela->itens().empty());
  }

  // A note saved before: its row lost the situation. Reopened and sent, it is stopped by the
  // build, before the number is taken or the authority reached.
  inserir(completo, 2, 10);
  ASSERT_EQ(janela->itens().size(), 1u);
  ASSERT_TRUE(janela->gravarNota());
  const int idnfe = janela->idnfe;
  db->executarSql("update nfe_produto_nota set PIS_CST = NULL where NFE_DADOS_ID = ?", {idnfe});
  const std::string antes = coluna("concat_ws('|', coalesce(NUMERO, ''), EMITIDA, coalesce(CHAVENFE, ''))");
  janela->FormDestroy();
  janela = std::make_unique<FrmCadNfeDados>(*fctx, ui);
  janela->novo = idnfe;
  janela->FormActivate();
  ASSERT_EQ(janela->idnfe, idnfe);
  ui.shown.clear();
  janela->gravarEEnviar();
  EXPECT_EQ(ui.messages(), std::vector<std::string>{recusa("COMPLETO")});
  EXPECT_FALSE(janela->fechar);
  EXPECT_TRUE(sefaz.requests().empty());
  EXPECT_EQ(coluna("concat_ws('|', coalesce(NUMERO, ''), EMITIDA, coalesce(CHAVENFE, ''))"), antes);

  // Under the Simples Nacional the empty lists read as their first item, 01.
  janela->FormDestroy();
  janela.reset();
  db->executarSql("update emitente set CRT = 1 where NFE_EMITENTE_ID = 1");
  abrir();
  ui.shown.clear();
  inserir(simples, 1, 10);
  EXPECT_EQ(ui.messages(), std::vector<std::string>{});
  ASSERT_EQ(janela->itens().size(), 1u);
  EXPECT_EQ(janela->itens()[0].pis_cst, "01");
  EXPECT_EQ(janela->itens()[0].cofinsnt_cst, "01");
}

TEST_F(RegrasNfeTest, ARecipientWithoutAnAddressIsToldBeforeTheNoteTakesANumber) {
  // A customer made by typing only a name and a CPF, as at the till.
  const long long pessoa =
      testsupport::pessoaPeloEditor(*ctx, ui, 0, {{"NOME", "CONSUMIDOR SEM ENDERECO"}, {"CPF_CNPJ", "52998224725"}});
  const std::string ultimo = scalar("select NUMERO from nfe_info where NFE_INFO_ID = 1");
  const auto semNumeroGasto = [&] {
    EXPECT_TRUE(sefaz.requests().empty());
    EXPECT_EQ(scalar("select NUMERO from nfe_info where NFE_INFO_ID = 1"), ultimo);
    EXPECT_EQ(scalar("select count(*) from nfe_dados where NUMERO is not null"), "0");
    EXPECT_EQ(janela->idnfe, 0);
  };
  abrir(static_cast<int>(pessoa));
  inserir(kCaderno, 1, 10);
  ui.shown.clear();
  janela->gravarEEnviar();
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"O cadastro de CONSUMIDOR SEM ENDERECO não tem endereço completo "
                                                    "(falta: logradouro, número, bairro). Complete o cadastro antes de "
                                                    "emitir a NF-e."});
  semNumeroGasto();
  // A person with a street and number but no district is told what is missing.
  db->executarSql("update cadastro set LOGRADOURO = 'RUA A', NUMERO = '1' where CADASTRO_ID = ?", {pessoa});
  ui.shown.clear();
  janela->gravarEEnviar();
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"O cadastro de CONSUMIDOR SEM ENDERECO não tem endereço completo "
                                                    "(falta: bairro). Complete o cadastro antes de emitir a NF-e."});
  semNumeroGasto();
  // Completed, the same note takes the next number and is authorised.
  db->executarSql("update cadastro set BAIRRO = 'CENTRO' where CADASTRO_ID = ?", {pessoa});
  janela->gravarEEnviar();
  ASSERT_TRUE(janela->fechar) << (ui.shown.empty() ? "" : ui.shown.back().text);
  EXPECT_EQ(coluna("concat(NUMERO, ' ', EMITIDA)"), std::to_string(std::stoi(ultimo) + 1) + " S");
}

TEST_F(RegrasNfeTest, AForeignBuyerIsInvoicedAbroadWith7102ItsOwnDocumentAndTheAddressAbroad) {
  // The buyer abroad, registered with a passport and without a district, at its country's EXTERIOR.
  db->executarSql("update cadastro set CPF_CNPJ = 'X9876543', BAIRRO = '' where CADASTRO_ID = ?", {kEstrangeiro});
  const std::string pais = scalar("select ci.COD_PAIS from cadastro c join cidades ci using (CIDADE_ID) "
                                  "where c.CADASTRO_ID = " + std::to_string(kEstrangeiro));
  // A buyer abroad is outside the final-consumer rule: one buying for resale ("Não") is invoiced so.
  const struct {
    int crt;
    bool consumidorFinal;
  } casos[] = {{1, true}, {3, false}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.crt);
    db->executarSql("update emitente set CRT = ? where NFE_EMITENTE_ID = 1", {caso.crt});
    abrir(kEstrangeiro);
    EXPECT_EQ(janela->edfCfop, "7102");
    janela->aoMudarConsumidorFinal(caso.consumidorFinal);
    inserir(kCaderno, 2, 10);
    ASSERT_EQ(janela->itens().size(), 1u) << (ui.shown.empty() ? "" : ui.shown.back().text);
    EXPECT_EQ(janela->itens()[0].cfop, "7102");
    janela->gravarEEnviar();
    ASSERT_TRUE(janela->fechar) << (ui.shown.empty() ? "" : ui.shown.back().text);
    auto c = componentes->criar(frontend::JanelaFiscal::CadNfe);
    const fiscal::nfe::NFe& n = arquivada(c);
    EXPECT_EQ(frontend::recusaPelasRegras(n, frontend::parametrosDasRegras(n, n.Ide.dEmi)), "");
    EXPECT_EQ(n.Ide.idDest, fiscal::doExterior);
    EXPECT_EQ(n.Ide.indFinal, caso.consumidorFinal ? fiscal::cfConsumidorFinal : fiscal::cfNao);
    EXPECT_EQ(n.Det[0].Prod.CFOP, "7102");
    EXPECT_EQ(n.Dest.idEstrangeiro, "X9876543");
    EXPECT_EQ(n.Dest.CNPJCPF, "");
    EXPECT_EQ(n.Dest.indIEDest, fiscal::inNaoContribuinte);
    EXPECT_EQ(n.Dest.EnderDest.cMun, 9999999);
    EXPECT_EQ(n.Dest.EnderDest.xMun, "EXTERIOR");
    EXPECT_EQ(n.Dest.EnderDest.UF, "EX");
    EXPECT_EQ(std::to_string(n.Dest.EnderDest.cPais), pais);
  }
  // An older record of a foreign person living at a city of Brazil: told before anything is built.
  db->executarSql("update cadastro set CIDADE_ID = (select CIDADE_ID from cidades where COD_IBGE_CIDADE = 3550308) "
                  "where CADASTRO_ID = ?",
                  {kEstrangeiro});
  const size_t enviadas = sefaz.requests().size();
  abrir(kEstrangeiro);
  inserir(kCaderno, 1, 10);
  ui.shown.clear();
  janela->gravarEEnviar();
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"O cadastro de FOREIGN BUYER INC não tem endereço completo "
                                                    "(falta: cidade EXTERIOR). Complete o cadastro antes de "
                                                    "emitir a NF-e."});
  EXPECT_EQ(sefaz.requests().size(), enviadas);
}

}  // namespace
