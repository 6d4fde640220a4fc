// The per-issuer defaults list and editor on the test database, worked through their controllers
// by a scripted operator whose hands work the editor the list opens.

#include <gtest/gtest.h>

#include <functional>

#include "app/janelas.h"
#include "frontend/info/frm_cad_nfe_info.h"
#include "frontend/info/frm_vis_nfe_info.h"
#include "tests/frontend/fiscal_fixture.h"

namespace {

// Proves what reaches nfe_info, and the numbering read from it, when a row is changed through the
// list. A test hands edits to alterar, which installs a callback here and calls the list's abrir;
// the list asks for the editor window, openWindow records the request and runs the callback, and
// the callback's result goes back to the list. Requests for other windows, or made while no
// callback is set, go to the base class. The tests share the database rows, so SetUp restores the
// values they count on and some tests undo their own changes.
class Operador : public testsupport::ScriptedUi {
 public:
  // Stands in for the editor window; it must be set before the list opens the editor, or the
  // request falls through to ScriptedUi.
  std::function<WindowResult(const WindowArgs&)> editor;

  WindowResult openWindow(const std::string& window, const WindowArgs& args) override {
    if (window != janela::FrmCadNfeInfo || !editor) return ScriptedUi::openWindow(window, args);
    // Recorded here because this branch bypasses the base method; tests read the list to see which
    // id was passed.
    windows.push_back({window, args});
    return editor(args);
  }
};

class NfeInfoTest : public FiscalFixture {
 protected:
  // Leaves rows 1 and 2 and issuer 1. The tests rely on NUMERO being 0, so that the next number is
  // 1, and on exactly two rows being listed.
  void SetUp() override {
    FiscalFixture::SetUp();
    db->executarSql("delete from nfe_info where NFE_INFO_ID > 2");
    db->executarSql("update nfe_info set NUMERO = 0, INFO_COFINS_CST = 99 where NFE_INFO_ID in (1, 2)");
    db->executarSql("delete from emitente where NFE_EMITENTE_ID > 1");
  }

  // Opens the list as the people list does and presses "Alterar" on the row of `id`, with the
  // operator doing `mexer` in the editor, then `fecharCom` ("Salvar" or "Cancelar").
  ModalResult alterar(int id, const std::function<void(FrmCadNfeInfo&)>& mexer, bool salvar) {
    FrmVisNfeInfo lista(*fctx, operador);
    lista.FormCreate();
    // The list acts on its current row, so the row is found by id rather than by position.
    lista.linhaAtual = consulta_grade::localizar(lista.DtsModelo, "NFE_INFO_ID", id);
    // Stays None if the list never opens the editor, so a test expecting Ok or Cancel then fails.
    ModalResult fim = ModalResult::None;
    operador.editor = [&](const WindowArgs& args) {
      FrmCadNfeInfo ed(*fctx, operador);
      ed.FormCreate();
      // The id comes from the arguments the list sent, not from alterar's own parameter, so a
      // wrong id sent by the list would show up in the results.
      ed.idnfeinfo = static_cast<int>(args.integer("idnfeinfo"));
      ed.FormShow();
      mexer(ed);
      if (salvar)
        ed.BtnGravarClick();
      else
        ed.BtnCancelarClick();
      fim = ed.fecharSePedido();
      // Only Ok counts as accepted for the list; Cancel and None both report false.
      return WindowResult{fim == ModalResult::Ok, {}};
    };
    // The editor callback runs inside this call, which is why fim already holds its result on the
    // next line.
    lista.abrir();
    return fim;
  }

