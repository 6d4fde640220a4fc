// The notes browse's controller on the test database: the month's list of its type, the number
// search and the filter, quotes turned into sales, deleting a sale or a purchase with its rows
// and one audit row, and the footer of the day's sales.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include "app/janelas.h"
#include "app/notes/frm_vis_nota_compra.h"
#include "tests/app/notes/notes_fixture.h"

namespace {

class NotesBrowseTest : public NotesFixture {
 protected:
  void SetUp() override {
    NotesFixture::SetUp();
    usuario.sPermiID = "1";
    parafuso = produto("PARAFUSO", "7890000000011", 10, 4);
    db->session().exec("delete from arquivolog");
  }
  // A note saved through the note window: type, quantity of the screw, cash.
  std::string salva(int tipo, const std::string& qtd) {
    auto c = janela(tipo);
    if (tipo == 1) {
      c->escolherProduto(*dmNota->produtoPorId(parafuso));
      c->edtqtd = qtd;
      c->edtvalorunit = "4,00";
      c->inserirProduto();
    } else {
      item(*c, "7890000000011", qtd);
    }
    ui.confirms.push_back(false);  // cash: no change
    c->gravarEFechar();
    const std::string n = c->qryEditNota.NUM_NOTA;
    ModalResult r = ModalResult::Ok;
    c->FormClose(r);
    return n;
  }
  std::unique_ptr<FrmVisNotaCompra> browse(int tipo) {
    auto b = std::make_unique<FrmVisNotaCompra>(*ctx, ui, tipo);
    b->FormCreate();
    b->FormShow();
    return b;
  }
  std::vector<std::string> numeros(FrmVisNotaCompra& b) {
    std::vector<std::string> out;
    for (int i = 0; i < b.DtsModelo.rowCount(); ++i) {
      b.linhaAtual = i;
      out.push_back(b.campo("NUM_NOTA").toString().toStdString());
    }
    b.linhaAtual = b.temRegistro() ? 0 : -1;
    return out;
  }
  void selecionar(FrmVisNotaCompra& b, const std::string& num) {
    for (int i = 0; i < b.DtsModelo.rowCount(); ++i)
      if (b.DtsModelo.data(b.DtsModelo.index(i, 1)).toString().toStdString() == num) b.linhaAtual = i;
  }
  long long parafuso = 0;
};

TEST_F(NotesBrowseTest, TheListOpensOnTheCurrentMonthsNotesOfItsTypeNewestFirst) {
  const auto v1 = salva(-1, "1");
  const auto v2 = salva(-1, "2");
  const auto compra = salva(1, "3");
  const auto antiga = salva(-1, "1");
  db->session().exec("update nota set DATA = '2025-12-31' where NOTA_ID = " + antiga);
  db->session().exec("update nota set DATA = '2026-01-05' where NOTA_ID = " + v2);

  auto vendas = browse(-1);
  EXPECT_EQ(vendas->lblCaptionForm, " Notas cadastradas : Saida ");
  EXPECT_EQ(numeros(*vendas), (std::vector<std::string>{v1, v2}));
  EXPECT_EQ(numeros(*browse(1)), (std::vector<std::string>{compra}));

  // The number search ignores the type and the month; an empty box runs nothing.
  vendas->edtNumNota = antiga;
  vendas->btnPesquisaNumeroClick();
  EXPECT_EQ(numeros(*vendas), (std::vector<std::string>{antiga}));
  vendas->edtNumNota.clear();
  vendas->btnPesquisaNumeroClick();
  EXPECT_EQ(numeros(*vendas), (std::vector<std::string>{antiga}));
  EXPECT_TRUE(ui.messages().empty());

  // The filter dialog's values, through "Pesquisar em tela".
  ui.windowResults.push_back({true, {{"edtTipoNota", "Todas"}, {"edtIni", "01/12/2025"}, {"edtFim", "05/01/2026"},
                                     {"edtTipoPag", "Dinheiro"}}});
  vendas->pesquisar();
  EXPECT_EQ(ui.windows.back().window, janela::FrmFilNota);
  EXPECT_EQ(vendas->comandowhere, "where n.`NOTA_ID` <> 1  and n.`DATA` between ? and ? and T.`DESCRICAO` = ?");
  EXPECT_EQ(numeros(*vendas), (std::vector<std::string>{v2, antiga}));
}

TEST_F(NotesBrowseTest, TheNumberBoxTakesDigitsAndControlKeysOnly) {
  for (char c : std::string("0123456789\b\t\n\r")) EXPECT_TRUE(FrmVisNotaCompra::edtNumNotaAceita(c)) << int(c);
  for (char c : std::string("a,.- ")) EXPECT_FALSE(FrmVisNotaCompra::edtNumNotaAceita(c)) << c;
}

TEST_F(NotesBrowseTest, GerarNotaDeSaidaIsOfferedOnQuotesAndOpensTheQuoteToBeSold) {
  const auto venda = salva(-1, "1");
  auto vendas = browse(-1);
  EXPECT_FALSE(vendas->podeGerarNotaDeSaida());
  EXPECT_FALSE(vendas->Devolucao1Enabled);

  auto c = janela(0);
  item(*c, "7890000000011", "2");
  c->gravarEFechar();
  const std::string orcamento = c->qryEditNota.NUM_NOTA;
  ModalResult r = ModalResult::Ok;
  c->FormClose(r);
  auto orcamentos = browse(0);
  ASSERT_TRUE(orcamentos->podeGerarNotaDeSaida());
  ui.windowResults.push_back({true, {}});
  orcamentos->gerarNotaDeSaida();
  ASSERT_FALSE(ui.windows.empty());
  const auto& aberta = ui.windows.back();
  EXPECT_EQ(aberta.window, janela::FrmCadNotaSaida);
  EXPECT_EQ(aberta.args, (WindowArgs{{"novo", "False"}, {"tiponota", "0"}, {"gera", "True"},
                                     {"btnGravar.Visible", "True"}, {"idNota", orcamento}}));
  EXPECT_EQ(orcamentos->locat, std::stoll(orcamento));
  (void)venda;
}

TEST_F(NotesBrowseTest, DeletingASaleRemovesItsRowsAndLogsOnceKeepingTheNfceReceivable) {
  const auto n = salva(-1, "2");
  // An NFC-e receivable that happens to carry the same note id.
  db->session().exec(
      "insert into financeiro (NOTA_ID, TIPO, DE_ID, DATA_VENCIMENTO, DATA_VENCIMENTO_ORI, VALOR, ORIGEM) values (" +
      n + ", 1, 1, '2026-01-12', '2026-01-12', 7, 'NFSE')");
  auto vendas = browse(-1);
  selecionar(*vendas, n);
  ui.confirms.push_back(true);
  vendas->excluir();
  EXPECT_EQ(ui.shown.back().text,
            "Ao Excluir uma nota, haverá alterações em financeiro e estoque\nDeseja realmente excluir a nota ?");
  EXPECT_EQ(scalar("select count(*) from nota where NOTA_ID = " + n), "0");
  EXPECT_EQ(scalar("select count(*) from movimento_estoque where ORIGEM_ID = '" + n + "' and ORIGEM = 'NOTA_SAIDA'"),
            "0");
  EXPECT_EQ(scalar("select group_concat(ORIGEM) from financeiro where NOTA_ID = " + n), "NFSE");
  EXPECT_EQ(scalar("select count(*) from movimento where NOTA_ID = " + n), "1");  // kept, as ever
  EXPECT_EQ(scalar("select concat(ACAO, '|', CAMPOSTRING, '|', CAMPOCHAR, '|', CAMPOID, '|', VALOR, '|', AGENTE_ID) "
                   "from arquivolog"),
            "Excluir Nota|PARAFUSO = 2 ID=" + std::to_string(parafuso) + " R$=20,00000 \\r\\n|Num=" + n + "|" + n +
                "|20|1");

  // Still listed: deleting it again says there is nothing and logs nothing.
  EXPECT_THROW(vendas->excluir(), std::runtime_error);
  EXPECT_EQ(scalar("select count(*) from arquivolog"), "1");
}

TEST_F(NotesBrowseTest, DeletingAPurchaseRemovesItsStockEntries) {
  const auto n = salva(1, "3");
  ASSERT_EQ(scalar("select count(*) from movimento_estoque where ORIGEM = 'NOTA_ENTRA' and ORIGEM_ID = '" + n + "'"),
            "1");
  auto compras = browse(1);
  selecionar(*compras, n);
  ui.confirms.push_back(true);
  compras->excluir();
  EXPECT_EQ(scalar("select count(*) from movimento_estoque where ORIGEM_ID = '" + n + "' and ORIGEM <> 'PRODUTO_NO'"),
            "0");
  EXPECT_EQ(scalar("select qtd_estoque from estoque where PRODUTO_ID = " + std::to_string(parafuso)), "0");
  EXPECT_EQ(scalar("select count(*) from financeiro where NOTA_ID = " + n), "0");
}

TEST_F(NotesBrowseTest, AFailingDeleteLeavesTheNoteItsRowsAndTheLogAsTheyWere) {
  const auto n = salva(-1, "1");
  db->session().exec(
      "create trigger recusa_exclusao before delete on nota for each row signal sqlstate '45000' set message_text = "
      "'exclusao recusada'");
  auto vendas = browse(-1);
  selecionar(*vendas, n);
  ui.confirms.push_back(true);
  EXPECT_THROW(vendas->excluir(), std::exception);
  db->session().exec("drop trigger recusa_exclusao");
  EXPECT_EQ(restos(n), "1 1 1 1");
  EXPECT_EQ(scalar("select count(*) from arquivolog"), "0");
  // Answering No deletes nothing either.
  ui.confirms.push_back(false);
  vendas->excluir();
  EXPECT_EQ(restos(n), "1 1 1 1");
}

TEST_F(NotesBrowseTest, TheFooterShowsTheDaysSalesPerPaymentType) {
  auto vendas = browse(-1);
  EXPECT_EQ(vendas->lblRodape, "");
  for (const char* qtd : {"1", "3"}) salva(-1, qtd);
  db->session().exec("update nota set VALOR = 5.5 where VALOR = 30");
  vendas->dataRodapeChange({2026, 1, 12});
  EXPECT_EQ(vendas->lblRodape, "Dinheiro(2) = 15,50   ");
  vendas->dataRodapeChange({2026, 1, 11});
  EXPECT_EQ(vendas->lblRodape, "");
}

// A busy month: the grid holds a page, reads on as it scrolls, returns to a note past the first
// page after "Alterar", and the footer counts every note of the day, not the rows held.
TEST_F(NotesBrowseTest, TheListHoldsAPageAndAlterarReturnsToANoteBeyondIt) {
  constexpr int kNotas = 2 * FrmVisNotaCompra::kPagina + 50;
  std::string sql = "insert into nota (CADASTRO_ID, AGENTE_ID, VALOR, DATA, TIPONOTA, NUM_NOTA, TIPOPAG_ID) values ";
  for (int i = 0; i < kNotas; ++i)
    sql += std::string(i ? "," : "") + "(1, 1, 2, '2026-01-12', -1, '" + std::to_string(100000 + i) + "', 0)";
  db->session().exec(sql);
  // A note of another day of the month closes the list.
  const auto primeira = salva(-1, "1");
  db->session().exec("update nota set DATA = '2026-01-01' where NOTA_ID = " + primeira);

  auto vendas = browse(-1);
  EXPECT_EQ(vendas->DtsModelo.rowCount(), FrmVisNotaCompra::kPagina);
  EXPECT_TRUE(vendas->maisLinhas);
  EXPECT_EQ(vendas->campo("NUM_NOTA").toString().toStdString(), std::to_string(100000 + kNotas - 1));
  EXPECT_EQ(vendas->lblRodape, "Dinheiro(" + std::to_string(kNotas) + ") = " +
                                   platform::formatFloat("#,##0.00", 2.0 * kNotas) + "   ");
  vendas->carregarMais();
  vendas->carregarMais();
  ASSERT_FALSE(vendas->maisLinhas);
  const auto todas = numeros(*vendas);
  ASSERT_EQ(todas.size(), static_cast<size_t>(kNotas + 1));
  EXPECT_EQ(todas.back(), primeira);
  std::vector<std::string> esperadas;
  for (int i = kNotas - 1; i >= 0; --i) esperadas.push_back(std::to_string(100000 + i));
  esperadas.push_back(primeira);
  EXPECT_EQ(todas, esperadas);  // newest first, no note twice or missing across the pages

  // "Alterar" (and the double click) on a note of the last page: the list is read again from its
  // first page and pages on until that note is held and current.
  const int linha = kNotas - 10;
  vendas->linhaAtual = linha;
  const long long id = vendas->campo("NOTA_ID").toLongLong();
  ui.windowResults.push_back({true, {}});
  vendas->abrir();
  EXPECT_EQ(ui.windows.back().args.text("idNota"), std::to_string(id));
  EXPECT_EQ(vendas->campo("NOTA_ID").toLongLong(), id);
  EXPECT_GT(vendas->DtsModelo.rowCount(), linha);
}

}  // namespace

