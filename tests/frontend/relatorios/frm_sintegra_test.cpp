// The Sintegra window: its checks and messages, the save dialog, and the file made from the
// issuer and the authorised NFC-e of the period only.

#include <gtest/gtest.h>

#include "frontend/relatorios/frm_sintegra.h"
#include "tests/frontend/relatorios/relatorios_fixture.h"

namespace {

class FrmSintegraTest : public RelatoriosFixture {
 protected:
  void SetUp() override {
    RelatoriosFixture::SetUp();
    janela = std::make_unique<FrmSintegra>(*dmNFE, ui, clock);
    janela->FormCreate();
  }
  std::vector<std::string> linhasDo(const std::filesystem::path& arquivo) {
    std::vector<std::string> linhas;
    std::istringstream in(ler(arquivo));
    for (std::string l; std::getline(in, l);) {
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

  std::filesystem::path gerar(const std::string& inicial, const std::string& final) {
    janela->Edit1 = "MARIA DA SILVA";
    janela->MaskEdit1 = inicial;
    janela->MaskEdit2 = final;
    const auto arquivo = raiz.path() / "sintegra.txt";
    ui.answers.push_back(arquivo.string());
    janela->Button1Click();
    return arquivo;
  }
  std::unique_ptr<FrmSintegra> janela;
};

TEST_F(FrmSintegraTest, OpensWithTheIssuerTheMonthAndOnlyTheRegistersTheRecordsCanFill) {
  EXPECT_EQ(janela->Edit2, "11222333000181");
  EXPECT_EQ(janela->Edit3, "110042490114");
  EXPECT_EQ(janela->MaskEdit1, "01/01/2026");
  EXPECT_EQ(janela->MaskEdit2, "31/01/2026");
  EXPECT_EQ(FrmSintegra::kConvenios[static_cast<size_t>(janela->ComboBox1)],
            std::string("3 - Convênio 57/95 Alt. 76/03"));
  EXPECT_EQ(FrmSintegra::kFinalidades[static_cast<size_t>(janela->ComboBox3)], std::string("1 - Normal"));
  EXPECT_EQ(FrmSintegra::kVersoes[static_cast<size_t>(janela->ComboBox5)], std::string("5.2.3"));
  std::string estado;
  for (const auto& i : janela->CheckListBox1)
    estado += i.texto + (i.marcado ? "+" : "-") + (i.habilitado ? "" : "x") + " ";
  EXPECT_EQ(estado,
            "Gerar 50-x Gerar 51- Gerar 53- Gerar 54-x Gerar 60M-x Gerar 60A-x Gerar 60D-x Gerar 70- Gerar 61+ "
            "Gerar 61R+ ");
  EXPECT_FALSE(janela->marcar("54", true));
  EXPECT_TRUE(janela->marcar("61R", false));
  janela->Button2Click();
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"0.9.0a"});
}

TEST_F(FrmSintegraTest, RefusedChecksShowTheirMessageInOrderAndWriteNothing) {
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
    ui.shown.clear();
    janela->Edit1 = c.responsavel;
    janela->MaskEdit1 = c.inicial;
    janela->MaskEdit2 = c.final;
    janela->Button1Click();
    ASSERT_EQ(ui.shown.size(), 1u);  // no save dialog
    EXPECT_EQ(ui.shown[0].text, c.mensagem);
    EXPECT_EQ(ui.shown[0].icon, std::string(c.caption) == "Erro" ? Ui::Icon::Error : Ui::Icon::Information);
    EXPECT_EQ(janela->foco, c.foco);
    EXPECT_EQ(janela->modalResult, ModalResult::None);
  }
}

TEST_F(FrmSintegraTest, ACancelledSaveDialogLeavesTheWindowOpenAndWritesNothing) {
  janela->Edit1 = "   ";  // only an empty name is refused
  ui.answers.push_back(std::nullopt);
  janela->Button1Click();
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0].kind, "save");
  EXPECT_EQ(ui.shown[0].text, "Salvar Arquivo");
  EXPECT_EQ(janela->modalResult, ModalResult::None);
  EXPECT_TRUE(std::filesystem::is_empty(raiz.path()) ||
              !std::filesystem::exists(raiz.path() / "ArquivoSintegraVCL.txt"));
}