  Operador operador;
};

TEST_F(NfeInfoTest, TheListShowsEveryRowEvenAfterAnIssuingWindowNarrowedTheSharedQuery) {
  // Row 1 prints as Retrato and only row 2 as NFC-e (code 4), so if this filter survived, the list
  // would show one row instead of two.
  dmNFE->listas().qryPesNfeInfoSql = std::string(ListasNfe::kQryPesNfeInfo) + " where NI.TIPOIMPRESSAO = 4";
  FrmVisNfeInfo lista(*fctx, operador);
  lista.FormCreate();
  EXPECT_EQ(lista.lblCaptionForm, "Informações da NF-e");
  EXPECT_EQ(lista.DtsModelo.rowCount(), 2);
  // The grid's titles in words over the table's columns.
  std::vector<std::pair<std::string, std::string>> colunas;
  for (const auto& c : lista.colunas) colunas.emplace_back(c.titulo, c.campo);
  EXPECT_EQ(colunas, (std::vector<std::pair<std::string, std::string>>{
                         {"Número", "NUMERO"},
                         {"Natureza da Operação", "NATOP"},
                         {"Modelo", "MODELO"},
                         {"Série", "SERIE"},
                         {"Tipo da NF", "TIPONF_TEXTO"},
                         {"Tipo de Emissão", "TIPOEMISSAO_TEXTO"},
                         {"Pagamento", "IND_PAG_TEXTO"},
                         {"Finalidade", "FINNFE_TEXTO"},
                         {"Emitente", "RAZAO_SOCIAL"},
                         {"Alíquota ICMS", "ICMS_ALIQUOTA"},
                         {"Alíquota IPI", "IPI_ALIQUOTA"},
                         {"Impressão", "TIPOIMPRESSAO_TEXTO"},
                         {"Ambiente", "TIPOAMB_TEXTO"}}));
  // The codes in words, as the grid shows them; a code no list names shows as it is.
  db->executarSql("update nfe_info set TIPOEMISSAO = 7 where NFE_INFO_ID = 2");
  // A second list is created because the first loaded its rows before the update.
  FrmVisNfeInfo outra(*fctx, operador);
  outra.FormCreate();
  // Joins the row's values with a bar, leaving out the number, the operation and the two rates:
  // nine of the thirteen columns remain.
  const auto linha = [&outra](int id) {
    FrmVisNfeInfo& lista = outra;
    const int l = consulta_grade::localizar(lista.DtsModelo, "NFE_INFO_ID", id);
    std::string t;
    for (const auto& c : lista.colunas)
      if (c.campo != "NUMERO" && c.campo != "NATOP" && c.campo.find("ALIQUOTA") == std::string::npos)
        t += (t.empty() ? "" : "|") + consulta_grade::valor(lista.DtsModelo, l, c.campo).toString().toStdString();
    return t;
  };
  EXPECT_EQ(linha(1), "55|1|Saida|Normal|Dinheiro|Normal|EMPRESA DEMONSTRACAO LTDA|Retrato|Homologação");
  EXPECT_EQ(linha(2), "65|1|Saida|7|Dinheiro|Normal|EMPRESA DEMONSTRACAO LTDA|NFC-e|Homologação");
  // SetUp does not reset TIPOEMISSAO, so the test puts it back itself.
  db->executarSql("update nfe_info set TIPOEMISSAO = 0 where NFE_INFO_ID = 2");
  // Opening the list also put the shared query text back to its unfiltered form.
  EXPECT_EQ(dmNFE->listas().qryPesNfeInfoSql, ListasNfe::kQryPesNfeInfo);
}

TEST_F(NfeInfoTest, SettingNumero99MakesTheNextNFeNumber100) {
  EXPECT_EQ(alterar(1, [](FrmCadNfeInfo& ed) { ed.setValor("NUMERO", "99"); }, true), ModalResult::Ok);
  ASSERT_EQ(operador.windows.size(), 1u);
  EXPECT_EQ(operador.windows[0].args.text("idnfeinfo"), "1");
  // The column holds the last number used: 99 stored gives 100.
  EXPECT_EQ(dmNFE->numeracao().GetNumNota(1), 100);
  // The other counter still gives 1, so editing row 1 did not move it.
  EXPECT_EQ(dmNFE->numeracao().GetNumNotaCon(1), 1);
}

TEST_F(NfeInfoTest, CancelarLeavesTheRowAsItWas) {
  const std::string antes = scalar("select concat_ws('|', NUMERO, NATOP, TIPOPAG, INFO_PIS_CST) from nfe_info where NFE_INFO_ID = 2");
  EXPECT_EQ(alterar(2,
                    [](FrmCadNfeInfo& ed) {
                      ed.setValor("NUMERO", "500");
                      ed.setValor("NATOP", "OUTRA");
                      ed.setValor("TIPOPAG", "17");
                    },
                    false),
            ModalResult::Cancel);
  EXPECT_EQ(scalar("select concat_ws('|', NUMERO, NATOP, TIPOPAG, INFO_PIS_CST) from nfe_info where NFE_INFO_ID = 2"),
            antes);
  // Cancelling must also close the shared edit dataset, not just drop the typed values.
  EXPECT_EQ(dmNFE->qryEditNfeInfo.active(), false);
}

TEST_F(NfeInfoTest, TheIcmsSituationListFollowsTheIssuersTaxRegime) {
  db->executarSql(
      "insert into emitente (NFE_EMITENTE_ID, CPF_CNPJ, RAZAO_SOCIAL, CRT) values (2, '11444777000161', 'NORMAL LTDA', 3)");
  // Issuer 1 starts with the CSOSN list; choosing issuer 2, with CRT 3, must swap label and box at
  // once, and going back must reverse it. Cancelling keeps the issuer change out of row 1.
  alterar(1,
          [](FrmCadNfeInfo& ed) {
            EXPECT_EQ(ed.Label11, "CSOSN");
            EXPECT_TRUE(ed.edtCSONVisivel);
            EXPECT_FALSE(ed.edtCSTVisivel);
            ed.setValor("NFE_EMITENTE_ID", "2");
            EXPECT_EQ(ed.Label11, "CST");
            EXPECT_TRUE(ed.edtCSTVisivel);
            EXPECT_FALSE(ed.edtCSONVisivel);
            ed.setValor("NFE_EMITENTE_ID", "1");
            EXPECT_EQ(ed.Label11, "CSOSN");
          },
          false);
}

// The stored number need not be the code in the text: "06" is stored as 6, but "900 - Outros" as
// 10.
TEST_F(NfeInfoTest, SituationBoxesStoreTheChosenCodeAsANumberAndListsMapTheirTexts) {
  struct Caso {
    const char* coluna;
    const char* texto;
    int valor;
  } casos[] = {
      {"INFO_COFINS_CST", "06", 6},
      {"INFO_PIS_CST", "08", 8},
      {"INFO_IPI_CST", "49", 49},
      {"TIPOPAG", "Pagamento Instantâneo (PIX)", 17},
      {"TIPOEMISSAO", "Contigência", 1},
      {"TIPOIMPRESSAO", "NFC-e", 4},
      {"INFO_ICMS_CST", "00 - Tributada Integralmente", 0},
      {"INFO_ICMS_CSOSN", "900 - Outros", 10},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.coluna);
    // A text missing from the options leaves -1, which matches no expected value.
    int valor = -1;
    for (const auto& o : FrmCadNfeInfo::opcoes(c.coluna))
      if (std::string(o.texto) == c.texto) valor = o.valor;
    EXPECT_EQ(valor, c.valor);
    alterar(1, [&](FrmCadNfeInfo& ed) { ed.setValor(c.coluna, std::to_string(valor)); }, true);
    EXPECT_EQ(scalar(std::string("select ") + c.coluna + " from nfe_info where NFE_INFO_ID = 1"), std::to_string(c.valor));
  }
}

