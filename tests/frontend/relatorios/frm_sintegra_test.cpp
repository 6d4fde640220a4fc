// The Sintegra window: its checks and messages, the save dialog, the ticks it offers, and a period
// without documents. The registers of a month of documents: sintegra_periodo_test.cpp.

#include <gtest/gtest.h>

#include "frontend/relatorios/frm_sintegra.h"
#include "tests/frontend/relatorios/relatorios_fixture.h"

namespace {

// Each test gets its own window, opened over the fixture's dmNFE, ui and clock. Tests script the
// dialogs by pushing replies into ui.answers before the call, then read what appeared from
// ui.shown or ui.messages().
class FrmSintegraTest : public RelatoriosFixture {
 protected:
  void SetUp() override {
    // The base set-up must run first, since the next line dereferences dmNFE to build the window.
    RelatoriosFixture::SetUp();
    janela = std::make_unique<FrmSintegra>(*dmNFE, ui, clock);
    janela->FormCreate();
  }
  // A final line break adds no extra entry and an empty file gives an empty vector, so the size of
  // the result is the number of records.
  std::vector<std::string> linhasDo(const std::filesystem::path& arquivo) {
    std::vector<std::string> linhas;
    std::istringstream in(ler(arquivo));
    for (std::string l; std::getline(in, l);) {
      // getline splits at \n only, so with CRLF endings the \r would stay on the record and
      // lengthen it by one.
      if (!l.empty() && l.back() == '\r') l.pop_back();
      linhas.push_back(l);
    }
    return linhas;
  }
  static std::vector<std::string> doTipo(const std::vector<std::string>& linhas, const std::string& tipo) {
    std::vector<std::string> r;
    for (const auto& l : linhas)
      if (l.rfind(tipo, 0) == 0 && (tipo.size() == 3 || l.compare(0, 3, tipo + "R") != 0)) r.push_back(l);
    return r;
  }
  // The field at its 1-based position of the layout.
  static std::string campo(const std::string& linha, size_t pos, size_t tam) { return linha.substr(pos - 1, tam); }

  // Fills in a valid name and the period, then runs the generation. The path comes back whether or
  // not a file was written, so the caller has to check the outcome.
  std::filesystem::path gerar(const std::string& inicial, const std::string& final) {
    janela->Edit1 = "MARIA DA SILVA";
    janela->MaskEdit1 = inicial;
    janela->MaskEdit2 = final;
    const auto arquivo = raiz.path() / "sintegra.txt";
    // The reply has to be queued before gerarArquivo, which opens the save dialog during the call.
    ui.answers.push_back(arquivo.string());
    janela->gerarArquivo();
    return arquivo;
  }
  std::unique_ptr<FrmSintegra> janela;
};

TEST_F(FrmSintegraTest, OpensWithTheIssuerTheMonthAndOnlyTheRegistersTheRecordsCanFill) {
  EXPECT_EQ(janela->Edit2, "11222333000181");
  EXPECT_EQ(janela->Edit3, "110042490114");
  EXPECT_EQ(janela->MaskEdit1, "01/01/2026");
  EXPECT_EQ(janela->MaskEdit2, "31/01/2026");
  // The combo boxes hold an index into the constant tables; comparing the text catches a reordered
  // table as well as a wrong default.
  EXPECT_EQ(FrmSintegra::kConvenios[static_cast<size_t>(janela->ComboBox1)],
            std::string("3 - Convênio 57/95 Alt. 76/03"));
  EXPECT_EQ(FrmSintegra::kFinalidades[static_cast<size_t>(janela->ComboBox3)], std::string("1 - Normal"));
  EXPECT_EQ(FrmSintegra::kVersoes[static_cast<size_t>(janela->ComboBox5)], std::string("5.2.3"));
  std::string estado;
  // Builds one string for the whole list: + is ticked, - is unticked and a following x is
  // disabled, so 60M-x is unticked and locked. Order counts too.
  for (const auto& i : janela->CheckListBox1)
    estado += i.texto + (i.marcado ? "+" : "-") + (i.habilitado ? "" : "x") + " ";
  EXPECT_EQ(estado,
            "Gerar 50+ Gerar 51- Gerar 53- Gerar 54+ Gerar 60M-x Gerar 60A-x Gerar 60D-x Gerar 70- Gerar 61+ "
            "Gerar 61R+ ");
  // marcar returns whether the change was accepted; the disabled registers refuse it and the
  // enabled ones below take it.
  for (const char* impressoraFiscal : {"60M", "60A", "60D"}) EXPECT_FALSE(janela->marcar(impressoraFiscal, true));
  EXPECT_TRUE(janela->marcar("54", false));
  EXPECT_TRUE(janela->marcar("61R", false));
  janela->mostrarVersao();
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"0.9.0a"});
}

