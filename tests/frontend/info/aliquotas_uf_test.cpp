// The states' rates list and editor on the test database, worked through their controllers as the
// operator reaches them: "Informações da NF-e" (as the people list opens it), its "Alíquotas por
// UF", "Alterar" on a state's row, the two boxes typed in pt-BR, "Salvar" or "Cancelar".

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "app/consulta_grade.h"
#include "app/janelas.h"
#include "frontend/dados/aliquota_interestadual.h"
#include "frontend/info/frm_cad_aliquota_uf.h"
#include "frontend/info/frm_vis_aliquota_uf.h"
#include "frontend/info/frm_vis_nfe_info.h"
#include "platform/typed_field.h"
#include "tests/frontend/fiscal_fixture.h"
#include "tests/frontend/info/aliquotas_guardadas.h"

namespace {

class Operador : public testsupport::ScriptedUi {
 public:
  std::function<WindowResult(const std::string&, const WindowArgs&)> janela;

  WindowResult openWindow(const std::string& window, const WindowArgs& args) override {
    if (!janela) return ScriptedUi::openWindow(window, args);
    windows.push_back({window, args});
    return janela(window, args);
  }
};

class AliquotasUFTest : public FiscalFixture {
 protected:
  void SetUp() override {
    FiscalFixture::SetUp();
    guardadas = std::make_unique<AliquotasGuardadas>(*db);
  }
  void TearDown() override {
    guardadas.reset();
    FiscalFixture::TearDown();
  }

  // What the operator does in the editor: the texts typed over each box (nothing: the box left as
  // it showed), then "Salvar" or "Cancelar".
  struct Edicao {
    std::string uf;
    std::optional<std::string> interna, fcp;
    bool salvar = true;
  };
  // What came of it.
  struct Fim {
    std::string mostrado[2];             // the boxes as the editor showed them
    std::vector<std::string> mensagens;  // refusals shown, in order
    std::string legendaRecusada;         // the box a refusal sent the focus to
    bool ficouAberto = false;            // the editor stayed open after "Salvar"
    ModalResult resultado = ModalResult::None;
    std::string linhaNaLista;  // the list's row of the state after, "UF|interna|fcp"
    std::string linhaAtual;    // the state of the list's current row after
  };

  // Opens "Informações da NF-e", presses "Alíquotas por UF", and in that list "Alterar" on the
  // state's row; the editor is worked as `e` says. A refused "Salvar" is shown as the window shows
  // it and the operator then presses "Cancelar".
  Fim alterar(const Edicao& e) {
    Fim fim;
    operador.janela = [&](const std::string& nome, const WindowArgs& args) -> WindowResult {
      if (nome == janela::FrmVisAliquotaUF) {
        FrmVisAliquotaUF lista(*fctx, operador);
        lista.FormCreate();
        lista.linhaAtual = consulta_grade::localizar(lista.DtsModelo, "UF", QString::fromStdString(e.uf));
        lista.abrir();
        const int r = consulta_grade::localizar(lista.DtsModelo, "UF", QString::fromStdString(e.uf));
        fim.linhaNaLista = consulta_grade::valor(lista.DtsModelo, r, "UF").toString().toStdString() + "|" +
                           consulta_grade::valor(lista.DtsModelo, r, "ALIQ_INTERNA").toString().toStdString() + "|" +
                           consulta_grade::valor(lista.DtsModelo, r, "ALIQ_FCP").toString().toStdString();
        fim.linhaAtual = lista.campo("UF").toString().toStdString();
        lista.btnSairClick();
        lista.fecharSePedido();
        return {};
      }
      EXPECT_EQ(nome, janela::FrmCadAliquotaUF);
      FrmCadAliquotaUF ed(*fctx, operador);
      ed.FormCreate();
      ed.uf = args.text("uf");
      ed.FormShow();
      fim.mostrado[0] = ed.edtInterna;
      fim.mostrado[1] = ed.edtFcp;
      if (e.interna) ed.edtInterna = *e.interna;
      if (e.fcp) ed.edtFcp = *e.fcp;
      if (e.salvar) {
        try {
          ed.BtnGravarClick();
        } catch (const platform::FieldError& erro) {
          fim.mensagens.push_back(erro.what());
          fim.legendaRecusada = erro.caption();
        }
        fim.ficouAberto = ed.fecharSePedido() == ModalResult::None;
        if (fim.ficouAberto) ed.BtnCancelarClick();
      } else {
        ed.BtnCancelarClick();
      }
      fim.resultado = ed.fecharSePedido();
      return WindowResult{fim.resultado == ModalResult::Ok, {}};
    };
    FrmVisNfeInfo defaults(*fctx, operador);
    defaults.FormCreate();
    defaults.btnAliquotasUFClick();
    operador.janela = nullptr;
    return fim;
  }