TEST_F(NfeInfoTest, ANumberThatIsNotWholeKeepsTheEditorOpenAndTheRowUnchanged) {
  alterar(1,
          [](FrmCadNfeInfo& ed) {
            ed.setValor("NUMERO", "12x");
            EXPECT_THROW(
                {
                  try {
                    // The inner catch checks the message, then rethrows so that EXPECT_THROW can
                    // still check the type.
                    ed.BtnGravarClick();
                  } catch (const std::runtime_error& e) {
                    EXPECT_STREQ(e.what(), "'12x' não é um valor inteiro válido");
                    throw;
                  }
                },
                std::runtime_error);
            // None means the editor was not asked to close; alterar then cancels it.
            EXPECT_EQ(ed.modalResult, ModalResult::None);
          },
          false);
  EXPECT_EQ(scalar("select NUMERO from nfe_info where NFE_INFO_ID = 1"), "0");
}

TEST_F(NfeInfoTest, AlterarOnAnEmptyListIsRefused) {
  // No issuer has id 77, and the list comes out empty although nfe_info still has its rows.
  db->executarSql("update nfe_info set NFE_EMITENTE_ID = 77");
  FrmVisNfeInfo lista(*fctx, operador);
  lista.FormCreate();
  EXPECT_EQ(lista.DtsModelo.rowCount(), 0);
  try {
    lista.abrir();
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Não foi encontrado nenhum registro para ser alterado");
  }
  // Gives the rows their issuer back, since SetUp does not restore this column.
  db->executarSql("update nfe_info set NFE_EMITENTE_ID = 1");
}

}  // namespace
