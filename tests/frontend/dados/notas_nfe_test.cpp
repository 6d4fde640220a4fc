// The NF-e window's note read and written by its part of the fiscal data module, on the test
// database and without the window: a save writes the header, items, freight, invoice, instalments
// and stock movements; a later save moves the stock by the difference; a saved note reads back as
// it was written; a received note gives its items for a redirect.

#include <gtest/gtest.h>

#include <QDate>

#include "app/dm_db.h"
#include "frontend/nfe/nota_em_edicao.h"
#include "tests/frontend/nfe/nfe_fixture.h"

namespace {

// Each test fills a set of edit datasets with novaNota, builds its lines with item, saves both
// through gravar and then checks the rows with plain SQL or with a fresh load. The save writes
// back into what it was given: the note's id and number go into the GravacaoNota and the item ids
// into the vector, so later steps of a test read them from there. A second save of the same note
// needs a new GravacaoNota with nova off and the first one's idnfe. Stock is checked as a sequence
// of movements, so the order in which a save writes them is part of what is expected.
class NotasNfeTest : public NfeFixture {
 protected:
  // A new note as the window begins it: issuer 1's NF-e defaults, recipient in São Paulo.
  NotasNfe::ConjuntosNota novaNota(int tiponf = 1) {
    // The three datasets are opened and put into insert here but not posted; their rows reach the
    // tables only when the set is passed to gravar. The totals are a fixed 100 whatever items a
    // test adds, so a test that compares amounts has to choose its items to match.
    NotasNfe::ConjuntosNota c = dmNFE->notas().conjuntosNota();
    c.nota.open();
    c.nota.insert();
    c.nota.setField("NFE_EMITENTE_ID", 1);
    c.nota.setField("CADASTRO_ID", kClienteSP);
    c.nota.setField("MODELO", 55);
    c.nota.setField("SERIE", 1);
    c.nota.setField("TIPONF", tiponf);
    c.nota.setField("EMITIDA", QString("G"));
    c.nota.setField("DATA_EMI", QDate(2026, 1, 12));
    c.nota.setField("VALOR_NF", 100.0);
    c.frete.open();
    c.frete.insert();
    c.frete.setField("QTD_VOL", 1);
    c.frete.setField("ESPECIE", QString("UN"));
    c.fatura.open();
    c.fatura.insert();
    c.fatura.setField("VALOR_ORIG", 100.0);
    c.fatura.setField("VALOR_LIQ", 100.0);
    return c;
  }
  // Commercial and taxable quantity and price are set alike, and the total is their product:
  // item(kCaneta, 30, 2.5) gives 75. A different cfop is passed for an entry, such as 1102.
  static ItemNota item(int produto, double quant, double unit, const char* cfop = "5102") {
    ItemNota i;
    // The provisional id marks a line that has no row yet; the save inserts it and puts the real
    // id in its place. A line that already carries a real id is updated instead.
    i.nfe_produto_nota_id = NotaEmEdicao::kIdProvisorio;
    i.produto_id = produto;
    i.quant_com = i.quant_tribut = quant;
    i.valor_unit_com = i.valor_und_tribut = unit;
    i.valor_total_com = quant * unit;
    i.cfop = cfop;
    i.icms_cson = "102";
    i.pis_cst = i.cofinsnt_cst = "01";
    i.pis_ppis = 1.65;
    i.cofins_pcofins = 7.6;
    // These two amounts are constants and do not follow quant or unit, so they cannot be used to
    // check a calculation.
    i.pis_valor = 0.05;
    i.cofins_valor = 0.23;
    return i;
  }
  // The list is taken by non-const reference because the save writes the new row ids into it, and
  // the tests compare those ids afterwards.
  void gravar(NotasNfe::GravacaoNota& g, NotasNfe::ConjuntosNota& c, std::vector<ItemNota>& itens) {
    // The day is fixed because quantidades filters the movements by this same date; change one and
    // the other must change with it.
    g.dia = {2026, 1, 12};
    db->gravarEmTransacao([&] { dmNFE->notas().gravarNota(g, c, itens); });
  }
  // Gives the day's note movements as product:quantity in the order they were inserted, negative
  // for goods going out. An exit of 3 pens and 2 notebooks reads "10:-3 11:-2".
  std::string quantidades() {
    return scalar(
        "select group_concat(concat(PRODUTO_ID, ':', QUANTIDADE) order by MOVIMENTO_ESTOQUE_ID separator ' ') "
        "from movimento_estoque where ORIGEM = 'NFE_PRODUT' and DATA = '2026-01-12'");
  }
};

// The counter is set to 41 so that the number taken, 42, can only come from advancing it. The
// items add up to the header's 100: 30 × 2.5 = 75 and 2.5 × 10 = 25.
TEST_F(NotasNfeTest, ANewNoteIsWrittenWholeWithItsNumberItemsFreightInvoiceAndInstalments) {
  db->executarSql("update nfe_info set NUMERO = 41 where NFE_INFO_ID = 1");
  NotasNfe::ConjuntosNota c = novaNota();
  std::vector<ItemNota> itens = {item(kCaneta, 30, 2.5), item(kCaderno, 2.5, 10)};
  NotasNfe::GravacaoNota g;
  g.comDuplicatas = true;
  double liquidoLido = 0;
  // The save calls this back for the instalments, handing over the net value, which must be the
  // 100 that novaNota put in VALOR_LIQ. The two parts are uneven on purpose of the check: 50.01 +
  // 49.99 is 100, and swapped rows would show.
  g.duplicatas = [&](double liquido) {
    liquidoLido = liquido;
    return std::vector<NotasNfe::Duplicata>{{{2026, 2, 10}, 50.01}, {{2026, 3, 10}, 49.99}};
  };
  gravar(g, c, itens);

  ASSERT_GT(g.idnfe, 0);
  EXPECT_EQ(g.numeroTomado, 42);
  // A renumbering is reported for a draft that had to give up its number, not for a new note
  // taking its first one.
  EXPECT_FALSE(g.renumeracao);
  EXPECT_DOUBLE_EQ(liquidoLido, 100);
  const std::string id = std::to_string(g.idnfe);
  EXPECT_EQ(scalar("select concat(NUMERO, ' ', EMITIDA, ' ', VALOR_NF) from nfe_dados where NFE_DADOS_ID = " + id),
            "42 G 100");
  EXPECT_EQ(scalar("select NUMERO from nfe_info where NFE_INFO_ID = 1"), "42");
  // The items in the order of the list, their ids given back to it.
  EXPECT_EQ(scalar("select group_concat(concat(NFE_PRODUTO_NOTA_ID, ':', NFE_PRODUTO_ID, ':', QUANT_COM, ':', "
                   "VALOR_TOTAL_COM, ':', PROD_CFOP, ':', PIS_ALIQUOTA, ':', COFINS_ALIQUOTA) order by "
                   "NFE_PRODUTO_NOTA_ID separator ' ') from nfe_produto_nota where NFE_DADOS_ID = " +
                   id),
            std::to_string(itens[0].nfe_produto_nota_id) + ":10:30:75:5102:1.65:7.6 " +
                std::to_string(itens[1].nfe_produto_nota_id) + ":11:2.5:25:5102:1.65:7.6");
  // Without this the comparison above would not show that the provisional id was replaced, since
  // it builds its expected text from the same list.
  EXPECT_NE(itens[0].nfe_produto_nota_id, NotaEmEdicao::kIdProvisorio);
  // An exit takes the goods out of the stock, each movement naming its item.
  EXPECT_EQ(scalar("select group_concat(concat(PRODUTO_ID, ':', QUANTIDADE, ':', ORIGEM_ID, ':', VALORVENDA) order "
                   "by MOVIMENTO_ESTOQUE_ID separator ' ') from movimento_estoque where ORIGEM = 'NFE_PRODUT'"),
            "10:-30:" + std::to_string(itens[0].nfe_produto_nota_id) + ":2.5 11:-2.5:" +
                std::to_string(itens[1].nfe_produto_nota_id) + ":10");
  EXPECT_EQ(scalar("select concat(QTD_VOL, ' ', ESPECIE, ' ', TRANSPORTADORA_ID) from nfe_frete where NFE_DADOS_ID = " +
                   id),
            "1 UN 0");
  // The invoice's number is its id followed by the note's; each instalment's its id, "_" and position.
  EXPECT_EQ(scalar("select NUM_FATURA = concat(NFE_FATURA_ID, NFE_DADOS_ID) from nfe_fatura where NFE_DADOS_ID = " + id),
            "1");
  // The first 1 of each row is the result of the SQL comparison, true when the number starts with
  // the row's own id; the second figure is the position cut from after the "_".
  EXPECT_EQ(scalar("select group_concat(concat(NUM_DUPLICATA = concat(NFE_DUPLICATA_ID, '_', "
                   "substring_index(NUM_DUPLICATA, '_', -1)), ' ', substring_index(NUM_DUPLICATA, '_', -1), ' ', "
                   "DATA_VENCIMENTO, ' ', VALOR_DUPLICATA) order by NFE_DUPLICATA_ID separator '; ') from nfe_duplicata"),
            "1 1 2026-02-10 50.01; 1 2 2026-03-10 49.99");
}

// novaNota fills the invoice dataset here too, but comDuplicatas is left at its default, and that
// alone keeps the invoice from being written. With TIPONF 0 the movement is positive: 10:3.
TEST_F(NotasNfeTest, WithoutInstalmentsNoInvoiceIsWrittenAndAnEntryBringsTheGoodsIn) {
  NotasNfe::ConjuntosNota c = novaNota(0);
  std::vector<ItemNota> itens = {item(kCaneta, 3, 2.5, "1102")};
  NotasNfe::GravacaoNota g;
  gravar(g, c, itens);
  EXPECT_EQ(scalar("select count(*) from nfe_dados"), "1");
  EXPECT_EQ(scalar("select count(*) from nfe_fatura"), "0");
  EXPECT_EQ(scalar("select count(*) from nfe_duplicata"), "0");
  EXPECT_EQ(quantidades(), "10:3");
}

// The second save appends movements and leaves the first ones as they were, so the sum per product
// gives the current effect of the note: pen -3 - 1 = -4, notebook -2 + 2 = 0, pencil -5.
TEST_F(NotasNfeTest, ASavedNoteReadsBackAndALaterSaveMovesTheStockOnlyByWhatChanged) {
  NotasNfe::ConjuntosNota c = novaNota();
  std::vector<ItemNota> itens = {item(kCaneta, 3, 2.5), item(kCaderno, 2, 10)};
  NotasNfe::GravacaoNota g;
  gravar(g, c, itens);
  ASSERT_EQ(quantidades(), "10:-3 11:-2");

  // Read back as the window reopens it: header, freight and invoice for editing (the invoice the
  // note never had begun as its own), the items as written.
  NotasNfe::ConjuntosNota lida = dmNFE->notas().conjuntosNota();
  std::vector<ItemNota> lidos;
  ASSERT_EQ(dmNFE->notas().carregarNota(g.idnfe, lida, lidos), NotasNfe::CargaNota::Editavel);
  EXPECT_EQ(lida.nota.state(), EditDataset::Estado::Editando);
  EXPECT_EQ(lida.frete.state(), EditDataset::Estado::Editando);
  EXPECT_EQ(lida.fatura.state(), EditDataset::Estado::Inserindo);
  EXPECT_EQ(lida.fatura.fieldByName("NFE_DADOS_ID").toInt(), g.idnfe);
  ASSERT_EQ(lidos.size(), 2u);
  EXPECT_EQ(lidos[0].nfe_produto_nota_id, itens[0].nfe_produto_nota_id);
  EXPECT_EQ(lidos[0].descricao, "CANETA AZUL");
  EXPECT_EQ(lidos[0].cprod, "C10");
  EXPECT_EQ(lidos[0].cfop, "5102");
  EXPECT_DOUBLE_EQ(lidos[0].pis_ppis, 1.65);
  EXPECT_EQ(lidos[0].icms_cson, "102");
  EXPECT_DOUBLE_EQ(lidos[0].quant_com, 3);
  EXPECT_DOUBLE_EQ(lidos[1].valor_total_com, 20);
  EXPECT_EQ(lidos[1].cean, "7891000053508");
  EXPECT_EQ(lidos[1].ucom, "PC");

  // One pen more, the notebook removed, a pencil added: only the differences move.
  lidos[0].quant_com = 4;
  // Dropping the line from the list is how an item is removed: the save finds its row no longer
  // listed, deletes it and returns its 2 units to the stock.
  lidos.erase(lidos.begin() + 1);
  lidos.push_back(item(kLapis, 5, 1));
  NotasNfe::GravacaoNota outra;
  // With nova off the save works on the existing note named by idnfe, which the count of one
  // header row below confirms.
  outra.nova = false;
  outra.idnfe = g.idnfe;
  gravar(outra, lida, lidos);
  EXPECT_EQ(outra.idnfe, g.idnfe);
  // The last three entries are the second save's: the listed items first, 10:-1 for the pen going
  // from 3 to 4 and 12:-5 for the new pencil, then 11:2 for the removed notebook.
  EXPECT_EQ(quantidades(), "10:-3 11:-2 10:-1 12:-5 11:2");
  EXPECT_EQ(scalar("select group_concat(NFE_PRODUTO_ID order by NFE_PRODUTO_NOTA_ID) from nfe_produto_nota"), "10,12");
  // The kept item kept its row's id.
  EXPECT_EQ(lidos[0].nfe_produto_nota_id, itens[0].nfe_produto_nota_id);
  EXPECT_EQ(scalar("select count(*) from nfe_dados"), "1");
  EXPECT_EQ(scalar("select count(*) from nfe_fatura"), "0");
}

// The clash is built by inserting a row directly, since it must share issuer, model, series and
// number with the first note.
TEST_F(NotasNfeTest, ADraftWhoseNumberAnotherRowHoldsTakesTheNextOneOnItsNextSave) {
  std::vector<ItemNota> itens = {item(kCaneta, 1, 2.5)};
  NotasNfe::ConjuntosNota c = novaNota();
  NotasNfe::GravacaoNota g;
  gravar(g, c, itens);
  // The insert below writes number 1 literally, so the test stops here if the first save took
  // another one.
  ASSERT_EQ(g.numeroTomado, 1);
  // An older version's second draft with the same number.
  db->executarSql("insert into nfe_dados (NFE_EMITENTE_ID, NUMERO, MODELO, SERIE, EMITIDA) values (1, 1, 55, 1, 'G')");
  const std::string outro = scalar("select max(NFE_DADOS_ID) from nfe_dados");
  NotasNfe::ConjuntosNota lida = dmNFE->notas().conjuntosNota();
  std::vector<ItemNota> lidos;
  ASSERT_EQ(dmNFE->notas().carregarNota(std::stoi(outro), lida, lidos), NotasNfe::CargaNota::Editavel);
  NotasNfe::GravacaoNota outra;
  outra.nova = false;
  outra.idnfe = std::stoi(outro);
  gravar(outra, lida, lidos);
  // The pair holds the old number and then the new one, here 1 and 2.
  ASSERT_TRUE(outra.renumeracao);
  EXPECT_EQ(outra.renumeracao->first, 1);
  EXPECT_EQ(outra.renumeracao->second, 2);
  EXPECT_EQ(scalar("select NUMERO from nfe_dados where NFE_DADOS_ID = " + outro), "2");
}

TEST_F(NotasNfeTest, AnIssuedNoteOpensOnlyToBeSeenAndAMissingOneIsSaid) {
  NotasNfe::ConjuntosNota c = novaNota();
  std::vector<ItemNota> itens = {item(kCaneta, 1, 2.5)};
  NotasNfe::GravacaoNota g;
  gravar(g, c, itens);
  struct Caso {
    const char* emitida;
    const char* cancelada;
    NotasNfe::CargaNota carga;
  } casos[] = {
      {"G", "N", NotasNfe::CargaNota::Editavel},       {"N", "N", NotasNfe::CargaNota::Editavel},
      {"S", "N", NotasNfe::CargaNota::SomenteLeitura}, {"C", "N", NotasNfe::CargaNota::SomenteLeitura},
      {"I", "N", NotasNfe::CargaNota::SomenteLeitura}, {"G", "S", NotasNfe::CargaNota::SomenteLeitura},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(std::string(k.emitida) + k.cancelada);
    db->executarSql("update nfe_dados set EMITIDA = ?, CANCELADA = ? where NFE_DADOS_ID = ?",
                    {QString(k.emitida), QString(k.cancelada), g.idnfe});
    NotasNfe::ConjuntosNota lida = dmNFE->notas().conjuntosNota();
    std::vector<ItemNota> lidos;
    EXPECT_EQ(dmNFE->notas().carregarNota(g.idnfe, lida, lidos), k.carga);
    // The items are read in both modes; being read-only affects the state of the datasets, not
    // what is loaded.
    EXPECT_EQ(lidos.size(), 1u);
    // notaEmitida must agree with the load, so a cancelled draft counts as issued here as well.
    EXPECT_EQ(dmNFE->notas().notaEmitida(g.idnfe), k.carga == NotasNfe::CargaNota::SomenteLeitura);
    const auto esperado =
        k.carga == NotasNfe::CargaNota::SomenteLeitura ? EditDataset::Estado::Navegando : EditDataset::Estado::Editando;
    EXPECT_EQ(lida.nota.state(), esperado);
    EXPECT_EQ(lida.frete.state(), esperado);
  }
  NotasNfe::ConjuntosNota nenhuma = dmNFE->notas().conjuntosNota();
  std::vector<ItemNota> lidos;
  EXPECT_EQ(dmNFE->notas().carregarNota(g.idnfe + 1, nenhuma, lidos), NotasNfe::CargaNota::NaoExiste);
  EXPECT_TRUE(lidos.empty());
}

// Row 702 is inserted before 701, yet the pen of 701 is expected first, so the read goes by item
// id. Quantity, price, discount and CFOP come from the note's row; description, NCM and barcode,
// which the insert does not give, come from the product.
TEST_F(NotasNfeTest, ARedirectReadsTheReceivedNotesItemsAsRecorded) {
  db->executarSql(
      "insert into nfe_dados (NFE_DADOS_ID, NFE_EMITENTE_ID, NUMERO, MODELO, SERIE, TIPONF) values (70, 1, 9, 55, 1, 0)");
  db->executarSql(
      "insert into nfe_produto_nota (NFE_PRODUTO_NOTA_ID, NFE_DADOS_ID, NFE_PRODUTO_ID, QUANT_COM, VALOR_UNIT_COM, "
      "VALOR_DESCONTO, VALOR_TOTAL_COM, PROD_CFOP) values "
      "(702, 70, 11, 2, 10, 0.5, 20, 5102), (701, 70, 10, 4, 2.5, 0, 10, 6102)");
  const std::vector<ItemNota> itens = dmNFE->notas().carregarRedirecionada(70);
  ASSERT_EQ(itens.size(), 2u);
  // In the order they were written.
  EXPECT_EQ(itens[0].produto_id, kCaneta);
  EXPECT_EQ(itens[0].descricao, "CANETA AZUL");
  EXPECT_EQ(itens[0].cfop, "6102");
  EXPECT_DOUBLE_EQ(itens[0].quant_com, 4);
  EXPECT_EQ(itens[1].produto_id, kCaderno);
  EXPECT_EQ(itens[1].ncm, "48202000");
  EXPECT_EQ(itens[1].cean, "7891000053508");
  EXPECT_DOUBLE_EQ(itens[1].valor_unit_com, 10);
  EXPECT_DOUBLE_EQ(itens[1].valor_desconto, 0.5);
  // A note id without rows gives an empty list, not an error.
  EXPECT_TRUE(dmNFE->notas().carregarRedirecionada(71).empty());
}

}  // namespace