  std::string linhaNoBanco(const std::string& uf) {
    return scalar("select concat_ws('|', UF, ALIQ_INTERNA, ALIQ_FCP) from aliquota_uf where UF = '" + uf + "'");
  }

  Operador operador;
  std::unique_ptr<AliquotasGuardadas> guardadas;
};

TEST_F(AliquotasUFTest, TheDefaultsListsButtonOpensTheTwentySevenStatesWithTheirRates) {
  FrmVisNfeInfo defaults(*fctx, operador);
  defaults.FormCreate();
  defaults.btnAliquotasUFClick();
  ASSERT_EQ(operador.windows.size(), 1u);
  EXPECT_EQ(operador.windows[0].window, janela::FrmVisAliquotaUF);

  FrmVisAliquotaUF lista(*fctx, operador);
  lista.FormCreate();
  EXPECT_EQ(lista.lblCaptionForm, "Alíquotas por UF");
  ASSERT_EQ(lista.colunas.size(), 3u);
  EXPECT_EQ(lista.colunas[0].titulo, "UF");
  EXPECT_EQ(lista.colunas[1].titulo, "Alíquota interna %");
  EXPECT_EQ(lista.colunas[2].titulo, "FCP %");
  EXPECT_EQ(lista.colunas[1].formato, "#,##0.00");
  EXPECT_EQ(lista.colunas[2].formato, "#,##0.00");
  EXPECT_FALSE(lista.BtnExcluirEnabled);
  ASSERT_EQ(lista.DtsModelo.rowCount(), 27);
  for (int r = 0; r < 27; ++r)
    EXPECT_EQ(consulta_grade::valor(lista.DtsModelo, r, "UF").toString().toStdString(), frontend::ufsDoBrasil()[r]);
  const int rj = consulta_grade::localizar(lista.DtsModelo, "UF", "RJ");
  EXPECT_EQ(consulta_grade::valor(lista.DtsModelo, rj, "ALIQ_INTERNA").toDouble(), 20);
  EXPECT_EQ(consulta_grade::valor(lista.DtsModelo, rj, "ALIQ_FCP").toDouble(), 2);

  // "Alterar" on an empty list is the pattern's refusal.
  db->executarSql("delete from aliquota_uf");
  FrmVisAliquotaUF vazia(*fctx, operador);
  vazia.FormCreate();
  EXPECT_THROW(vazia.abrir(), std::exception);
  EXPECT_EQ(operador.windows.size(), 1u);
}

TEST_F(AliquotasUFTest, SalvarWritesTheRatesTypedInPtBrAndTheListShowsThemOnTheSameRow) {
  const struct Caso {
    Edicao edicao;
    const char* noBanco;
    const char* naLista;  // the grid's values (it writes them "#,##0.00")
  } casos[] = {
      {{"RJ", "20,5", "2,25"}, "RJ|20.50|2.25", "RJ|20.5|2.25"},
      {{"BA", "19", std::nullopt}, "BA|19.00|0.00", "BA|19|0"},  // the FCP box left as shown ("0,00")
      {{"AM", "0", "0"}, "AM|0.00|0.00", "AM|0|0"},
      {{"AC", "100", "100,00"}, "AC|100.00|100.00", "AC|100|100"},
      {{"PE", " 20,555 ", "1,005"}, "PE|20.56|1.01", "PE|20.56|1.01"},  // two decimals, half away from zero
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.edicao.uf);
    const Fim fim = alterar(c.edicao);
    EXPECT_EQ(fim.resultado, ModalResult::Ok);
    EXPECT_TRUE(fim.mensagens.empty());
    EXPECT_EQ(linhaNoBanco(c.edicao.uf), c.noBanco);
    // The list read the row again and stayed on it.
    EXPECT_EQ(fim.linhaAtual, c.edicao.uf);
    EXPECT_EQ(fim.linhaNaLista, c.naLista);
  }
  // The editor shows the row's rates as the operator types them.
  EXPECT_EQ(alterar({"RJ", std::nullopt, std::nullopt, false}).mostrado[0], "20,50");
  EXPECT_EQ(alterar({"RJ", std::nullopt, std::nullopt, false}).mostrado[1], "2,25");
}

