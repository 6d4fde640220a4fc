// The NF-e browser's list, its search, the windows it opens and the deletion of a note never sent,
// driven through the controller on the test database.

#include <gtest/gtest.h>

#include <QDate>
#include <QVariant>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/janelas.h"
#include "frontend/relatorios/frm_rel_nfe.h"
#include "frontend/vis/vis_notas.h"
#include "platform/db/db_session.h"
#include "fiscal/vocabulary/chave_acesso.h"
#include "platform/text.h"
#include "tests/frontend/relatorios/linhas_do_relatorio.h"
#include "tests/frontend/vis/vis_nfe_fixture.h"
#include "tests/support/qt_app_environment.h"

namespace {

class VisNfeListaTest : public VisNfeFixture {
 protected:
  std::vector<long long> idsDaLista() {
    std::vector<long long> ids;
    for (int i = 0; i < janela->DtsModelo.rowCount(); ++i)
      ids.push_back(consulta_grade::valor(janela->DtsModelo, i, "NFE_DADOS_ID").toLongLong());
    return ids;
  }
};

TEST_F(VisNfeListaTest, TheListShowsTheMonthsNFeOfEveryStatusAtCreationAndOnlyTheAuthorisedOnesOfThePeriodAfterASearch) {
  linha(1, 10, "2026-01-05", "S");
  linha(2, 11, "2026-01-05", "G");
  linha(3, 12, "2026-01-20", "S");
  linha(4, 13, "2026-02-01", "S");
  linha(5, 14, "2025-12-31", "C");
  linha(6, 15, "2026-01-20", "S", "", 4);  // an NFC-e
  linha(7, 9, "2026-01-20", "S");
  linha(8, 16, "2026-01-31", "C");
  linha(9, 8, "2026-01-01", "N");

  // The fixed clock's January: its first and last day included, the months around it left out.
  auto& j = abrir();
  EXPECT_EQ(j.lblCaptionForm, "   Notas Fiscais Eletrônica geradas no sistema");
  EXPECT_EQ(idsDaLista(), (std::vector<long long>{8, 3, 7, 2, 1, 9}));

  // The dialog opens on this month (the fixed clock's January 2026) and returns the period.
  ui.windowResults = {WindowResult{true, {{"DateEdit1", "05/01/2026"}, {"DateEdit2", "20/01/2026"}}}};
  j.pesquisar();
  ASSERT_EQ(ui.windows.size(), 1u);
  EXPECT_EQ(ui.windows[0].window, janela::FrmFilNfe);
  EXPECT_EQ(ui.windows[0].args, (WindowArgs{{"DateEdit1", "01/01/2026"}, {"DateEdit2", "31/01/2026"}}));
  EXPECT_EQ(idsDaLista(), (std::vector<long long>{3, 7, 1}));
  EXPECT_EQ(j.linhaAtual, 0);

  // A cancelled dialog keeps the period and the list; the next one opens on the period chosen.
  j.pesquisar();
  EXPECT_EQ(ui.windows[1].args, (WindowArgs{{"DateEdit1", "05/01/2026"}, {"DateEdit2", "20/01/2026"}}));
  EXPECT_EQ(idsDaLista(), (std::vector<long long>{3, 7, 1}));
}

TEST_F(VisNfeListaTest, TheButtonsOpenTheIssuingWindowAnIssuedNoteWithoutAskingTheAuthority) {
  linha(1, 10, "2026-01-05", "S", "35260111222333000181550010000000101123456780");
  linha(2, 11, "2026-01-04", "N", "35260111222333000181550010000000111123456789");
  linha(3, 12, "2026-01-03", "C", "35260111222333000181550010000000121123456785");
  linha(4, 13, "2026-01-02", "I");
  auto& j = abrir();

  // An issued note opens (the window itself shows it only to be seen); no query is made of a note
  // whose outcome the row already holds.
  for (int id : {1, 3, 4}) {
    selecionar(id);
    j.abrir();
  }
  EXPECT_TRUE(ui.messages().empty());
  selecionar(2);
  j.abrir();
  j.novo();
  j.redirecionarNota();
  j.abrirSintegra();
  const std::pair<const char*, WindowArgs> esperadas[] = {{janela::FrmCadNfeDados, {{"novo", "1"}}},
                                                          {janela::FrmCadNfeDados, {{"novo", "3"}}},
                                                          {janela::FrmCadNfeDados, {{"novo", "4"}}},
                                                          {janela::FrmCadNfeDados, {{"novo", "2"}}},
                                                          {janela::FrmCadNfeDados, {{"novo", "0"}}},
                                                          {janela::FrmCadNfeDados, {{"novo", "-1"}}},
                                                          {janela::FrmSintegra, {}}};
  ASSERT_EQ(ui.windows.size(), std::size(esperadas));
  for (size_t i = 0; i < std::size(esperadas); ++i) {
    EXPECT_EQ(ui.windows[i].window, esperadas[i].first) << i;
    EXPECT_EQ(ui.windows[i].args, esperadas[i].second) << i;
  }
}

// 170 NF-e of the fixed clock's January, of every status (one cancelled), the grid holding its
// first page of 100 on a row of its own: the report prints every note of the selection, newest
// first, and sums them all; the grid keeps its rows and its row. A search prints what it selects.
TEST_F(VisNfeListaTest, ImprimirPrintsEveryNoteOfTheSelectionInTheListsOrderAndLeavesTheGridAsItWas) {
  struct Nota {
    int id, numero, dia;
    std::string emitida;
    long long centavos;
  };
  std::vector<Nota> notas;
  const char* const situacoes[] = {"S", "G", "N", "S", "E"};
  for (int i = 1; i <= 170; ++i) {
    Nota n{i, 500 + i, 1 + (i * 7) % 28, situacoes[i % 5], 1000 + i * 137};
    if (i == 77) n.emitida = "C";
    notas.push_back(n);
    linha(n.id, n.numero, "2026-01-" + (n.dia < 10 ? "0" : std::string()) + std::to_string(n.dia), n.emitida, "",
          1, static_cast<double>(n.centavos) / 100);
  }
  db->executarSql("update nfe_dados set CANCELADA = 'S' where NFE_DADOS_ID = 77");
  linha(900, 900, "2025-12-31", "S");         // the month before
  linha(901, 901, "2026-01-15", "S", "", 4);  // an NFC-e

  // The list's order: the newest issue date first, then the highest number.
  const auto esperado = [&](bool soAutorizadas, int deDia, int ateDia) {
    std::vector<Nota> v;
    for (const Nota& n : notas)
      if ((!soAutorizadas || n.emitida == "S") && n.dia >= deDia && n.dia <= ateDia) v.push_back(n);
    std::sort(v.begin(), v.end(),
              [](const Nota& a, const Nota& b) { return a.dia != b.dia ? a.dia > b.dia : a.numero > b.numero; });
    relatoriotest::RelatorioLido r;
    long long soma = 0;
    for (const Nota& n : v) {
      char data[16];
      std::snprintf(data, sizeof data, "%02d/01/2026", n.dia);
      r.linhas.push_back({data, std::to_string(n.numero), platform::formatFloat("#,##0.00", n.centavos / 100.0), "",
                          "VENDA"});
      soma += n.centavos;
    }
    r.total = platform::formatFloat("#,##0.00", static_cast<double>(soma) / 100);
    return r;
  };

  ctx->previewRelatorio = &preview;
  auto& j = abrir();
  j.linhaAtual = 37;  // a row of the page the grid holds
  const auto gradeAntes = idsDaLista();
  const int linhaAntes = j.linhaAtual;
  ASSERT_EQ(gradeAntes.size(), 100u);

  j.imprimirLista();
  ASSERT_EQ(preview.shown.size(), 1u);
  EXPECT_TRUE(preview.options[0].maximised);
  EXPECT_EQ(preview.options[0].caption, "Relatório de NF-e");
  const auto lido = relatoriotest::lerRelatorio(preview.texts[0]);
  const auto todas = esperado(false, 1, 31);
  ASSERT_EQ(lido.linhas.size(), 170u);
  EXPECT_EQ(lido.linhas, todas.linhas);
  EXPECT_EQ(lido.total, todas.total);
  EXPECT_EQ(lido.totais, 1);
  EXPECT_EQ(idsDaLista(), gradeAntes);
  EXPECT_EQ(j.linhaAtual, linhaAntes);
  EXPECT_TRUE(j.maisLinhas);

  // After a search: the authorised notes of the period, as the browser searches it.
  ui.windowResults = {WindowResult{true, {{"DateEdit1", "05/01/2026"}, {"DateEdit2", "20/01/2026"}}}};
  j.pesquisar();
  j.imprimirLista();
  ASSERT_EQ(preview.texts.size(), 2u);
  const auto periodo = relatoriotest::lerRelatorio(preview.texts[1]);
  const auto autorizadas = esperado(true, 5, 20);
  EXPECT_EQ(periodo.linhas, autorizadas.linhas);
  EXPECT_EQ(periodo.total, autorizadas.total);

  // A period without notes: the title and a zero total.
  ui.windowResults = {WindowResult{true, {{"DateEdit1", "01/02/2026"}, {"DateEdit2", "28/02/2026"}}}};
  j.pesquisar();
  j.imprimirLista();
  const auto vazio = relatoriotest::lerRelatorio(preview.texts.at(2));
  EXPECT_TRUE(vazio.linhas.empty());
  EXPECT_EQ(vazio.total, "0,00");
  EXPECT_NE(preview.texts[2].find("Relatório de NF-e"), std::string::npos);
}

// The list print reads the selection a slice at a time, each slice starting after the last row of
// the one before: with notes that tie on date and number and notes without a date, any slice size
// reads every row once, in the list's order, as one statement reading them all does.
TEST_F(VisNfeListaTest, TheListPrintReadsItsSelectionInSlicesEveryRowOnceInTheListsOrder) {
  linha(1, 10, "2026-01-05", "S", "", 1, 1);
  linha(2, 10, "2026-01-05", "S", "", 1, 2);
  linha(3, 10, "2026-01-05", "N", "", 1, 3);
  linha(4, 11, "2026-01-05", "S", "", 1, 4);
  linha(5, 9, "2026-01-06", "S", "", 1, 5);
  linha(6, 9, "2026-01-06", "C", "", 1, 6);
  linha(7, 12, "2026-01-04", "S", "", 1, 7);
  linha(8, 13, "2026-01-03", "N", "", 1, 8);
  linha(9, 20, "2026-01-01", "S", "", 1, 9);
  linha(10, 20, "2026-01-01", "S", "", 1, 10);
  linha(11, 21, "2026-01-01", "C", "", 1, 11);
  linha(12, 30, "2026-01-02", "S", "", 4, 12);  // an NFC-e
  db->executarSql("update nfe_dados set DATA_EMI = null where NFE_DADOS_ID in (9, 10, 11)");
  const auto ler = [](const FrmRelNfe::Fonte& fonte) {
    std::vector<std::string> v;
    auto leitor = fonte();
    while (auto l = leitor())
      v.push_back((l->DATA_EMI.isNull() ? std::string("-") : platform::formatDate(l->DATA_EMI)) + " " + l->NUMERO +
                  " " + platform::formatFloat("0", l->VALOR_NF));
    return v;
  };
  struct Caso {
    std::string condicao;
    std::vector<QVariant> valores;
    size_t linhas;
  } casos[] = {
      {frontend::vis::condicaoTipo(1), {}, 11},
      {"", {}, 12},
      // A condition of its own ORs keeps them to itself.
      {"where nfe.EMITIDA = 'N' or nfe.EMITIDA = ?", {QVariant(QString("C"))}, 4},
      {frontend::vis::condicaoPeriodo(1), {QVariant(QDate(2026, 1, 3)), QVariant(QDate(2026, 1, 5))}, 6},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.condicao);
    const auto todas = ler(FrmRelNfe::consulta(
        db->session(),
        "select nfe.DATA_EMI, nfe.NUMERO, nfe.CHAVENFE, nfe.VALOR_NF, nfe.NATOP " + frontend::vis::kOrigemLista + " " +
            c.condicao + " order by nfe.DATA_EMI desc, nfe.NUMERO desc, nfe.NFE_DADOS_ID desc",
        c.valores));
    ASSERT_EQ(todas.size(), c.linhas);
    for (int fatia : {1, 2, 3, 5, frontend::vis::kFatiaDaLista}) {
      SCOPED_TRACE(fatia);
      EXPECT_EQ(ler(frontend::vis::fatiasDaLista(db->session(), c.condicao, c.valores, fatia)), todas);
    }
  }
  // The newest date first, then the highest number, then the newest note; notes without a date last.
  EXPECT_EQ(ler(frontend::vis::fatiasDaLista(db->session(), frontend::vis::condicaoTipo(1), {}, 2)),
            (std::vector<std::string>{"06/01/2026 9 6", "06/01/2026 9 5", "05/01/2026 11 4", "05/01/2026 10 3",
                                       "05/01/2026 10 2", "05/01/2026 10 1", "04/01/2026 12 7", "03/01/2026 13 8",
                                       "- 21 11", "- 20 10", "- 20 9"}));
}

