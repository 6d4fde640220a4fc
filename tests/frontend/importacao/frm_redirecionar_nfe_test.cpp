// The redirect of a received NF-e: the redirect window recording the origin note, its issuer, its
// goods and their zero movements, and the NF-e window opened as "Direcionar" opens it.
#include <gtest/gtest.h>

#include <fstream>

#include "app/janelas.h"
#include "frontend/importacao/frm_redirecionar_nfe.h"
#include "frontend/nfe/frm_cad_nfe_dados.h"
#include "frontend/nfe/listas_impostos.h"
#include "frontend/nfe/nfe_do_banco.h"
#include "tests/frontend/importacao/nota_xml.h"
#include "tests/frontend/nfe/nfe_fixture.h"

using testnota::ItemXml;
using testnota::NotaXml;

namespace {

// A supplier's note of two goods: 3 × 10.00 with 1.00 off the line, CST 60; 0.5 × 8.00, CSOSN 102.
NotaXml origem() {
  NotaXml n;
  n.modelo = 55;
  n.tpImp = 1;
  n.tpNF = 1;
  n.modFrete = 0;
  n.CNPJ = "11444777000161";
  n.xNome = "DISTRIBUIDORA ORIGEM LTDA";
  n.natOp = "VENDA";
  ItemXml a;
  a.cProd = "FORN-01";
  a.xProd = "CANETA ESFEROGRAFICA AZUL CAIXA COM 50";
  a.qCom = "3.0000";
  a.vUnCom = "10.0000000000";
  a.vProd = "30.00";
  a.vDesc = "1.00";
  a.icms = "<ICMS60><orig>0</orig><CST>60</CST></ICMS60>";
  ItemXml b;
  b.cProd = "FORN-02";
  b.xProd = "PAPEL SULFITE";
  b.uCom = "KG";
  b.qCom = "0.5000";
  b.vUnCom = "8.0000000000";
  b.vProd = "4.00";
  b.icms = "<ICMSSN102><orig>2</orig><CSOSN>102</CSOSN></ICMSSN102>";
  n.itens = {a, b};
  n.vProd = "34.00";
  n.vDesc = "1.00";
  n.vST = "0.70";
  n.vNF = "33.00";
  return n;
}

// The operator of the NF-e window: the redirect window it opens runs with the value typed and
// the file chosen from the script.
class UiRedirecionamento : public testsupport::ScriptedUi {
 public:
  explicit UiRedirecionamento(AppContext& ctx) : ctx_(ctx) {}
  platform::Currency valor;
  WindowResult openWindow(const std::string& window, const WindowArgs& args) override {
    ScriptedUi::openWindow(window, args);
    if (window != janela::FrmRedirecionarNfe) return {};
    FrmRedirecionarNfe r(ctx_, *this);
    r.edtTotalNota = valor;
    r.butnAbrirXMLClick();
    return {r.modalResult == ModalResult::Ok, {{"idnfeimport", std::to_string(r.idnfeimport)}}};
  }

 private:
  AppContext& ctx_;
};

class FrmRedirecionarNfeTest : public NfeFixture {
 protected:
  void SetUp() override {
    NfeFixture::SetUp();
    db->executarSql("delete from cadastro where CPF_CNPJ in ('11444777000161', '12345678909') and CADASTRO_ID > 12");
  }

  // The redirect window with `valor` typed and `arquivo` chosen (nothing: the dialog cancelled).
  std::unique_ptr<FrmRedirecionarNfe> redirecionar(double valor, std::optional<std::string> arquivo) {
    auto r = std::make_unique<FrmRedirecionarNfe>(*ctx, ui);
    r->edtTotalNota = platform::Currency::fromDouble(valor);
    ui.answers.push_back(std::move(arquivo));
    r->butnAbrirXMLClick();
    return r;
  }
  std::string linhas(const std::string& tabela) { return scalar("select count(*) from " + tabela); }
  std::string todas(const std::string& sql) {
    return scalar("select group_concat(x order by k separator ' | ') from (" + sql + ") t");
  }