TEST_F(FrmSintegraTest, RefusedChecksShowTheirMessageInOrderAndWriteNothing) {
  // The second row breaks two rules, an empty name and the impossible 31/02, and expects the name
  // message, which fixes the name check ahead of the dates. In the fourth row only the final date
  // is blank, yet the focus goes to MaskEdit1.
  struct Caso {
    const char* responsavel;
    const char* inicial;
    const char* final;
    const char* mensagem;
    const char* caption;
    const char* foco;
  } casos[] = {
      {"", "01/01/2026", "31/01/2026", "Informe o nome do responsável", "Informação", "Edit1"},
      {"", "31/02/2026", "01/01/2026", "Informe o nome do responsável", "Informação", "Edit1"},
      {"ANA", "31/02/2026", "31/03/2026", "Intervalo de datas inválido.", "Erro", "MaskEdit1"},
      {"ANA", "01/01/2026", "  /  /    ", "Intervalo de datas inválido.", "Erro", "MaskEdit1"},
      {"ANA", "10/01/2026", "09/01/2026", "Data Final não pode ser menor que a inicial", "Erro", "MaskEdit2"},
      {"ANA", "13/01/2026", "31/01/2026", "Data Final não pode ser maior que a data atual", "Erro", "MaskEdit2"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.mensagem + std::string(" ") + c.inicial);
    // All rows share one window and ui, so without this the count below would fail from the second
    // row on.
    ui.shown.clear();
    janela->Edit1 = c.responsavel;
    janela->MaskEdit1 = c.inicial;
    janela->MaskEdit2 = c.final;
    janela->gerarArquivo();
    ASSERT_EQ(ui.shown.size(), 1u);  // no save dialog
    EXPECT_EQ(ui.shown[0].text, c.mensagem);
    // The caption text itself is not compared; it only selects the icon expected.
    EXPECT_EQ(ui.shown[0].icon, std::string(c.caption) == "Erro" ? Ui::Icon::Error : Ui::Icon::Information);
    EXPECT_EQ(janela->foco, c.foco);
    EXPECT_EQ(janela->modalResult, ModalResult::None);
  }
}

TEST_F(FrmSintegraTest, ACancelledSaveDialogLeavesTheWindowOpenAndWritesNothing) {
  janela->Edit1 = "   ";  // only an empty name is refused
  // An empty optional stands for the user cancelling the dialog.
  ui.answers.push_back(std::nullopt);
  janela->gerarArquivo();
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0].kind, "save");
  EXPECT_EQ(ui.shown[0].text, "Salvar Arquivo");
  EXPECT_EQ(janela->modalResult, ModalResult::None);
  EXPECT_TRUE(std::filesystem::is_empty(raiz.path()) ||
              !std::filesystem::exists(raiz.path() / "ArquivoSintegraVCL.txt"));
}

TEST_F(FrmSintegraTest, APeriodWithoutDocumentsHoldsOnlyTheHeaderAddressAndTotals) {
  // Notes of other days, a failed one and one of another issuer stay out.
  inserirNotas({{1, 10, "2026-01-05", 60}, {2, 11, "2026-01-06", 60, "E"}, {3, 12, "2026-01-06", 60, "S", 1}});
  // Note 3 is dated on the tested day, so its date cannot keep it out; the changed issuer has to.
  db->executarSql("update nfe_dados set NFE_EMITENTE_ID = 2 where NFE_DADOS_ID = 3");
  // Equal dates pass the check that the final date is not before the initial one, and the period
  // includes that day.
  const auto linhas = linhasDo(gerar("06/01/2026", "06/01/2026"));  // a one-day period
  // messages() leaves out the save dialog, although it was shown through ui as well.
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"Geração concluída"});
  // Stops the test here on a wrong count, before the indexing below could run past the end.
  ASSERT_EQ(linhas.size(), 3u);
  EXPECT_EQ(linhas[0].substr(0, 2), "10");
  EXPECT_EQ(linhas[1].substr(0, 2), "11");
  for (size_t i = 2; i < linhas.size(); ++i) EXPECT_EQ(linhas[i].substr(0, 2), "90") << linhas[i];
}

TEST_F(FrmSintegraTest, AFileThatCannotBeWrittenGivesTheSintegraErrorAndNoFile) {
  janela->Edit1 = "ANA";
  // The parent folder is never created, so opening the file for writing fails after the dialog has
  // returned a path.
  const auto arquivo = raiz.path() / "nao-existe" / "s.txt";
  ui.answers.push_back(arquivo.string());
  janela->gerarArquivo();
  ASSERT_EQ(ui.messages().size(), 1u);
  // rfind with position 0 tests only for the prefix; the detail after it is left open.
  EXPECT_EQ(ui.messages()[0].rfind("Erro ao gerar arquivo do sintegra!\rErro: ", 0), 0u) << ui.messages()[0];
  // The save dialog is also recorded in ui.shown, so the error is the last entry.
  EXPECT_EQ(ui.shown.back().icon, Ui::Icon::Error);
  EXPECT_FALSE(std::filesystem::exists(arquivo));
  EXPECT_EQ(janela->modalResult, ModalResult::Ok);  // the window closes all the same
}

}  // namespace