namespace {

// Every kind of note over a period ("Todas"), paged: each page read as the grid scrolls holds the
// rows the whole list has in that place, in the order the list's statement gives when the server
// sorts the whole period at once: newest day first, then the highest number (text order), then
// the highest id where a supplier's number repeats a sale's on one day.
TEST_F(NotesBrowseTest, EveryKindOverAPeriodPagesInTheOrderOfTheWholeSortedList) {
  std::string sql = "insert into nota (CADASTRO_ID, AGENTE_ID, VALOR, DATA, TIPONOTA, NUM_NOTA, TIPOPAG_ID) values ";
  const int tipos[] = {-1, 1, 0};
  constexpr int kNotas = 2 * FrmVisNotaCompra::kPagina + 70;
  for (int i = 0; i < kNotas; ++i) {
    const int tipo = tipos[i % 3];
    const int dia = 1 + (i * 7) % 28;
    // Numbers of several lengths repeat across the kinds, so the text order and the id decide.
    const std::string numero = std::to_string((i % 40) * (i % 2 ? 1 : 25));
    sql += std::string(i ? "," : "") + "(1, 1, " + std::to_string(i + 1) + ", '2026-03-" + (dia < 10 ? "0" : "") +
           std::to_string(dia) + "', " + std::to_string(tipo) + ", '" + numero + "', " + std::to_string(i % 3) + ")";
  }
  // Outside the period, and a note whose user is gone (never listed).
  sql += ",(1, 1, 9, '2026-02-28', -1, '999', 0),(1, 1, 9, '2026-04-01', 1, '999', 0),(1, 77, 9, '2026-03-05', 0, "
         "'5', 0)";
  db->session().exec(sql);

  // The list's statement as it stood when it sorted the whole period for each page, read whole.
  std::vector<long long> esperados;
  QSqlQuery todos = db->session().query(
      "select n.`NOTA_ID` from nota n  left join CADASTRO c on (n.`CADASTRO_ID` = c.`CADASTRO_ID`)  straight_join "
      "`usuario` u on (n.`AGENTE_ID` = u.`USUARIO_ID`) straight_join `tipopag` t on (n.`TIPOPAG_ID` = "
      "t.`TIPOPAG_ID`) where n.`NOTA_ID` <> 1  and n.`DATA` between '2026-03-01' and '2026-03-31' order by n.`DATA` "
      "desc, n.`NUM_NOTA` desc, n.`NOTA_ID` desc");
  while (todos.next()) esperados.push_back(todos.value(0).toLongLong());
  ASSERT_EQ(esperados.size(), static_cast<size_t>(kNotas));

  auto lista = browse(-1);
  lista->aplicarFiltro({"Todas", "01/03/2026", "31/03/2026", ""});

  const auto ids = [&] {
    std::vector<long long> out;
    for (int i = 0; i < lista->DtsModelo.rowCount(); ++i) {
      lista->linhaAtual = i;
      out.push_back(lista->campo("NOTA_ID").toLongLong());
    }
    return out;
  };
  for (int pagina = 1;; ++pagina) {
    SCOPED_TRACE(pagina);
    const auto lidos = ids();
    ASSERT_LE(lidos.size(), esperados.size());
    EXPECT_EQ(lidos, std::vector<long long>(esperados.begin(), esperados.begin() + lidos.size()));
    if (!lista->maisLinhas) break;
    ASSERT_LT(pagina, 10);
    lista->carregarMais();
  }
  EXPECT_EQ(ids(), esperados);
}

}  // namespace