  testsupport::TempDir pasta;
};

TEST_F(FrmRedirecionarNfeTest, RecordsTheOriginAtTheFactorOfTheTypedValue) {
  struct Caso {
    double valor, fator;
  } casos[] = {{34, 1}, {68, 2}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.valor);
    testsupport::TestDatabase::truncate(
        {"nfe_dados", "nfe_produto_nota", "movimento_estoque", "nfe_pagamento", "financeiro"});
    db->executarSql("delete from produto where produto_id >= 13");
    const NotaXml n = origem();
    auto r = redirecionar(c.valor, n.gravar(pasta.path()));
    EXPECT_EQ(r->modalResult, ModalResult::Ok);
    EXPECT_DOUBLE_EQ(r->indice, c.fator);
    ASSERT_GT(r->idnfeimport, 0);
    const std::string id = std::to_string(r->idnfeimport);
    // The origin as an authorised entry with its own totals, under its issuer's person.
    EXPECT_EQ(scalar("select concat_ws(' ', CHAVENFE, TIPONF, EMITIDA, MODELO, NUMERO, VALOR_PRODUTOS, VALOR_NF, "
                     "VALOR_ICMSST, CADASTRO_ID = " + std::to_string(r->idcadastro) +
                     ") from nfe_dados where NFE_DADOS_ID = " + id),
              n.chave() + " 0 S 55 77 34 33 0.7 1");
    const auto v = [&](double x) { return std::to_string(static_cast<int>(x * c.fator)); };
    // One new product per item, its own id as its code, the taxes as the product editor's positions.
    EXPECT_EQ(todas("select produto_id k, concat_ws(';', cProd = produto_id, DESCRICAO, xProd, uCom, qCom, vUnCom, "
                    "PRECO, VALORCUSTO, ICMS_orig, ifnull(ICMS_CST, ''), ifnull(ICMS_CSON, ''), ifnull(ICMS_pRedBC, ''), "
                    "ICMS_pICMS, indTot, tributado, grupo, ativo) x from produto where produto_id >= 13"),
              "1;CANETA ESFEROGRAFICA AZUL;CANETA ESFEROGRAFICA AZUL CAIXA COM 50;UN;3,00;10;" + v(9) +
                  ";9;0;9;;;0;1;S;Geral;S | 1;PAPEL SULFITE;PAPEL SULFITE;KG;0,50;8;" + v(8) +
                  ";8;2;;2;;0;1;S;Geral;S");
    // A zero movement per product, the origin's key as its origin.
    EXPECT_EQ(todas("select MOVIMENTO_ESTOQUE_ID k, concat_ws(';', QUANTIDADE, ORIGEM, ORIGEM_ID = '" + n.chave() +
                    "', VALORCUSTO, VALORVENDA) x from movimento_estoque"),
              "0;IMPORT_NFE;1;9;" + v(9) + " | 0;IMPORT_NFE;1;8;" + v(8));
    // The items at the factor, quantities as the note gives them, the codes as the issuing windows
    // keep them (CST 60 is the list's 9, CSOSN 102 its "2").
    EXPECT_EQ(todas("select NFE_PRODUTO_NOTA_ID k, concat_ws(';', NFE_PRODUTO_ID >= 13, QUANT_COM, QUANT_TRIBUT, "
                    "VALOR_UNIT_COM, VALOR_UND_TRIBUT, VALOR_TOTAL_COM, ifnull(ICMS_CST, ''), "
                    "ifnull(ICMS_CSOSN, '')) x from nfe_produto_nota where NFE_DADOS_ID = " + id),
              "1;3;3;" + v(9) + ";" + v(9) + ";" + v(27) + ";9;0 | 1;0.5;0.5;" + v(8) + ";" + v(8) + ";" + v(4) +
                  ";0;2");
    // The origin is an entry, no sale: no payment and no receivable.
    EXPECT_EQ(scalar("select concat((select count(*) from nfe_pagamento), ' ', (select count(*) from financeiro))"),
              "0 0");
  }
}

TEST_F(FrmRedirecionarNfeTest, TheProductKeepsTheIcmsAsTheProductEditorAndTheIssuingWindowsReadIt) {
  NotaXml n = origem();
  n.itens.resize(1);
  n.itens[0].icms =
      "<ICMS20><orig>1</orig><CST>20</CST><modBC>3</modBC><pRedBC>10.5000</pRedBC><vBC>26.85</vBC>"
      "<pICMS>12.00</pICMS><vICMS>3.22</vICMS></ICMS20>";
  n.vProd = "30.00";
  redirecionar(30, n.gravar(pasta.path()));
  // List positions, not the layout's codes: origin 1, CST 20 is the third of its list, base mode 3.
  EXPECT_EQ(scalar("select concat_ws(';', ICMS_orig, ICMS_CST, ifnull(ICMS_CSON, ''), ICMS_modBC, ICMS_pRedBC, "
                   "ICMS_pICMS) from produto where produto_id >= 13"),
            "1;2;;3;10,5;12");
}