TEST_F(VisNfeListaTest, TheListIsReadAgainOnlyAfterTheIssuingWindowAndStaysOnTheSelectedRow) {
  for (int id = 1; id <= 4; ++id) linha(id, 10 + id, "2026-01-0" + std::to_string(id), "G");
  auto& j = abrir();
  selecionar(2);
  // Another station changes the row and issues a note.
  db->executarSql("update nfe_dados set EMITIDA = 'S' where NFE_DADOS_ID = 2");
  linha(5, 15, "2026-01-09", "S");

  // Nothing of the browser's own recorded a note: the list is not read again.
  j.FormActivate();
  j.abrirSintegra();
  EXPECT_EQ(idsDaLista(), (std::vector<long long>{4, 3, 2, 1}));
  EXPECT_EQ(j.campo("EMITIDA").toString(), "G");

  // The issuing window may have: read again, the grid on the same note.
  j.novo();
  EXPECT_EQ(idsDaLista(), (std::vector<long long>{5, 4, 3, 2, 1}));
  EXPECT_EQ(j.campo("NFE_DADOS_ID").toInt(), 2);
  EXPECT_EQ(j.campo("EMITIDA").toString(), "S");

  // A row gone since: the grid on the first row.
  db->executarSql("delete from nfe_dados where NFE_DADOS_ID = 2");
  j.redirecionarNota();
  EXPECT_EQ(idsDaLista(), (std::vector<long long>{5, 4, 3, 1}));
  EXPECT_EQ(j.linhaAtual, 0);
}