TEST_F(FrmSintegraTest, DaysOfAuthorisedNFCeGiveA61EachWithTheICMSTheNotesCharged) {
  inserirNotas({
      {1, 10, "2026-01-05", 600, "S", 4, 0, 0},
      {2, 12, "2026-01-05", 400, "S", 4, 0, 0},
      {3, 11, "2026-01-05", 99, "E"},               // failed: not declared
      {4, 13, "2026-01-06", 200, "S", 4, 36, 200},  // charged 18 %
      {5, 14, "2026-01-06", 100, "S", 4, 0, 100},   // a base without ICMS is no base
      {6, 15, "2026-01-09", 1234.56, "S", 4, 0, 0},
      {7, 500, "2026-01-07", 5000, "S", 1, 900, 5000},  // an NF-e
      {8, 16, "2025-12-31", 70, "S"},                   // outside the period
  });
  const auto arquivo = gerar("01/01/2026", "12/01/2026");
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"Geração concluída"});
  EXPECT_EQ(janela->modalResult, ModalResult::Ok);
  const auto linhas = linhasDo(arquivo);
  const auto r61 = doTipo(linhas, "61");
  ASSERT_EQ(r61.size(), 3u);
  struct Esperado {
    const char* data;
    const char* ini;
    const char* fim;
    const char* valor;
    const char* base;
    const char* icms;
    const char* aliquota;
  } esperados[] = {
      {"20260105", "000010", "000012", "0000000100000", "0000000000000", "000000000000", "0000"},
      {"20260106", "000013", "000014", "0000000030000", "0000000020000", "000000003600", "1800"},
      {"20260109", "000015", "000015", "0000000123456", "0000000000000", "000000000000", "0000"},
  };
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(r61[i]);
    EXPECT_EQ(campo(r61[i], 31, 8), esperados[i].data);
    EXPECT_EQ(campo(r61[i], 39, 7), "02U    ");
    EXPECT_EQ(campo(r61[i], 46, 6), esperados[i].ini);
    EXPECT_EQ(campo(r61[i], 52, 6), esperados[i].fim);
    EXPECT_EQ(campo(r61[i], 58, 13), esperados[i].valor);
    EXPECT_EQ(campo(r61[i], 71, 13), esperados[i].base);
    EXPECT_EQ(campo(r61[i], 84, 12), esperados[i].icms);
    EXPECT_EQ(campo(r61[i], 122, 4), esperados[i].aliquota);
  }
  // Only records made from the database: no sample note, item, product or fiscal printer.
  for (const char* tipo : {"50", "51", "53", "54", "60", "70", "75"}) EXPECT_TRUE(doTipo(linhas, tipo).empty()) << tipo;
  ASSERT_FALSE(linhas.empty());
  EXPECT_EQ(linhas.front().substr(0, 2), "10");
  EXPECT_EQ(linhas.back().substr(0, 2), "90");
}

TEST_F(FrmSintegraTest, ThreeNCMOfOneMonthGiveThree61RAndRegister11NamesTheResponsible) {
  inserirNotas({{1, 10, "2026-01-05", 60, "S", 4, 5.4, 30}, {2, 11, "2026-01-06", 40}});
  db->executarSql(
      "insert into produto (produto_id, cProd, DESCRICAO, NCM, ativo) values (100, 'A', 'A', '73181500', 'S'), "
      "(101, 'B', 'B', '73181600', 'S'), (102, 'C', 'C', '73182200', 'S')");
  db->executarSql(
      "insert into nfe_produto_nota (NFE_DADOS_ID, NFE_PRODUTO_ID, QUANT_COM, VALOR_TOTAL_COM, ICMS_VALOR_BC, "
      "ICMS_VALOR) values (1, 100, 2, 30, 30, 5.4), (1, 101, 1, 30, 0, 0), (2, 101, 1, 10, 0, 0), "
      "(2, 102, 3, 30, 0, 0)");
  const auto linhas = linhasDo(gerar("01/01/2026", "12/01/2026"));
  const auto r61r = doTipo(linhas, "61R");
  ASSERT_EQ(r61r.size(), 3u);
  const char* ncm[] = {"73181500      ", "73181600      ", "73182200      "};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(campo(r61r[i], 4, 6), "012026");
    EXPECT_EQ(campo(r61r[i], 10, 14), ncm[i]);
  }
  EXPECT_EQ(campo(r61r[0], 24, 13), "0000000002000");  // 2 units, three places
  EXPECT_EQ(campo(r61r[0], 37, 16), "0000000000003000");
  EXPECT_EQ(campo(r61r[0], 53, 16), "0000000000003000");  // ICMS 5,40 on 30,00
  EXPECT_EQ(campo(r61r[0], 69, 4), "1800");
  EXPECT_EQ(campo(r61r[1], 37, 16), "0000000000004000");    // one NCM over two days
  EXPECT_EQ(campo(r61r[1], 53, 20), std::string(20, '0'));  // no ICMS: no base, no rate
  const auto r11 = doTipo(linhas, "11");
  ASSERT_EQ(r11.size(), 1u);
  EXPECT_EQ(campo(r11[0], 87, 28), "MARIA DA SILVA              ");
  EXPECT_EQ(campo(r11[0], 115, 12), "001130000000");
}

TEST_F(FrmSintegraTest, APeriodWithoutNFCeHoldsOnlyTheHeaderAddressAndTotals) {
  inserirNotas({{1, 10, "2026-01-05", 60}});
  const auto linhas = linhasDo(gerar("06/01/2026", "06/01/2026"));  // a one-day period
  ASSERT_GE(linhas.size(), 3u);
  EXPECT_EQ(linhas[0].substr(0, 2), "10");
  EXPECT_EQ(linhas[1].substr(0, 2), "11");
  for (size_t i = 2; i < linhas.size(); ++i) EXPECT_EQ(linhas[i].substr(0, 2), "90") << linhas[i];
}

TEST_F(FrmSintegraTest, AFileThatCannotBeWrittenGivesTheSintegraErrorAndNoFile) {
  inserirNotas({{1, 10, "2026-01-05", 60}});
  janela->Edit1 = "ANA";
  const auto arquivo = raiz.path() / "nao-existe" / "s.txt";
  ui.answers.push_back(arquivo.string());
  janela->Button1Click();
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0].rfind("Erro ao gerar arquivo do sintegra!\rErro: ", 0), 0u) << ui.messages()[0];
  EXPECT_EQ(ui.shown.back().icon, Ui::Icon::Error);
  EXPECT_FALSE(std::filesystem::exists(arquivo));
  EXPECT_EQ(janela->modalResult, ModalResult::Ok);  // the window closes all the same
}

}  // namespace