TEST_F(FrmRedirecionarNfeTest, TheIssuerIsFoundByItsDocumentAndCreatedOnlyWhenAbsent) {
  const NotaXml n = origem();
  const std::string arquivo = n.gravar(pasta.path());
  // kClienteRJ holds the origin's CNPJ.
  auto r = redirecionar(34, arquivo);
  EXPECT_EQ(r->idcadastro, kClienteRJ);
  EXPECT_EQ(linhas("cadastro where CPF_CNPJ = '11444777000161'"), "1");

  // A producer issuing with a CPF becomes a natural person, once.
  NotaXml cpf = origem();
  cpf.CNPJ = "52998224725";
  cpf.xNome = "JOSE PRODUTOR RURAL";
  const std::string outro = cpf.gravar(pasta.path());
  auto primeira = redirecionar(34, outro);
  EXPECT_GT(primeira->idcadastro, kEstrangeiro);
  EXPECT_EQ(scalar("select concat_ws(' ', NOME, TIPO_PESSOA, ATIVO) from cadastro where CADASTRO_ID = " +
                   std::to_string(primeira->idcadastro)),
            "JOSE PRODUTOR RURAL 0 S");
  auto segunda = redirecionar(34, outro);
  EXPECT_EQ(segunda->idcadastro, primeira->idcadastro);
  EXPECT_EQ(linhas("cadastro where CPF_CNPJ = '52998224725'"), "1");
  // The same file redirected twice is recorded twice.
  EXPECT_NE(segunda->idnfeimport, primeira->idnfeimport);
  EXPECT_EQ(linhas("nfe_dados where CHAVENFE = '" + cpf.chave() + "'"), "2");
}

TEST_F(FrmRedirecionarNfeTest, AnOriginWithoutProductsTotalIsRefusedBeforeAnyRow) {
  NotaXml n = origem();
  n.CNPJ = "52998224725";
  n.vProd = "0.00";
  const std::string pessoas = linhas("cadastro");
  auto r = redirecionar(100, n.gravar(pasta.path()));
  EXPECT_EQ(ui.messages(), std::vector<std::string>{FrmRedirecionarNfe::kMsgSemTotal});
  EXPECT_EQ(r->modalResult, ModalResult::Ok);
  EXPECT_EQ(r->idnfeimport, 0);
  EXPECT_EQ(linhas("cadastro"), pessoas);
  EXPECT_EQ(linhas("nfe_dados"), "0");
  EXPECT_EQ(linhas("produto where produto_id >= 13"), "0");
  EXPECT_EQ(linhas("movimento_estoque"), "0");
  EXPECT_EQ(ui.busy, 0);
}

// A file the reader cannot take as a note is told to the clerk as such, naming the file, never in
// the reader's words ("Não encontrei o atributo: Id").
TEST_F(FrmRedirecionarNfeTest, AFileThatIsNoNoteIsToldSoAndNothingIsWritten) {
  const std::pair<const char*, const char*> arquivos[] = {
      {"sem_id.xml", "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\"><ide/></infNFe></NFe>"},
      {"sem_versao.xml",
       "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe35200114200166000187550010000000461000000468\">"
       "<ide/></infNFe></NFe>"},
  };
  for (const auto& [nome, conteudo] : arquivos) {
    SCOPED_TRACE(nome);
    const auto caminho = pasta.path() / nome;
    std::ofstream(caminho) << conteudo;
    std::string erro;
    try {
      redirecionar(34, caminho.string());
    } catch (const std::exception& e) {
      erro = e.what();
    }
    EXPECT_EQ(erro, std::string("O arquivo não é uma NF-e: ") + nome);
    EXPECT_EQ(linhas("nfe_dados"), "0");
    EXPECT_EQ(ui.busy, 0);
  }
}

TEST_F(FrmRedirecionarNfeTest, AFailureHalfWayLeavesNoPersonProductOrMovement) {
  NotaXml n = origem();
  n.CNPJ = "52998224725";
  n.itens[1].CFOP = "X";
  const std::string pessoas = linhas("cadastro");
  EXPECT_THROW(redirecionar(34, n.gravar(pasta.path())), std::exception);
  EXPECT_EQ(linhas("cadastro"), pessoas);
  EXPECT_EQ(linhas("nfe_dados"), "0");
  EXPECT_EQ(linhas("produto where produto_id >= 13"), "0");
  EXPECT_EQ(linhas("movimento_estoque"), "0");
}