TEST_F(VisNfeListaTest, AnEmptyListRefusesToOpenOrDeleteWithTheListWindowsMessages) {
  auto& j = abrir();
  EXPECT_THROW(
      try { j.abrir(); } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Não foi encontrado nenhum registro para ser alterado");
        throw;
      },
      std::exception);
  EXPECT_THROW(
      try { j.excluir(); } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Não foi encontrado nenhum registro para ser excluído");
        throw;
      },
      std::exception);
  EXPECT_TRUE(ui.windows.empty());
}

class VisNfeExclusaoTest : public VisNfeListaTest {
 protected:
  // Note `id` with two items, a stock movement per item, an invoice of two instalments, a payment
  // and a freight row.
  void notaCompleta(int id) {
    const int item = id * 10, fatura = id * 10;
    db->executarSql("insert into nfe_produto_nota (NFE_PRODUTO_NOTA_ID, NFE_DADOS_ID, NFE_PRODUTO_ID) values (?, ?, 1), "
                    "(?, ?, 2)",
                    {item, id, item + 1, id});
    db->executarSql("insert into movimento_estoque (PRODUTO_ID, DATA, QUANTIDADE, ORIGEM, ORIGEM_ID) values "
                    "(1, '2026-01-05', -2, 'NFE_PRODUT', ?), (2, '2026-01-05', -1, 'NFE_PRODUT', ?)",
                    {QString::number(item), QString::number(item + 1)});
    db->executarSql("insert into nfe_fatura (NFE_FATURA_ID, NFE_DADOS_ID, NUM_FATURA) values (?, ?, 'F')", {fatura, id});
    db->executarSql("insert into nfe_duplicata (NFE_FATURA_ID, NUM_DUPLICATA, VALOR_DUPLICATA) values (?, '1', 5), "
                    "(?, '2', 5)",
                    {fatura, fatura});
    db->executarSql("insert into nfe_pagamento (NFE_DADOS_ID) values (?)", {id});
    db->executarSql("insert into nfe_frete (NFE_DADOS_ID) values (?)", {id});
  }
  std::string contar(const std::string& tabela, const std::string& condicao) {
    return scalar("select count(*) from " + tabela + " where " + condicao);
  }
};