TEST_F(AliquotasUFTest, CancelarLeavesTheRowAsItWas) {
  const Fim fim = alterar({"SP", "25", "3", false});
  EXPECT_EQ(fim.resultado, ModalResult::Cancel);
  EXPECT_EQ(fim.mostrado[0], "18,00");
  EXPECT_EQ(fim.mostrado[1], "0,00");
  EXPECT_EQ(linhaNoBanco("SP"), "SP|18.00|0.00");
}

TEST_F(AliquotasUFTest, ARateNotANumberOrOutside0To100IsRefusedNamingTheStateAndNothingIsSaved) {
  const struct Caso {
    std::optional<std::string> interna, fcp;
    const char* mensagem;
    const char* legenda;
  } casos[] = {
      {"abc", "2", "Alíquota inválida para RJ: 'abc'", "Alíquota interna %"},
      {"-1", "2", "Alíquota inválida para RJ: '-1'", "Alíquota interna %"},
      {"100,01", "2", "Alíquota inválida para RJ: '100,01'", "Alíquota interna %"},
      {"", "2", "Alíquota inválida para RJ: ''", "Alíquota interna %"},
      {"20.5", "2", "Alíquota inválida para RJ: '20.5'", "Alíquota interna %"},  // a point is no decimal mark
      {"20,5%", "2", "Alíquota inválida para RJ: '20,5%'", "Alíquota interna %"},
      {"1e2", "2", "Alíquota inválida para RJ: '1e2'", "Alíquota interna %"},
      {"nan", "2", "Alíquota inválida para RJ: 'nan'", "Alíquota interna %"},
      {"99999999999999999999", "2", "Alíquota inválida para RJ: '99999999999999999999'", "Alíquota interna %"},
      {"18", "101", "Alíquota inválida para RJ: '101'", "FCP %"},
      {"18", "-0,5", "Alíquota inválida para RJ: '-0,5'", "FCP %"},
      {"18", "dois", "Alíquota inválida para RJ: 'dois'", "FCP %"},
      // Both wrong: the first box is named.
      {"x", "y", "Alíquota inválida para RJ: 'x'", "Alíquota interna %"},
  };
  const std::string antes = linhaNoBanco("RJ");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.mensagem);
    const Fim fim = alterar({"RJ", c.interna, c.fcp, true});
    EXPECT_EQ(fim.mensagens, std::vector<std::string>{c.mensagem});
    EXPECT_EQ(fim.legendaRecusada, c.legenda);
    EXPECT_TRUE(fim.ficouAberto);
    EXPECT_EQ(fim.resultado, ModalResult::Cancel);
    EXPECT_EQ(linhaNoBanco("RJ"), antes);
  }
}

}  // namespace