TEST_F(FrmRedirecionarNfeTest, TheNfeWindowTakesTheOriginsGoodsAtTheFactorUnderTheNextId) {
  UiRedirecionamento operador(*ctx);
  operador.valor = platform::Currency::fromInt(68);
  const NotaXml n = origem();
  operador.answers.push_back(n.gravar(pasta.path()));
  const int proximo = db->GetAutoIncremento("nfe_dados");
  FrmCadNfeDados j(*fctx, operador);
  j.novo = -1;
  j.FormActivate();
  ASSERT_EQ(operador.windows.size(), 1u);
  EXPECT_EQ(operador.windows[0].window, janela::FrmRedirecionarNfe);
  EXPECT_EQ(j.idnfeimport, proximo);
  // The new note's id comes from the database when it is saved.
  EXPECT_EQ(j.idnfe, 0);
  EXPECT_TRUE(j.nota().fieldByName("NFE_DADOS_ID").isNull());
  EXPECT_TRUE(j.nota().fieldByName("EMITIDA").isNull());
  ASSERT_EQ(j.itens().size(), 2u);
  const ItemNota& a = j.itens()[0];
  EXPECT_EQ(a.descricao, "CANETA ESFEROGRAFICA AZUL");
  EXPECT_DOUBLE_EQ(a.quant_com, 3);
  EXPECT_DOUBLE_EQ(a.valor_unit_com, 18);
  EXPECT_DOUBLE_EQ(a.valor_total_com, 54);
  EXPECT_EQ(a.cfop, j.edfCfop);
  EXPECT_EQ(a.ucom, "UN");
  EXPECT_EQ(a.icms_cson, "0");
  EXPECT_EQ(a.icms_valor, 0);
  EXPECT_DOUBLE_EQ(j.itens()[1].valor_total_com, 8);
  EXPECT_DOUBLE_EQ(j.nota().fieldByName("VALOR_PRODUTOS").toDouble(), 62);

  // Saved, the new note lands under its id with the goods as items.
  j.setCampo(j.nota(), "CADASTRO_ID", kClienteSP);
  ASSERT_TRUE(j.gravarNota());
  EXPECT_EQ(j.idnfe, proximo + 1);
  EXPECT_EQ(linhas("nfe_produto_nota where NFE_DADOS_ID = " + std::to_string(proximo + 1)), "2");
  j.FormDestroy();
}

// A value that is no whole multiple of the origin's products total gives unit prices of many
// decimals: each item's value is still quantity × unit price in whole cents, and the new note saved
// holds VALOR_NF in whole cents, the sum of its items, which is the vNF of the document built from
// its rows.
TEST_F(FrmRedirecionarNfeTest, TheRedirectedNoteKeepsWholeCentsAndDeclaresItsStoredValorNf) {
  UiRedirecionamento operador(*ctx);
  operador.valor = platform::Currency::fromDouble(240.03);  // 240.03 / 34.00 = 7.0597058823…
  const NotaXml n = origem();
  operador.answers.push_back(n.gravar(pasta.path()));
  FrmCadNfeDados j(*fctx, operador);
  j.novo = -1;
  j.FormActivate();
  // The origin's items at the factor: 3 × 63.5373529412 = 190.61; 0.5 × 56.4776470588 = 28.24.
  const std::string origemId = std::to_string(j.idnfeimport);
  EXPECT_EQ(todas("select NFE_PRODUTO_NOTA_ID k, concat(VALOR_TOTAL_COM) x from nfe_produto_nota where NFE_DADOS_ID = " +
                  origemId),
                  "190.61 | 28.24");
  ASSERT_EQ(j.itens().size(), 2u);
  EXPECT_DOUBLE_EQ(j.itens()[0].valor_total_com, 190.61);
  EXPECT_DOUBLE_EQ(j.itens()[1].valor_total_com, 28.24);
  // The supplier's CST 60 says nothing of the shop's own situation: the clerk chooses the CSOSN of
  // each item on "Impostos" before the note can go out.
  for (int k = 0; k < 2; ++k) {
    dmNFE->memProdutos.setAtual(k);
    const int i = frontend::impostos::indice(frontend::impostos::Lista::CSOSN, "102");
    ASSERT_GE(i, 0);
    j.escolherNaLista(frontend::impostos::Lista::CSOSN, i);
  }
  j.setCampo(j.nota(), "CADASTRO_ID", kClienteSP);
  ASSERT_TRUE(j.gravarNota());
  const std::string id = std::to_string(j.idnfe);
  j.FormDestroy();
  EXPECT_EQ(scalar("select concat(VALOR_PRODUTOS, ' ', VALOR_NF) from nfe_dados where NFE_DADOS_ID = " + id),
            "218.85 218.85");  // 190.61 + 28.24 as doubles is 218.85000000000002
  EXPECT_EQ(todas("select NFE_PRODUTO_NOTA_ID k, concat(VALOR_TOTAL_COM) x from nfe_produto_nota where NFE_DADOS_ID = " +
                  id),
            "190.61 | 28.24");

  fiscal::nfe::NFe nota;
  frontend::montarNFe(dmNFE->qryNfeEnvia(std::stoi(id)), std::nullopt, nota, {clock.now(), {}});
  EXPECT_EQ(nota.Total.ICMSTot.vNF, platform::Currency::fromDouble(std::stod(
                                          scalar("select concat(VALOR_NF) from nfe_dados where NFE_DADOS_ID = " + id))));
  EXPECT_EQ(nota.Total.ICMSTot.vNF, platform::Currency::fromDouble(218.85));
  ASSERT_EQ(nota.Det.Count(), 2);
  EXPECT_EQ(nota.Det[0].Prod.vProd, platform::Currency::fromDouble(190.61));
  EXPECT_EQ(nota.Det[1].Prod.vProd, platform::Currency::fromDouble(28.24));
}