TEST_F(VisNfeExclusaoTest, ANoteWithAKeyIsAskedAboutFirstAndOnlyAKeyTheAuthorityDoesNotKnowGoes) {
  // A valid key of note 10 (an invalid one could never have been sent, and is not asked about).
  const std::string kChave = fiscal::GerarChaveAcesso(35, platform::DateTime(2026, 1, 5, 10, 0, 0), "11222333000181",
                                                      1, 10, 1, 12345678, 55);
  struct Caso {
    const char* nome;
    const char* emitida;
    std::string chave;
    std::vector<Reply> consulta;  // empty: the authority is not asked
    const char* emitidaDepois;    // "": the note was deleted
    const char* inicioMensagem;   // the first words of the message shown; "": the confirmation
  } casos[] = {
      {"authorised row", "S", "", {}, "S", nullptr},
      {"authorised by the authority", "N", kChave, {vissefaz::consulta("135260000000777")}, "S",
       "Esta NF-e já foi autorizada pela Sefaz; o registro foi atualizado."},
      {"query down", "E", kChave, {Reply{500, {}, "erro"}}, "E", "A SEFAZ não respondeu; a NF-e nº 10 ficou pendente."},
      {"unknown key", "N", kChave, {vissefaz::consulta("")}, "", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    testsupport::TestDatabase::truncate({"nfe_dados", "arquivolog"});
    linha(1, 10, "2026-01-05", c.emitida, c.chave);
    if (!c.consulta.empty()) sefaz.script("/ws/consulta", c.consulta);
    const size_t antes = sefaz.requests().size();
    auto& j = abrir();
    ui.shown.clear();
    ui.confirms = {true};
    j.excluir();
    EXPECT_EQ(sefaz.requests().size() - antes, c.consulta.size());
    if (!c.inicioMensagem) {
      EXPECT_TRUE(ui.shown.empty());
    } else if (std::string(c.inicioMensagem).empty()) {
      ASSERT_FALSE(ui.shown.empty());
      EXPECT_EQ(ui.shown[0].text, "Deseja realmente excluir a nota selecionada ?");
    } else {
      ASSERT_FALSE(ui.messages().empty());
      EXPECT_EQ(ui.messages()[0].rfind(c.inicioMensagem, 0), 0u) << ui.messages()[0];
    }
    EXPECT_EQ(scalar("select coalesce(max(EMITIDA), '') from nfe_dados where NFE_DADOS_ID = 1"), c.emitidaDepois);
    ui.confirms.clear();
  }
}

TEST_F(VisNfeExclusaoTest, DeletingANoteNeverSentTakesItsInstalmentsAndStockMovementsAndLogsIt) {
  linha(1, 10, "2026-01-05", "G", "", 1, 123.45);
  linha(2, 11, "2026-01-06", "G");
  notaCompleta(1);
  notaCompleta(2);
  auto& j = abrir();
  selecionar(1);

  // "Não" leaves everything.
  ui.confirms = {false};
  j.excluir();
  EXPECT_EQ(ui.shown.back().text, "Deseja realmente excluir a nota selecionada ?");
  EXPECT_EQ(contar("nfe_dados", "NFE_DADOS_ID = 1"), "1");

  ui.confirms = {true};
  j.excluir();
  for (const char* tabela : {"nfe_dados", "nfe_produto_nota", "nfe_pagamento", "nfe_frete", "nfe_fatura"}) {
    EXPECT_EQ(contar(tabela, "NFE_DADOS_ID = 1"), "0") << tabela;
    EXPECT_EQ(contar(tabela, "NFE_DADOS_ID = 2"), tabela == std::string("nfe_produto_nota") ? "2" : "1") << tabela;
  }
  EXPECT_EQ(contar("nfe_duplicata", "NFE_FATURA_ID = 10"), "0");
  EXPECT_EQ(contar("nfe_duplicata", "NFE_FATURA_ID = 20"), "2");
  EXPECT_EQ(contar("movimento_estoque", "ORIGEM_ID in ('10', '11')"), "0");
  EXPECT_EQ(contar("movimento_estoque", "ORIGEM_ID in ('20', '21')"), "2");

  EXPECT_EQ(contar("arquivolog", "1 = 1"), "1");
  EXPECT_EQ(scalar("select concat_ws('|', ACAO, CAMPOSTRING, CAMPOCHAR, AGENTE_ID, CAMPOID, VALOR, CAMPOFLOAT, DATA) "
                   "from arquivolog"),
            "Delete NFE|DELETE NFE|10|7|1|123.45|122.45|2026-01-12");
  EXPECT_EQ(idsDaLista(), std::vector<long long>{2});
  EXPECT_EQ(ui.busy, 0);
}

TEST_F(VisNfeExclusaoTest, OnlyTheIssuersLastNumberGoesBackAndAnOlderOneIsNamedForVoiding) {
  db->executarSql("update nfe_info set NUMERO = 11 where TIPOIMPRESSAO = 1 and NFE_EMITENTE_ID = 1");
  linha(1, 10, "2026-01-05", "G");
  linha(2, 11, "2026-01-06", "G");
  auto& j = abrir();
  selecionar(1);
  ui.confirms = {true};
  j.excluir();
  EXPECT_EQ(ui.shown.back().text,
            "A nota foi excluída. O número 10 da série 1 não volta para a numeração: inutilize-o em Inutilizar "
            "Numeração.");
  EXPECT_EQ(scalar("select NUMERO from nfe_info where TIPOIMPRESSAO = 1 and NFE_EMITENTE_ID = 1"), "11");
  selecionar(2);
  ui.confirms = {true};
  j.excluir();
  EXPECT_EQ(ui.shown.back().text, "Deseja realmente excluir a nota selecionada ?");
  EXPECT_EQ(scalar("select NUMERO from nfe_info where TIPOIMPRESSAO = 1 and NFE_EMITENTE_ID = 1"), "10");
  EXPECT_EQ(contar("nfe_dados", "1 = 1"), "0");
}

TEST_F(VisNfeExclusaoTest, AFailingStatementLeavesTheWholeNoteAndWritesNoLogRow) {
  linha(1, 10, "2026-01-05", "G");
  notaCompleta(1);
  auto& j = abrir();
  db->executarSql("create trigger recusa_exclusao before delete on nfe_frete for each row "
                  "signal sqlstate '45000' set message_text = 'frete preso'");
  ui.confirms = {true};
  EXPECT_ANY_THROW(j.excluir());
  db->executarSql("drop trigger recusa_exclusao");
  EXPECT_EQ(contar("nfe_dados", "NFE_DADOS_ID = 1"), "1");
  EXPECT_EQ(contar("nfe_produto_nota", "NFE_DADOS_ID = 1"), "2");
  EXPECT_EQ(contar("nfe_duplicata", "NFE_FATURA_ID = 10"), "2");
  EXPECT_EQ(contar("movimento_estoque", "ORIGEM_ID in ('10', '11')"), "2");
  EXPECT_EQ(contar("arquivolog", "1 = 1"), "0");
  EXPECT_EQ(ui.busy, 0);
}

}  // namespace
