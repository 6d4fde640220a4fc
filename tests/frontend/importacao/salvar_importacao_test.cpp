// "Salvar" of the import window: products with their stock entries, the supplier and its payables,
// posted once and whole.
#include <gtest/gtest.h>

#include "tests/support/linhas_financeiro.h"
#include "tests/frontend/importacao/import_fixture.h"

namespace {

// Drives the import window the way a user would and checks what one save leaves in the database. A
// case opens a sample note, ticks items, sets prices or boxes, presses save and then reads
// products, stock movements, people and payables back with SQL. The import tables remember the
// note and its ticks between openings, so several cases open the same note again, and what the
// second window lists depends on what the first one posted. Blocks in braces end one window before
// the next is opened.
class SalvarImportacaoTest : public ImportFixture {
 protected:
  // Finds the product by the full description from the note. The text is placed between quotes as
  // it is, so it must contain no apostrophe. A missing product reads as empty text.
  std::string produto(const std::string& xProd, const std::string& coluna) {
    return scalar("select " + coluna + " from produto where xProd = '" + xProd + "'");
  }
  // Ticks only what this window lists: when a note is opened again after a partial save, the items
  // already posted may not be among them.
  void marcarTodos(FrmCadImportNota& c) {
    for (size_t i = 0; i < c.produtos.size(); ++i) c.marcar(static_cast<int>(i), true);
  }
};

TEST_F(SalvarImportacaoTest, ATickedItemBecomesAProductCostingItsLinePerUnitWithAStockEntry) {
  auto c = aberta("distribuidora_nfeproc.xml");
  c->marcar(0, true);
  c->BtnGravarClick();
  EXPECT_EQ(c->modalResult, ModalResult::Ok);
  const std::string x = "PARAFUSO SEXTAVADO ACO INOX M8 X 40MM ROSCA INTEIRA CAIXA COM 100 UNIDADES REF 99887";
  const std::string id = produto(x, "produto_id");
  ASSERT_FALSE(id.empty());
  // 3 x 10.00 at 18 %: (30 + 0 + 5.40) / 3.
  EXPECT_EQ(produto(x, "VALORCUSTO"), "11.8");
  EXPECT_EQ(produto(x, "PRECO"), "15");
  // The product's code is its own new id, not the code the supplier uses for it.
  EXPECT_EQ(produto(x, "cProd"), id);
  // With no short name typed in, the description is cut to its first 20 characters, which here
  // ends just after the A of ACO.
  EXPECT_EQ(produto(x, "DESCRICAO"), "PARAFUSO SEXTAVADO A");
  EXPECT_EQ(produto(x, "uCom"), "UNID");
  // Quantities are kept on the product as text with a decimal comma, while the stock movement
  // below holds the plain number 3.
  EXPECT_EQ(produto(x, "qCom"), "3,00");
  EXPECT_EQ(produto(x, "xPed"), "PEDIDO-2024-001");
  EXPECT_EQ(produto(x, "cEANTrib"), "7891234567895");
  EXPECT_EQ(produto(x, "tributado"), "S");
  EXPECT_EQ(produto(x, "grupo"), "Geral");
  EXPECT_EQ(produto(x, "ativo"), "S");
  // The movement is tied to the note by its key in ORIGEM_ID, which is how a later opening can
  // tell what was already posted. Its date is the fixture's clock, not the note's date of issue.
  EXPECT_EQ(scalar("select concat(QUANTIDADE, ' ', ORIGEM, ' ', ORIGEM_ID, ' ', VALORCUSTO, ' ', VALORVENDA, ' ', DATA) "
                   "from movimento_estoque where PRODUTO_ID = " + id),
            std::string("3 IMPORT_NFE ") + kDistribuidora + " 11.8 15 2026-01-12");
  EXPECT_EQ(scalar("select qtd_estoque from estoque where PRODUTO_ID = " + id), "3");
  // The tick is stored for item 1 and refused for item 2, so the next opening can offer just what
  // was left out.
  EXPECT_EQ(det(kDistribuidora, 1, "selecionado"), "S");
  EXPECT_EQ(det(kDistribuidora, 2, "selecionado"), "N");
  EXPECT_EQ(conta("from produto where produto_id in (select PRODUTO_ID from movimento_estoque where ORIGEM = 'IMPORT_NFE')"), 1);
}

// An item fills either cst or cson, never both, and the other stays empty. The cost is the line's
// total over its quantity and is not rounded to cents: 4.78 / 0.345 gives 13.8550724638 for the
// nails, and 14160 / 1000 gives 14.16 for the padlock.
TEST_F(SalvarImportacaoTest, TheProductKeepsTheOrdinalsOfTheItemsCodesAndItsDecimals) {
  const struct {
    const char* arquivo;
    const char* xProd;
    const char* cst;
    const char* cson;
    const char* orig;
    const char* modbc;
    const char* predbc;
    const char* qCom;
    const char* custo;
  } casos[] = {
      {"distribuidora_nfeproc.xml", "ARRUELA LISA ZINCADA 8MM PACOTE", "2", "", "1", "3", "33,33", "2,00", "11.5696"},
      {"distribuidora_nfeproc.xml", "PREGO 17X27 COM CABECA", "9", "", "2", "", "", "0,345", "13.8550724638"},
      {"distribuidora_nfeproc.xml", "CADEADO LATAO 40MM", "1", "", "0", "3", "", "1000,00", "14.16"},
      {"produtor_cpf_prefixos.xml", "MILHO EM GRAO SAFRA 2023/2024", "5", "", "0", "", "", "150,50", "62.1233887043"},
      {"simples_nfeproc.xml", "CAMISETA MALHA PENTEADA AZUL P", "", "1", "0", "", "", "24,00", "18.9"},
      {"simples_nfeproc.xml", "MEIA SOQUETE ALGODAO", "", "2", "0", "", "", "12,00", "4.5"},
      {"simples_nfeproc.xml", "BONE BORDADO", "", "9", "1", "", "", "5,00", "15"},
      {"simples_nfeproc.xml", "ETIQUETAS DIVERSAS", "", "10", "0", "3", "", "1,00", "0.0118"},
  };
  for (const char* arquivo : {"distribuidora_nfeproc.xml", "produtor_cpf_prefixos.xml", "simples_nfeproc.xml"}) {
    auto c = aberta(arquivo);
    marcarTodos(*c);
    // Supplier and payables are switched off, as this test looks only at products and stock.
    c->cbCadastroChecked = false;
    c->BtnGravarClick();
  }
  for (const auto& v : casos) {
    EXPECT_EQ(produto(v.xProd, "ICMS_CST"), v.cst) << v.xProd;
    EXPECT_EQ(produto(v.xProd, "ICMS_CSON"), v.cson) << v.xProd;
    EXPECT_EQ(produto(v.xProd, "ICMS_orig"), v.orig) << v.xProd;
    EXPECT_EQ(produto(v.xProd, "ICMS_modBC"), v.modbc) << v.xProd;
    EXPECT_EQ(produto(v.xProd, "ICMS_pRedBC"), v.predbc) << v.xProd;
    EXPECT_EQ(produto(v.xProd, "qCom"), v.qCom) << v.xProd;
    EXPECT_EQ(produto(v.xProd, "VALORCUSTO"), v.custo) << v.xProd;
  }
  // A quantity of 0.345 kg enters the stock as it is.
  EXPECT_EQ(scalar("select m.QUANTIDADE from movimento_estoque m join produto p on p.produto_id = m.PRODUTO_ID "
                   "where p.xProd = 'PREGO 17X27 COM CABECA'"),
            "0.345");
  // The unit price of the note keeps its four decimals next to the longer cost worked out from it.
  EXPECT_EQ(produto("PREGO 17X27 COM CABECA", "vUnCom"), "10.2345");
}

TEST_F(SalvarImportacaoTest, ATickedItemWithoutDescriptionIsSkipped) {
  auto c = aberta("distribuidora_nfeproc.xml");
  marcarTodos(*c);
  // The description is emptied in the window after loading, while the tick stays on. The save must
  // pass over that item and still post the other three of the four.
  c->produtos[1].set("xProd", "");
  c->cbCadastroChecked = false;
  c->BtnGravarClick();
  EXPECT_EQ(conta("from movimento_estoque where ORIGEM = 'IMPORT_NFE'"), 3);
  EXPECT_EQ(conta("from produto where xProd like 'ARRUELA%'"), 0);
}

// The payables belong to the company the note was addressed to, found by its CNPJ however the
// issuer's record writes it, not to a company fixed in the code; a note addressed to no issuer of
// the shop goes to the session's company.
TEST_F(SalvarImportacaoTest, ThePayablesTakeTheCompanyTheNoteWasAddressedTo) {
  struct Caso {
    const char* porque;
    const char* cnpjDoEmitente3;  // the recipient's CNPJ is 11222333000181
    const char* empresa;
  } casos[] = {
      {"the recipient is issuer 3, its CNPJ written with punctuation", "11222333/0001-81", "3"},
      {"no issuer is the recipient: the session's company", "99888777000166", "1"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.porque);
    // Emptying the import tables makes each case open the note as new, and an empty financeiro
    // keeps the count at three payables per case.
    testsupport::TestDatabase::truncate({"import_nfe_dados", "import_nfe_det", "import_nfe_dup", "financeiro"});
    // Issuer 1 normally holds the recipient's CNPJ. It is moved to another number so that only
    // issuer 3 can match; otherwise an answer of 1 could not be told from the fallback to the
    // session's company.
    db->executarSql("update emitente set CPF_CNPJ = '55444333000122' where NFE_EMITENTE_ID = 1");
    db->executarSql("delete from emitente where NFE_EMITENTE_ID = 3");
    db->executarSql("insert into emitente (NFE_EMITENTE_ID, CPF_CNPJ) values (3, ?)", {QString(k.cnpjDoEmitente3)});
    auto c = aberta("distribuidora_nfeproc.xml");
    c->cbDuplicataChecked = true;  // the supplier is known from the row before
    c->BtnGravarClick();
    // The issuers are put back before anything is checked, so the tests that follow find issuer 1
    // as the recipient again.
    db->executarSql("delete from emitente where NFE_EMITENTE_ID = 3");
    db->executarSql("update emitente set CPF_CNPJ = '11222333000181' where NFE_EMITENTE_ID = 1");
    // distinct brings the payables down to one value if they all agree. ifnull is needed because
    // group_concat leaves out NULL, which would hide a payable without a company.
    EXPECT_EQ(scalar("select group_concat(distinct ifnull(CIAEMPRESA_ID, '-')) from financeiro where ORIGEM = 'NNF'"),
              k.empresa);
    EXPECT_EQ(conta("from financeiro where ORIGEM = 'NNF'"), 3);
  }
}

TEST_F(SalvarImportacaoTest, ThreeInstalmentsBecomeThreePayablesOfTheNewSupplier) {
  auto c = aberta("distribuidora_nfeproc.xml");
  // Name and price are typed before the save, and both must reach the new product as well as the
  // stored line of the note, as the last checks of this test show.
  c->setResumido(0, "PARAFUSO M8 INOX");
  c->setValorVenda(0, 17.9);
  c->marcar(0, true);
  c->BtnGravarClick();
  const std::string pessoa = scalar("select CADASTRO_ID from cadastro where CPF_CNPJ = '61585865000151'");
  ASSERT_FALSE(pessoa.empty());
  // The window holds on to the id of the person it has just created, and the payables below carry
  // that same id.
  EXPECT_EQ(c->idcadastro, pessoa);
  EXPECT_EQ(scalar("select concat(NOME, '|', FANTASIA, '|', TIPO_PESSOA, '|', INSCEST, '|', CEP, '|', NUMERO, '|', "
                   "SOCPF, '|', ATIVO) from cadastro where CADASTRO_ID = " + pessoa),
            "DISTRIBUIDORA DE FERRAGENS PAULISTA LTDA|FERRAGENS PAULISTA|1|123456789012|04553000|1500|N|S");
  const std::string linhas = scalar(
      "select group_concat(concat(TIPO, ' ', TIPOPAG_ID, ' ', DATA_VENCIMENTO, ' ', DATA_VENCIMENTO_ORI, ' ', VALOR, ' ', "
      "DE_ID, ' ', CADASTRO_ID, ' ', DESCRICAO, ' ', ORIGEM_ID, ' ', DATA_LANCAMENTO, ' ', USUARIO_ID, ' ', ifnull(DATA_PAGAMENTO, '-')) "
      "order by DATA_VENCIMENTO separator '; ') from financeiro where ORIGEM = 'NNF'");
  // The part that the three rows share; only the due dates and the amounts differ.
  const std::string p = " " + pessoa + " " + pessoa + " Nota 45678 45678 2024-05-20 7 -";
  // The cent left over by the division goes to the last instalment: 4311.09 + 4311.09 + 4311.10 =
  // 12933.28.
  EXPECT_EQ(linhas, "-1 14 2024-06-19 2024-06-19 4311.09" + p + "; -1 14 2024-07-19 2024-07-19 4311.09" + p +
                        "; -1 14 2024-08-19 2024-08-19 4311.1" + p);
  // The payables whole, under the company the note was addressed to (its recipient is issuer 1).
  const auto pagar = [&](const std::string& vencimento, const std::string& valor, const std::string& duplicata) {
    // VALORTOTAL is the server's (its trigger); not paid: no payment date nor amount paid.
    return "0|1|" + usuario.sUserID + "|-1|Nota 45678|" + pessoa + "|CADASTRO|NNF|45678|2024-05-20|" + vencimento +
           "|" + vencimento + "|-|" + valor + "|" + valor + "|0|0|0|0|" + valor +
           "|-|PEDIDO DO CLIENTE 778899; ENTREGA NO DEPOSITO D'AGUA BRANCA; DOCUMENTO EMITIDO POR ME OU EPP\n\r" +
           kDistribuidora + "\n\rDUPLICATA " + duplicata + "|1|14|1|" + pessoa + "|-";
  };
  EXPECT_EQ(scalar(testsupport::sqlLinhasFinanceiro("ORIGEM = 'NNF'")),
            pagar("2024-06-19", "4311.09", "001") + "\n" + pagar("2024-07-19", "4311.09", "002") + "\n" +
                pagar("2024-08-19", "4311.1", "003"));
  // Read on its own to pin the layout of the text: the note's remarks, the key and the instalment
  // number, parted by a line feed followed by a carriage return, in that order.
  EXPECT_EQ(scalar("select cast(DETALHES as char) from financeiro where ORIGEM = 'NNF' order by DATA_VENCIMENTO limit 1"),
            std::string("PEDIDO DO CLIENTE 778899; ENTREGA NO DEPOSITO D'AGUA BRANCA; DOCUMENTO EMITIDO POR ME OU EPP\n\r") +
                kDistribuidora + "\n\rDUPLICATA 001");
  const std::string x = "PARAFUSO SEXTAVADO ACO INOX M8 X 40MM ROSCA INTEIRA CAIXA COM 100 UNIDADES REF 99887";
  EXPECT_EQ(produto(x, "DESCRICAO"), "PARAFUSO M8 INOX");
  EXPECT_EQ(produto(x, "PRECO"), "17.9");
  EXPECT_EQ(det(kDistribuidora, 1, "RESUMIDO"), "PARAFUSO M8 INOX");
  EXPECT_EQ(det(kDistribuidora, 1, "VALORVENDA"), "17.9");
}

// An 11-digit CPF gives TIPO_PESSOA 0, where the supplier with a CNPJ in the test above gets 1.
// The name has an apostrophe, which must reach the table whole. This note brings no payables.
TEST_F(SalvarImportacaoTest, ACpfSupplierIsRegisteredAsANaturalPerson) {
  auto c = aberta("produtor_cpf_prefixos.xml");
  c->BtnGravarClick();
  EXPECT_EQ(scalar("select concat(TIPO_PESSOA, ' ', NOME) from cadastro where CPF_CNPJ = '12345678909'"),
            "0 JOSE DA SILVA D'AVILA");
  EXPECT_EQ(conta("from financeiro where ORIGEM = 'NNF'"), 0);
}

TEST_F(SalvarImportacaoTest, AKnownSupplierPostsItsPayablesOnlyWhenTheBoxIsTickedAgain) {
  // The stored name differs from the one in the note, so only the CNPJ can link the two.
  db->executarSql("insert into cadastro (NOME, CPF_CNPJ, TIPO_PESSOA, ATIVO) values ('Ferragens SP', '61585865000151', 1, 'S')");
  const std::string pessoa = scalar("select CADASTRO_ID from cadastro where CPF_CNPJ = '61585865000151'");
  const int pessoas = conta("from cadastro");
  {
    auto c = aberta("distribuidora_nfeproc.xml");
    // For a supplier already on file the payables box starts unticked, so a save that leaves it
    // alone posts none.
    EXPECT_FALSE(c->cbDuplicataChecked);
    c->BtnGravarClick();
    EXPECT_EQ(conta("from financeiro where ORIGEM = 'NNF'"), 0);
  }
  auto c = aberta("distribuidora_nfeproc.xml");
  c->cbDuplicataChecked = true;
  c->BtnGravarClick();
  EXPECT_EQ(conta("from financeiro where ORIGEM = 'NNF' and DE_ID = " + pessoa + " and CADASTRO_ID = " + pessoa), 3);
  // Posting for a known supplier must use the row that is there and not add a second person.
  EXPECT_EQ(conta("from cadastro"), pessoas);
}

// Payables need a person to belong to. With an unknown supplier and its registration declined
// there is none, so the save leaves both out.
TEST_F(SalvarImportacaoTest, UntickingCadastrarForAnUnknownSupplierWritesNeitherPersonNorPayables) {
  auto c = aberta("distribuidora_nfeproc.xml");
  c->cbCadastroChecked = false;
  c->BtnGravarClick();
  EXPECT_EQ(conta("from cadastro where CPF_CNPJ = '61585865000151'"), 0);
  EXPECT_EQ(conta("from financeiro where ORIGEM = 'NNF'"), 0);
}

// Covers the two ways a note can be saved twice: a second press in the same window and a second
// opening. The four movements, three payables and one supplier must stay as they are after both.
TEST_F(SalvarImportacaoTest, SavingTheNoteAgainPostsNothingTwice) {
  {
    auto c = aberta("distribuidora_nfeproc.xml");
    marcarTodos(*c);
    c->BtnGravarClick();
    // The same window saved again posts nothing more.
    c->BtnGravarClick();
  }
  EXPECT_EQ(conta("from movimento_estoque where ORIGEM = 'IMPORT_NFE'"), 4);
  EXPECT_EQ(conta("from financeiro where ORIGEM = 'NNF'"), 3);
  // Opened again: every item ticked, so all are listed, and nothing is posted again.
  auto c = aberta("distribuidora_nfeproc.xml");
  ASSERT_EQ(c->produtos.size(), 4u);
  // The tick is read back from the import table, not set by this window.
  EXPECT_EQ(c->produtos[0]["selecionado"], "S");
  // The supplier is on file by now, so the box starts off. It is ticked here to make sure that the
  // payables are held back because they exist, and not because nobody asked for them.
  c->cbDuplicataChecked = true;
  c->BtnGravarClick();
  EXPECT_EQ(conta("from movimento_estoque where ORIGEM = 'IMPORT_NFE'"), 4);
  EXPECT_EQ(conta("from financeiro where ORIGEM = 'NNF'"), 3);
  EXPECT_EQ(conta("from cadastro where CPF_CNPJ = '61585865000151'"), 1);
}

TEST_F(SalvarImportacaoTest, AnItemTakenInAndUntickedIsNotPostedAgainByALaterOpening) {
  {
    auto c = aberta("distribuidora_nfeproc.xml");
    marcarTodos(*c);
    c->BtnGravarClick();
  }
  {
    auto c = aberta("distribuidora_nfeproc.xml");
    ASSERT_EQ(c->produtos.size(), 4u);
    // Unticking an item that was already posted must not free it; otherwise the next opening would
    // take its goods into stock a second time.
    c->marcar(0, false);
    c->BtnGravarClick();
    // The save puts the tick back in the window as well, so that screen and table agree.
    EXPECT_EQ(c->produtos[0]["selecionado"], "S");
  }
  EXPECT_EQ(conta("from import_nfe_det where selecionado = 'N'"), 0);
  auto c = aberta("distribuidora_nfeproc.xml");
  ASSERT_EQ(c->produtos.size(), 4u);
  // With every item ticked again, the count stays at the four movements of the first save.
  marcarTodos(*c);
  c->BtnGravarClick();
  EXPECT_EQ(conta("from movimento_estoque where ORIGEM = 'IMPORT_NFE'"), 4);
}

TEST_F(SalvarImportacaoTest, ItemsLeftOutAreListedAndPostedByALaterOpening) {
  {
    auto c = aberta("distribuidora_nfeproc.xml");
    c->marcar(0, true);
    c->BtnGravarClick();
  }
  // Another file of the same note, without its protocol. It is recognised by the key, so only the
  // three items left out by the first save are listed.
  auto c = aberta("distribuidora_sem_protocolo.xml");
  ASSERT_EQ(c->produtos.size(), 3u);
  EXPECT_EQ(c->produtos[0]["nItem"], "2");
  // The argument is a position in the list, not an item number: the list holds items 2, 3 and 4,
  // so position 2 is item 4, the padlock.
  c->marcar(2, true);
  c->BtnGravarClick();
  // One movement from each of the two openings.
  EXPECT_EQ(conta("from movimento_estoque where ORIGEM = 'IMPORT_NFE'"), 2);
  EXPECT_EQ(conta("from produto where xProd = 'CADEADO LATAO 40MM'"), 1);
}

TEST_F(SalvarImportacaoTest, ASaveThatFailsAtThePayablesLeavesNoProductMovementOrPersonOfIt) {
  auto c = aberta("distribuidora_nfeproc.xml");
  marcarTodos(*c);
  // Refuses each insert into financeiro, so the save breaks at the payables. MySQL commits
  // implicitly on create trigger, so the statement has to stand outside the transaction of the
  // save.
  db->executarSql(
      "create trigger falha_financeiro before insert on financeiro for each row "
      "signal sqlstate '45000' set message_text = 'financeiro recusado'");
  const int produtos = conta("from produto");
  EXPECT_ANY_THROW(c->BtnGravarClick());
  // Dropped before the checks, so that the second save below and the tests after this one find the
  // table writable.
  db->executarSql("drop trigger falha_financeiro");
  // A failed save must not close the window, or the user could not try again.
  EXPECT_EQ(c->modalResult, ModalResult::None);
  EXPECT_EQ(conta("from produto"), produtos);
  EXPECT_EQ(conta("from movimento_estoque where ORIGEM = 'IMPORT_NFE'"), 0);
  EXPECT_EQ(conta("from cadastro where CPF_CNPJ = '61585865000151'"), 0);
  EXPECT_EQ(conta("from import_nfe_det where selecionado = 'S'"), 0);
  // The person's row was rolled back, so the window must forget its id too. With the old id, the
  // second save would write payables for someone who is not in the table.
  EXPECT_EQ(c->idcadastro, "");
  // Saved again once the fault is gone, everything lands.
  c->BtnGravarClick();
  EXPECT_EQ(conta("from movimento_estoque where ORIGEM = 'IMPORT_NFE'"), 4);
  EXPECT_EQ(conta("from financeiro where ORIGEM = 'NNF'"), 3);
}

// The sale prices are read back as they were stored ("28.35", "22.5", "0.02"): a note whose ticked
// items have prices is imported without the 0,00 question, and the question names only the items
// whose price really is 0,00, also once the prices went through the table (a later opening reads
// them back from it, a million included).
TEST_F(SalvarImportacaoTest, TheZeroPriceQuestionNamesOnlyItemsPricedZero) {
  // Collects only the confirmation questions. Other messages shown by the window do not count
  // here.
  const auto perguntas = [&] {
    std::vector<std::string> t;
    for (const auto& s : ui.shown)
      if (s.kind == "confirm") t.push_back(s.text);
    return t;
  };
  {
    auto c = aberta("simples_nfeproc.xml");
    ASSERT_EQ(c->produtos.size(), 4u);
    marcarTodos(*c);
    // Cleared just before the save, so that a question asked while opening or ticking is not
    // counted against it.
    ui.shown.clear();
    c->BtnGravarClick();
    EXPECT_EQ(perguntas(), std::vector<std::string>{});
    EXPECT_EQ(c->modalResult, ModalResult::Ok);
    // Ordered by product id, which follows the order of the items in the note.
    EXPECT_EQ(scalar("select group_concat(p.PRECO order by p.produto_id separator ' ') from produto p join "
                     "movimento_estoque m on m.PRODUTO_ID = p.produto_id where m.ORIGEM_ID = '" +
                     std::string(kSimples) + "'"),
              "28.35 6.75 22.5 0.02");
  }
  {
    auto c = aberta("distribuidora_nfeproc.xml");
    ASSERT_EQ(c->produtos.size(), 4u);
    c->setValorVenda(0, 1000000);
    // Item 3 is priced zero but not ticked, so it must not raise the question: what counts is what
    // is about to be posted.
    c->setValorVenda(2, 0);
    c->marcar(1, true);  // 15.5
    ui.shown.clear();
    c->BtnGravarClick();
    EXPECT_EQ(perguntas(), std::vector<std::string>{});
  }
  EXPECT_EQ(det(kDistribuidora, 1, "concat(VALORVENDA)"), "1000000");
  auto c = aberta("distribuidora_nfeproc.xml");
  // Item 2 was posted by the window before, so the list now holds items 1, 3 and 4, and position 0
  // is item 1 with its million.
  ASSERT_EQ(c->produtos.size(), 3u);
  EXPECT_EQ(c->produtos[0]["VALORVENDA"], "1000000");
  marcarTodos(*c);
  ui.shown.clear();
  // Answers the first question with no. That save must stop before posting anything, and the next
  // press is answered with yes.
  ui.confirms = {false};
  c->BtnGravarClick();
  EXPECT_EQ(perguntas(), std::vector<std::string>{"Estes itens marcados estão com preço de venda 0,00:\r\n- " +
                                                  det(kDistribuidora, 3, "RESUMIDO") + "\r\nGravar assim mesmo?"});
  // Only the movement of item 2 from the earlier window; the declined save added none.
  EXPECT_EQ(conta("from movimento_estoque where ORIGEM_ID = '" + std::string(kDistribuidora) + "'"), 1);
  c->BtnGravarClick();  // "Sim"
  // Product ids follow the order of posting: item 2 came first with 15.5, then items 1, 3 and 4
  // with 1000000, 0 and 18. The zero price is kept once it has been confirmed.
  EXPECT_EQ(scalar("select group_concat(p.PRECO order by p.produto_id separator ' ') from produto p join "
                   "movimento_estoque m on m.PRODUTO_ID = p.produto_id where m.ORIGEM_ID = '" +
                   std::string(kDistribuidora) + "'"),
            "15.5 1000000 0 18");
}

// No note is loaded, so there is nothing to post; the window still closes with Ok instead of
// reporting an error.
TEST_F(SalvarImportacaoTest, SalvarWithoutANoteWritesNothingAndCloses) {
  auto c = janela();
  const int produtos = conta("from produto");
  c->BtnGravarClick();
  EXPECT_EQ(c->modalResult, ModalResult::Ok);
  EXPECT_EQ(conta("from produto"), produtos);
}

}  // namespace