TEST_F(FrmRedirecionarNfeTest, ACancelledDialogClosesWithOkAndTheNewNoteHasNoItems) {
  UiRedirecionamento operador(*ctx);
  operador.answers.push_back(std::nullopt);
  FrmCadNfeDados j(*fctx, operador);
  j.novo = -1;
  j.FormActivate();
  EXPECT_EQ(j.idnfeimport, 0);
  EXPECT_TRUE(j.itens().empty());
  EXPECT_EQ(linhas("nfe_dados"), "0");
  EXPECT_EQ(linhas("produto where produto_id >= 13"), "0");
  j.FormDestroy();
}

// A value that is no whole multiple of the origin's products total: the products' sale prices and
// their movements' values are money in whole cents; only the items' unit prices keep the layout's
// ten decimals, and each item's value is again whole cents.
TEST_F(FrmRedirecionarNfeTest, TheProductsAndMovementsOfAnOddFactorKeepWholeCents) {
  const NotaXml n = origem();
  auto r = redirecionar(240.03, n.gravar(pasta.path()));  // 240.03 / 34.00 = 7.0597058823…
  ASSERT_GT(r->idnfeimport, 0);
  EXPECT_EQ(todas("select produto_id k, concat(PRECO, ' ', VALORCUSTO) x from produto where produto_id >= 13"),
            "63.54 9 | 56.48 8");
  EXPECT_EQ(todas("select MOVIMENTO_ESTOQUE_ID k, concat(VALORVENDA) x from movimento_estoque"), "63.54 | 56.48");
  EXPECT_EQ(todas("select NFE_PRODUTO_NOTA_ID k, concat(VALOR_UNIT_COM, ' ', VALOR_TOTAL_COM) x from nfe_produto_nota "
                  "where NFE_DADOS_ID = " + std::to_string(r->idnfeimport)),
            "63.5373529412 190.61 | 56.4776470588 28.24");
  EXPECT_EQ(scalar("select concat(VALOR_PRODUTOS, ' ', VALOR_NF) from nfe_dados where NFE_DADOS_ID = " +
                   std::to_string(r->idnfeimport)),
            "34 33");
}

// A file past the reader's size limit or with a field longer than the layout allows is told so
// and nothing is recorded.
TEST_F(FrmRedirecionarNfeTest, AFileTooLargeOrWithAFieldPastTheLayoutIsToldSoAndNothingIsWritten) {
  NotaXml longa = origem();
  longa.itens[1].xProd = std::string(121, 'X');
  const std::string comCampoLongo = longa.gravar(pasta.path());
  const auto grande = pasta.path() / "grande.xml";
  std::ofstream(grande) << "<NFe/>";
  std::filesystem::resize_file(grande, 17ull * 1024 * 1024);
  const std::pair<std::string, std::string> casos[] = {
      {grande.string(), "O arquivo grande.xml é grande demais para uma NF-e (17,0 MB; o limite é de 16,0 MB)."},
      {comCampoLongo, "O arquivo " + std::filesystem::path(comCampoLongo).filename().string() +
                          " tem o campo xProd do item 2 com 121 caracteres; o leiaute da NF-e permite 120."},
  };
  const std::string pessoas = linhas("cadastro");
  for (const auto& [arquivo, texto] : casos) {
    SCOPED_TRACE(texto);
    std::string erro;
    try {
      redirecionar(34, arquivo);
    } catch (const std::exception& e) {
      erro = e.what();
    }
    EXPECT_EQ(erro, texto);
    EXPECT_EQ(ui.busy, 0);
  }
  EXPECT_EQ(linhas("cadastro"), pessoas);
  EXPECT_EQ(linhas("nfe_dados"), "0");
  EXPECT_EQ(linhas("produto where produto_id >= 13"), "0");
}

}  // namespace