namespace {

// The day the goods came in is the note's date of entry: written by the first "Salvar" that posts
// anything, kept by a later one, and never by a note only read or a save that posts nothing.
TEST_F(SalvarImportacaoTest, TheFirstSaveThatPostsSomethingRecordsTheDayOfEntry) {
  // Read only: the window closed without "Salvar".
  aberta("distribuidora_nfeproc.xml");
  // Loading alone stores the note in the import tables but leaves its date of entry blank.
  EXPECT_EQ(dados(kDistribuidora, "DATA_ENTRADA"), "");
  // The supplier known and its payables unticked, nothing ticked: nothing taken in.
  db->executarSql("insert into cadastro (NOME, CPF_CNPJ, TIPO_PESSOA, ATIVO) values ('Ferragens SP', '61585865000151', 1, 'S')");
  {
    auto c = aberta("distribuidora_nfeproc.xml");
    c->BtnGravarClick();
  }
  // This save ran with nothing to post, so it must not count as the goods coming in.
  EXPECT_EQ(dados(kDistribuidora, "DATA_ENTRADA"), "");
  // One item on the 12th, the rest two days later: the 12th stays.
  {
    auto c = aberta("distribuidora_nfeproc.xml");
    c->marcar(0, true);
    c->BtnGravarClick();
  }
  // Posting one item of four is enough to fix the date.
  EXPECT_EQ(dados(kDistribuidora, "DATA_ENTRADA"), "2026-01-12");
  // Moves the clock to the 14th, so that a save which wrote the date again would show.
  clock.set(platform::DateTime(2026, 1, 14, 9, 0, 0));
  {
    auto c = aberta("distribuidora_nfeproc.xml");
    marcarTodos(*c);
    c->BtnGravarClick();
  }
  // Shows that the second save did post the other three items, so the unchanged date below is not
  // the result of a save that did nothing.
  EXPECT_EQ(conta("from movimento_estoque where ORIGEM = 'IMPORT_NFE'"), 4);
  EXPECT_EQ(dados(kDistribuidora, "DATA_ENTRADA"), "2026-01-12");
  // The item under substitution keeps its line's substitution amounts for the books.
  EXPECT_EQ(det(kDistribuidora, 4, "concat(vDesc, ' ', vFrete, ' ', vSeg, ' ', vBCST, ' ', vICMSST)"),
            "0,00 0,00 0,00 16800,00 864,00");
}

}  // namespace
