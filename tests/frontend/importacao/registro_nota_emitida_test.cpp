// The recording of an issued note from its XML: header and item rows, the product look-up, the
// duplicate check, the issuer's last NFC-e number, and the note landing whole or not at all.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include <fstream>
#include <optional>

#include "fiscal/component/fyxo_nfe.h"
#include "frontend/importacao/registro_nota_emitida.h"
#include "tests/frontend/fiscal_fixture.h"
#include "tests/frontend/importacao/nota_xml.h"
#include "tests/frontend/nivel_no_banco.h"

using frontend::PresencaNota;
using frontend::RegistroNotaEmitida;
using testnota::ItemXml;
using testnota::NotaXml;

// Runs the recorder against a test database and checks the rows it leaves. A case describes a note
// in a NotaXml, which is written to a temporary folder, loaded through the shared component and
// handed to the recorder; the case then reads the tables back with SQL and compares them with
// literal values or with the parsed note itself. The rows planted by SetUp fix the numbers the
// cases expect: product 6 answers to code 0001 and the NFC-e numbering stands at 50. Cases that
// loop over a table of inputs empty the note tables on each pass, because many of their reads name
// no note id.
class RegistroNotaEmitidaTest : public FiscalFixture {
 protected:
  // The base set-up comes first because the statements after it already use db. The tables the
  // cases write to are then brought to a known state, so that a test does not depend on the one
  // before it.
  void SetUp() override {
    FiscalFixture::SetUp();
    testsupport::TestDatabase::truncate(
        {"nfe_dados", "nfe_produto_nota", "nfe_pagamento", "financeiro", "movimento_estoque"});
    // Products 1 to 5 stay. From 6 up they go, which frees id 6 for the CANETA row and drops the
    // ids 7 and 8 that the letter-case test adds.
    db->executarSql("delete from produto where produto_id >= 6");
    db->executarSql("insert into produto (produto_id, cProd, DESCRICAO, ativo) values (6, '0001', 'CANETA', 'S')");
    // The sample note carries number 77 unless a case changes it, so a start of 50 tells a raised
    // numbering (77) from an untouched one (50).
    db->executarSql("update nfe_info set NUMERO = 50 where MODELO = 65");
  }

  // Goes through a real file, as the recorder's callers do with a stored XML, and returns a
  // reference rather than a copy: each caller here finishes with the note before it loads another.
  const fiscal::nfe::NFe& ler(const NotaXml& n) { return frontend::carregarNota(componente, n.gravar(pasta.path())); }

  // Builds a new recorder for each call, so nothing kept inside one can carry over to the next
  // recording. The result is the id of the header row, or empty when the note was found already
  // there and nothing was written.
  std::optional<int> gravar(const NotaXml& n, RegistroNotaEmitida::Opcoes opcoes = {}) {
    RegistroNotaEmitida r(*db);
    return r.gravar(ler(n), opcoes);
  }

  // The named columns of the first row of a query, as text ("NULL" for none).
  std::vector<std::string> linha(const std::string& sql) {
    QSqlQuery q = db->session().query(sql);
    std::vector<std::string> r;
    // No row gives an empty vector, which differs from any expected list and so fails the
    // comparison instead of reading a missing record.
    if (!q.next()) return r;
    // NULL gets a text of its own because toString() would turn it into an empty string, and a
    // column never filled would look the same as one filled with empty text.
    for (int i = 0; i < q.record().count(); ++i)
      r.push_back(q.value(i).isNull() ? "NULL" : q.value(i).toString().toStdString());
    return r;
  }

  fiscal::FyxoNFe componente;
  testsupport::TempDir pasta;
};

TEST_F(RegistroNotaEmitidaTest, RecordsTheHeaderWithTheIssuingWindowsCodesAndTheNotesOwnValues) {
  NotaXml n;
  // The amounts all differ, so two columns exchanged by mistake would show. They also add up:
  // products 3.00 + ST 0.90 + insurance 1.10 + freight 2.00 + other 0.50 = 7.50, while the ST base
  // of 5.00 is no part of the total.
  n.vBCST = "5.00";
  n.vST = "0.90";
  n.vSeg = "1.10";
  n.vFrete = "2.00";
  n.vOutro = "0.50";
  n.vNF = "7.50";
  // The apostrophe, comma and semicolon must come back unchanged; an apostrophe pasted straight
  // into the statement would end the SQL text early.
  n.infCpl = "Troco R$ 2,00; d'agua";
  const auto id = gravar(n);
  ASSERT_TRUE(id.has_value());
  // Environment, emission type and purpose as the issuing windows keep them: homologation 1, normal
  // emission 0, a normal note 0.
  EXPECT_EQ(linha("select NFE_DADOS_ID, CHAVENFE, UF, CADASTRO_ID, NFE_EMITENTE_ID, NATOP, MODELO, SERIE, NUMERO, "
                  "DATA_EMI, DATA_SAIDA, TIPONF, CODIBGE, TIPOIMPRESSAO, TIPOEMISSAO, TIPOAMB, FINNFE, MOD_FRETE, "
                  "IA_INFCPL, EMITIDA from nfe_dados"),
            (std::vector<std::string>{std::to_string(*id), n.chave(), "35", "1", "1", "VENDA DE MERCADORIA", "65",
                                      "1", "77", "2024-05-10", "NULL", "1", "3550308", "4", "0", "1", "0", "9",
                                      "Troco R$ 2,00; d'agua", "S"}));
  // The ICMS-ST total and the insurance each in their own column.
  EXPECT_EQ(linha("select ICMS_BCST, VALOR_ICMSST, VALOR_SEGURO, VALOR_FRETE, VALOR_OUTRO, VALOR_PRODUTOS, VALOR_NF "
                  "from nfe_dados"),
            (std::vector<std::string>{"5", "0.9", "1.1", "2", "0.5", "3", "7.5"}));
}

TEST_F(RegistroNotaEmitidaTest, KeepsTheLongestNatureAndComplementaryTextTheLayoutAllowsWhole) {
  NotaXml n;
  n.natOp = std::string(60, 'N');
  // 4990 letters plus 8 more make 4998 characters, within the layout's 5000, but the three
  // accented letters take two bytes each in UTF-8, which makes 5001 bytes. A limit counted in
  // bytes would cut the end of the text.
  n.infCpl = std::string(4990, 'i') + "çãoé fim";
  ASSERT_TRUE(gravar(n).has_value());
  EXPECT_EQ(scalar("select NATOP from nfe_dados"), n.natOp);
  EXPECT_EQ(scalar("select IA_INFCPL from nfe_dados"), n.infCpl);
}

// The columns hold list positions, not the codes of the document: CST 60 is kept as 9, CST 20 as
// 2, CSOSN 500 as 9 and CSOSN 102 as 2. The origin goes into both ICMS_ORIGEM and ICMS_SN. A field
// the group does not carry is stored as 0, so ICMS_CST 0 stands for CST 00 as well as for an item
// that has a CSOSN instead.
TEST_F(RegistroNotaEmitidaTest, StoresTheItemsIcmsCodesAsTheIssuingWindowsListsKeepThem) {
  struct Caso {
    const char* grupo;
    // ICMS_CST, ICMS_ORIGEM, ICMS_SN, ICMS_CSOSN, ICMS_MODBC, BC, reduction, rate, value
    std::vector<std::string> esperado;
  } casos[] = {
      // The rate as the document carries it, every decimal.
      {"<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>3.00</vBC><pICMS>12.3456</pICMS><vICMS>0.37</vICMS>"
       "</ICMS00>",
       {"0", "0", "0", "0", "3", "3", "0", "12.3456", "0.37"}},
      {"<ICMS60><orig>5</orig><CST>60</CST></ICMS60>", {"9", "5", "5", "0", "0", "0", "0", "0", "0"}},
      {"<ICMS20><orig>2</orig><CST>20</CST><modBC>1</modBC><pRedBC>10.00</pRedBC><vBC>2.70</vBC><pICMS>12.00</pICMS>"
       "<vICMS>0.32</vICMS></ICMS20>",
       {"2", "2", "2", "0", "1", "2.7", "10", "12", "0.32"}},
      {"<ICMSSN500><orig>1</orig><CSOSN>500</CSOSN></ICMSSN500>", {"0", "1", "1", "9", "0", "0", "0", "0", "0"}},
      {"<ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>", {"0", "0", "0", "2", "0", "0", "0", "0", "0"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.grupo);
    // The select further down has no condition and linha takes the first row only, so the item of
    // the previous case must be gone before this one is recorded.
    testsupport::TestDatabase::truncate({"nfe_dados", "nfe_produto_nota"});
    NotaXml n;
    // The whole ICMS group is swapped as raw XML, so each case also passes through the parser and
    // not just through the mapping to list positions.
    n.itens[0].icms = c.grupo;
    ASSERT_TRUE(gravar(n).has_value());
    std::vector<std::string> r = linha(
        "select ICMS_CST, ICMS_ORIGEM, ICMS_SN, ICMS_CSOSN, ICMS_MODBC, ICMS_VALOR_BC, ICMS_PREDBC, ICMS_ALIQUOTA, "
        "ICMS_VALOR from nfe_produto_nota");
    ASSERT_EQ(r.size(), 9u);
    EXPECT_EQ(r, c.esperado);
  }
}

// An item whose code matches no product is still recorded, with product id 0; it neither stops the
// note nor drops out of it. Of the three items, 0001 gives 6, while 9999 and the code with the
// quote give 0.
TEST_F(RegistroNotaEmitidaTest, FindsEachItemsProductByItsCodeAndZeroWhenNoneMatches) {
  NotaXml n;
  n.itens = {ItemXml{}, ItemXml{}, ItemXml{}};
  n.itens[1].cProd = "9999";
  n.itens[2].cProd = "00'1 or 1=1";  // a quote is only part of the code
  n.itens[2].CFOP = "5405";
  n.itens[2].xPed = "PED-0001";
  const auto id = gravar(n);
  ASSERT_TRUE(id.has_value());
  // The single look-up finds what the recording found.
  RegistroNotaEmitida r(*db);
  EXPECT_EQ(r.getProduto("0001"), 6);
  EXPECT_EQ(r.getProduto("9999"), 0);
  // Sorted by the row's own id, which shows that the items were inserted in the order of the note.
  // An XPED of NULL or of empty text both read as an empty last field here.
  QSqlQuery q = db->session().query(
      "select NFE_DADOS_ID, NFE_PRODUTO_ID, NITEMPED, PROD_CFOP, XPED from nfe_produto_nota "
      "order by NFE_PRODUTO_NOTA_ID");
  std::vector<std::string> itens;
  while (q.next())
    itens.push_back(q.value(0).toString().toStdString() + "|" + q.value(1).toString().toStdString() + "|" +
                    q.value(2).toString().toStdString() + "|" + q.value(3).toString().toStdString() + "|" +
                    q.value(4).toString().toStdString());
  const std::string i = std::to_string(*id);
  EXPECT_EQ(itens, (std::vector<std::string>{i + "|6|1|5102|", i + "|0|2|5102|", i + "|0|3|5405|PED-0001"}));
}

// Products 7 and 8 differ only in letter case, and the database treats the two codes as equal.
// Both items therefore get 7, the lower id, even the one spelled exactly like product 8. The
// untouched middle item keeps code 0001 and gets 6, so the expected list is 7,6,7.
TEST_F(RegistroNotaEmitidaTest, ACodeStoredInAnotherLetterCaseFindsTheProductAsTheDatabaseComparesIt) {
  db->executarSql("insert into produto (produto_id, cProd, DESCRICAO, ativo) values (7, 'LAPIS-2', 'LAPIS', 'S'), "
                  "(8, 'lapis-2', 'LAPIS', 'S')");
  NotaXml n;
  n.itens = {ItemXml{}, ItemXml{}, ItemXml{}};
  n.itens[0].cProd = "Lapis-2";
  n.itens[2].cProd = "lapis-2";
  ASSERT_TRUE(gravar(n).has_value());
  EXPECT_EQ(scalar("select group_concat(NFE_PRODUTO_ID order by NFE_PRODUTO_NOTA_ID) from nfe_produto_nota"),
            "7,6,7");
}

TEST_F(RegistroNotaEmitidaTest, KeepsQuantitiesToFourDecimalsAndUnitValuesWhole) {
  NotaXml n;
  // The three values belong together: 0.3450 x 10.2345678901 is 3.5309..., which the line total
  // rounds to 3.53. Recomputing the unit value from 3.53 and 0.345 would not give back the ten
  // decimals.
  n.itens[0].qCom = "0.3450";
  n.itens[0].vUnCom = "10.2345678901";
  n.itens[0].vProd = "3.53";
  ASSERT_TRUE(gravar(n).has_value());
  QSqlQuery q = db->session().query(
      "select QUANT_COM, VALOR_UNIT_COM, VALOR_TOTAL_COM, QUANT_TRIBUT, VALOR_UND_TRIBUT from nfe_produto_nota");
  ASSERT_TRUE(q.next());
  EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 0.345);
  EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 10.2345678901);
  EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 3.53);
  // The case sets only the commercial quantity and unit value; the taxable pair is expected to
  // hold the same numbers in its own two columns.
  EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 0.345);
  EXPECT_DOUBLE_EQ(q.value(4).toDouble(), 10.2345678901);
}

// QualquerStatus counts a stored note whether its EMITIDA is S, E or N, Autorizada counts only S,
// and Ignorar looks for none. When the note counts as present, the call returns no id and leaves
// headers, items and numbering as they were.
TEST_F(RegistroNotaEmitidaTest, ANoteAlreadyThereIsFoundByTheStatusesTheCallerCountsAndNothingIsWritten) {
  struct Caso {
    const char* status;
    PresencaNota presenca;
    bool presente;
  } casos[] = {
      {"S", PresencaNota::QualquerStatus, true},   {"E", PresencaNota::QualquerStatus, true},
      {"N", PresencaNota::QualquerStatus, true},   {"S", PresencaNota::Autorizada, true},
      {"E", PresencaNota::Autorizada, false},      {"S", PresencaNota::Ignorar, false},
  };
  const NotaXml n;
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.status) + " " + std::to_string(static_cast<int>(c.presenca)));
    testsupport::TestDatabase::truncate({"nfe_dados", "nfe_produto_nota"});
    // Put back on each pass, because a case that does record the note moves the numbering to 77
    // and the next one would start from there.
    db->executarSql("update nfe_info set NUMERO = 50 where MODELO = 65");
    // Plants a header with the same key as the note and no item rows, so a later item count of 1
    // can only come from the recording under test.
    db->executarSql("insert into nfe_dados (NFE_DADOS_ID, NUMERO, CHAVENFE, EMITIDA) values (10, 77, ?, ?)",
                    {QString::fromStdString(n.chave()), c.status});
    RegistroNotaEmitida::Opcoes o;
    o.presenca = c.presenca;
    // Asking for the numbering to advance makes the early return visible: a duplicate must leave
    // it at 50 even with this option on.
    o.avancarNumeroNFCe = true;
    const auto id = gravar(n, o);
    EXPECT_EQ(!id.has_value(), c.presente);
    // Two headers when the status does not count: the planted row 10 and the newly recorded one
    // side by side.
    EXPECT_EQ(scalar("select count(*) from nfe_dados"), c.presente ? "1" : "2");
    EXPECT_EQ(scalar("select count(*) from nfe_produto_nota"), c.presente ? "0" : "1");
    EXPECT_EQ(scalar("select NUMERO from nfe_info where MODELO = 65"), c.presente ? "50" : "77");
  }
}

// As the shop's administrator and as a cashier, whom the database lets raise the numbering only to
// a number a note holds: the note's row goes in before the number is raised, in one transaction.
TEST_F(RegistroNotaEmitidaTest, RaisesTheIssuersLastNfceNumberToTheNotesNumberAndNeverLowersIt) {
  struct Caso {
    int nivel, antes, nota, depois;
  } casos[] = {{0, 50, 77, 77}, {0, 76, 77, 77}, {0, 100, 77, 100}, {0, 77, 77, 77},
               {3, 50, 77, 77}, {3, 100, 77, 100}, {3, 77, 77, 77}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.nivel) + ": " + std::to_string(c.antes));
    // Lives for one pass of the loop, so a level set for one case ends before the next begins.
    // Level 0 leaves it empty and the case runs under the fixture's own session.
    std::optional<testsupport::NivelNoBanco> nivel;
    if (c.nivel) nivel.emplace(*db, c.nivel);
    testsupport::TestDatabase::truncate({"nfe_dados", "nfe_produto_nota"});
    db->executarSql("update nfe_info set NUMERO = ? where MODELO = 65", {c.antes});
    NotaXml n;
    n.nNF = c.nota;
    RegistroNotaEmitida::Opcoes o;
    o.avancarNumeroNFCe = true;
    ASSERT_TRUE(gravar(n, o).has_value());
    // The outcome is the larger of the two numbers: 50 with note 77 gives 77, 100 with note 77
    // stays at 100, and 77 with note 77 does not move.
    EXPECT_EQ(scalar("select NUMERO from nfe_info where MODELO = 65"), std::to_string(c.depois));
    // The NF-e numbering is another row.
    EXPECT_EQ(scalar("select NUMERO from nfe_info where MODELO = 55"), "0");
  }
  // Without the option the number stays.
  testsupport::TestDatabase::truncate({"nfe_dados", "nfe_produto_nota"});
  // 5 lies below the note's 77, so the numbering would move if the recorder raised it without
  // being asked.
  db->executarSql("update nfe_info set NUMERO = 5 where MODELO = 65");
  ASSERT_TRUE(gravar(NotaXml{}).has_value());
  EXPECT_EQ(scalar("select NUMERO from nfe_info where MODELO = 65"), "5");
}

// The first item is good and only the second is refused, so a recorder that kept what it had
// written up to the failure would leave a header and one item. The bad CFOP has the letter O where
// a zero belongs.
TEST_F(RegistroNotaEmitidaTest, AnItemThatCannotBeWrittenLeavesNothingOfTheNote) {
  NotaXml n;
  n.itens = {ItemXml{}, ItemXml{}};
  n.itens[1].CFOP = "51O2";
  RegistroNotaEmitida::Opcoes o;
  o.avancarNumeroNFCe = true;
  RegistroNotaEmitida r(*db);
  // Loaded outside EXPECT_THROW, so that a failure to read the file cannot pass for the refusal
  // being tested.
  const auto& nota = ler(n);
  EXPECT_THROW(
      {
        try {
          r.gravar(nota, o);
        } catch (const std::exception& e) {
          EXPECT_STREQ(e.what(), "O CFOP do item 2 da nota não é um número: '51O2'");
          // Thrown again so that EXPECT_THROW can check the type; the inner catch is there only to
          // compare the message.
          throw;
        }
      },
      std::runtime_error);
  EXPECT_EQ(scalar("select count(*) from nfe_dados"), "0");
  EXPECT_EQ(scalar("select count(*) from nfe_produto_nota"), "0");
  // The advance was asked for, yet 50 stays: the numbering belongs to the same all-or-nothing unit
  // as the rows.
  EXPECT_EQ(scalar("select NUMERO from nfe_info where MODELO = 65"), "50");
}

TEST_F(RegistroNotaEmitidaTest, TheCallersOptionsSetTheIdsTheDirectionAndEachItemRow) {
  NotaXml n;
  n.itens = {ItemXml{}, ItemXml{}};
  RegistroNotaEmitida::Opcoes o;
  // The same note is recorded twice in this test, and any check for its key would stop the second
  // time.
  o.presenca = PresencaNota::Ignorar;
  o.nfeDadosId = 40;
  o.cadastroId = 12;
  o.emitenteId = 2;
  o.tipoNF = 0;
  int vistos = 0;
  // The hook receives the parsed item and the row about to be written, and what it changes in the
  // row is what gets stored: items 1 and 2 take products 101 and 102 in place of the looked-up 6,
  // and a unit value of 1.5 becomes 3.
  o.item = [&](const fiscal::nfe::DetCollectionItem& det, ItemNota& l) {
    ++vistos;
    l.produto_id = 100 + det.Prod.nItem;
    l.valor_unit_com *= 2;
  };
  EXPECT_EQ(gravar(n, o), 40);
  // The same note is recorded again when nothing is checked.
  o.nfeDadosId = 0;
  // An id of 0 leaves the choice to the recording, which here continues from 40 to 41.
  EXPECT_EQ(gravar(n, o), 41);
  EXPECT_EQ(linha("select NFE_DADOS_ID, CADASTRO_ID, NFE_EMITENTE_ID, TIPONF from nfe_dados order by 1"),
            (std::vector<std::string>{"40", "12", "2", "0"}));
  // Two items in each of two recordings: the hook runs once per item, not once per note.
  EXPECT_EQ(vistos, 4);
  EXPECT_EQ(scalar("select group_concat(NFE_PRODUTO_ID order by NFE_PRODUTO_NOTA_ID) from nfe_produto_nota "
                   "where NFE_DADOS_ID = 40"),
            "101,102");
  EXPECT_EQ(scalar("select max(VALOR_UNIT_COM) from nfe_produto_nota"), "3");
}

TEST_F(RegistroNotaEmitidaTest, ReadsTheNoteWithOrWithoutItsProtocolUnderOneKey) {
  NotaXml comProtocolo, semProtocolo;
  semProtocolo.protocolo = false;
  EXPECT_EQ(RegistroNotaEmitida::chaveDaNota(ler(comProtocolo)), comProtocolo.chave());
  // Compared with the key of the note that has a protocol on purpose: both forms of a note must
  // share one key, or the duplicate check would take them for two notes.
  EXPECT_EQ(RegistroNotaEmitida::chaveDaNota(ler(semProtocolo)), comProtocolo.chave());
}

TEST_F(RegistroNotaEmitidaTest, AFileThatHoldsNoNoteIsRefusedAndANoteWithoutKeyIsNotRecorded) {
  const auto arquivo = pasta.path() / "pedido.xml";
  std::ofstream(arquivo) << "<pedido><item>1</item></pedido>";
  EXPECT_THROW(frontend::carregarNota(componente, arquivo.string()), std::exception);
  // A refused file must leave nothing in the component, where a later read could mistake it for a
  // loaded note.
  EXPECT_EQ(componente.NotasFiscais().Count(), 0);
  // A note that was never loaded has no key. chaveDaNota throws instead of returning empty text,
  // which would make all notes without a key look like the same one.
  fiscal::nfe::NFe semChave;
  EXPECT_THROW(RegistroNotaEmitida::chaveDaNota(semChave), std::runtime_error);
}

// Here the expected values come from the parsed note, not from literals, so a further sample file
// needs only its name in the list.
TEST_F(RegistroNotaEmitidaTest, EveryStoredValueOfTheSampleNotesEqualsTheNotesOwn) {
  for (const char* arquivo : {"nfe_w_nfce.xml", "nfe_w_nota.xml", "nfe_w_maxima.xml", "nfe_assinada.xml",
                              "importacao/distribuidora_nfeproc.xml", "importacao/simples_nfeproc.xml",
                              "importacao/produtor_cpf_prefixos.xml"}) {
    SCOPED_TRACE(arquivo);
    testsupport::TestDatabase::truncate({"nfe_dados", "nfe_produto_nota"});
    const auto& nota =
        frontend::carregarNota(componente, std::string(VONDREL_SOURCE_ROOT) + "/tests/fixtures/nfe/" + arquivo);
    RegistroNotaEmitida::Opcoes o;
    o.presenca = PresencaNota::Ignorar;
    const auto id = RegistroNotaEmitida(*db).gravar(nota, o);
    ASSERT_TRUE(id.has_value());
    QSqlQuery h = db->session().query(
        "select CHAVENFE, NATOP, NUMERO, SERIE, MODELO, IA_INFCPL, VALOR_PRODUTOS, VALOR_NF, VALOR_ICMS, ICMS_BCST, "
        "VALOR_ICMSST, VALOR_SEGURO, VALOR_FRETE, VALOR_OUTRO, VALOR_IPI, VALOR_PIS, VALOR_COFINS from nfe_dados");
    ASSERT_TRUE(h.next());
    const auto& t = nota.Total.ICMSTot;
    EXPECT_EQ(h.value(0).toString().toStdString(), RegistroNotaEmitida::chaveDaNota(nota));
    EXPECT_EQ(h.value(1).toString().toStdString(), nota.Ide.natOp);
    EXPECT_EQ(h.value(2).toInt(), nota.Ide.nNF);
    EXPECT_EQ(h.value(3).toInt(), nota.Ide.serie);
    EXPECT_EQ(h.value(4).toInt(), nota.Ide.modelo);
    EXPECT_EQ(h.value(5).toString().toStdString(), nota.InfAdic.infCpl);
    // The first six columns of the select identify the note and are checked above; the amounts
    // start at 6. The list below must keep the order of the select, from VALOR_PRODUTOS at 6 to
    // VALOR_COFINS at 16, because the two are paired by position alone.
    int coluna = 6;
    for (const platform::Currency& v : {t.vProd, t.vNF, t.vICMS, t.vBCST, t.vST, t.vSeg, t.vFrete, t.vOutro, t.vIPI,
                                        t.vPIS, t.vCOFINS})
      EXPECT_DOUBLE_EQ(h.value(coluna++).toDouble(), v.toDouble()) << h.record().fieldName(coluna - 1).toStdString();

    QSqlQuery i = db->session().query(
        "select NITEMPED, PROD_CFOP, QUANT_COM, VALOR_UNIT_COM, VALOR_TOTAL_COM, QUANT_TRIBUT, VALOR_UND_TRIBUT, "
        "ifnull(XPED, ''), ICMS_VALOR_BC, ICMS_VALOR from nfe_produto_nota order by NFE_PRODUTO_NOTA_ID");
    int n = 0;
    for (const auto& det : nota.Det) {
      // Stops at a missing row, since the value() calls below need a current record.
      ASSERT_TRUE(i.next());
      ++n;
      const auto& p = det.Prod;
      EXPECT_EQ(i.value(0).toInt(), p.nItem);
      EXPECT_EQ(i.value(1).toString().toStdString(), p.CFOP);
      EXPECT_DOUBLE_EQ(i.value(2).toDouble(), p.qCom.toDouble());
      EXPECT_DOUBLE_EQ(i.value(3).toDouble(), p.vUnCom);
      EXPECT_DOUBLE_EQ(i.value(4).toDouble(), p.vProd.toDouble());
      EXPECT_DOUBLE_EQ(i.value(5).toDouble(), p.qTrib.toDouble());
      EXPECT_DOUBLE_EQ(i.value(6).toDouble(), p.vUnTrib);
      EXPECT_EQ(i.value(7).toString().toStdString(), p.xPed);
      EXPECT_DOUBLE_EQ(i.value(8).toDouble(), det.Imposto.ICMS.vBC.toDouble());
      EXPECT_DOUBLE_EQ(i.value(9).toDouble(), det.Imposto.ICMS.vICMS.toDouble());
    }
    // Together with the assertion in the loop this makes the counts equal: no item without a row
    // and no row without an item.
    EXPECT_FALSE(i.next());
    // Without it, a sample that parsed to no items would pass with nothing compared.
    EXPECT_GT(n, 0);
  }
}

// A sale recorded whole takes each payment's type from its tPag and its value from vPag, a receivable
// per payment on the day of dhEmi, and a movement per item of a product of the shop; a note of
// another model, or a recording that asks for no sale (the redirect's), gets its rows alone.
TEST_F(RegistroNotaEmitidaTest, ASaleRecordedWholeTakesEachPaymentAndMovesTheStockOfTheShopsProductsOnly) {
  // The texts join rows in the order of the selects below. A receivable such as 3|3|NFC-e
  // 77|2024-05-10|2024-05-10|5 reads type, value, description, entry date, payment date and user.
  // An empty text means that no row is expected, and NULL that IND_PAG was never filled.
  struct Caso {
    const char* nome;
    int modelo;
    bool lancarVenda;
    std::string pagamentos, recebiveis, estoque, indPag;
  } casos[] = {
      {"an NFC-e sold on the till", 65, true, "3:3, 17:2",
       "3|3|NFC-e 77|2024-05-10|2024-05-10|5; 17|2|NFC-e 77|2024-05-10|2024-05-10|5", "6|2024-05-10|-2|NFE_PRODUT|1.5",
       "3"},
      {"an NF-e of model 55", 55, true, "", "", "", "NULL"},
      {"an NFC-e recorded without its sale", 65, false, "", "", "", "NULL"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    testsupport::TestDatabase::truncate(
        {"nfe_dados", "nfe_produto_nota", "nfe_pagamento", "financeiro", "movimento_estoque"});
    NotaXml n;
    n.modelo = c.modelo;
    n.tpImp = c.modelo == 65 ? 4 : 1;
    // A second item whose code matches no product, worth 1 x 2.00. With the default item's 2 x
    // 1.50 the note totals 5.00, the same as the two payments of 3.00 and 2.00.
    ItemXml semProduto;
    semProduto.cProd = "9999";
    semProduto.qCom = "1.0000";
    semProduto.vUnCom = "2.0000000000";
    semProduto.vProd = "2.00";
    n.itens.push_back(semProduto);
    n.vProd = n.vNF = "5.00";
    n.detPag = "<detPag><tPag>03</tPag><vPag>3.00</vPag></detPag>"
               "<detPag><tPag>17</tPag><vPag>2.00</vPag></detPag>";
    RegistroNotaEmitida::Opcoes o;
    o.lancarVenda = c.lancarVenda;
    o.usuarioId = 5;
    const auto id = gravar(n, o);
    ASSERT_TRUE(id);
    const std::string nid = std::to_string(*id);
    EXPECT_EQ(scalar("select count(*) from nfe_produto_nota where NFE_DADOS_ID = " + nid), "2");
    // coalesce makes an unfilled IND_PAG readable as the word NULL, which the table of cases can
    // tell from empty text.
    EXPECT_EQ(scalar("select coalesce(IND_PAG, 'NULL') from nfe_dados where NFE_DADOS_ID = " + nid), c.indPag);
    EXPECT_EQ(scalar("select group_concat(concat(NFE_TIPOPAG_ID, ':', VALOR) order by NFE_PAGAMENTO_ID separator "
                     "', ') from nfe_pagamento where NFE_DADOS_ID = " + nid),
              c.pagamentos);
    EXPECT_EQ(scalar("select group_concat(concat_ws('|', TIPOPAG_ID, VALOR, DESCRICAO, DATA_LANCAMENTO, "
                     "DATA_PAGAMENTO, USUARIO_ID) order by FINANCEIRO_ID separator '; ') from financeiro where ORIGEM "
                     "= 'NFSE' and ORIGEM_ID = " + nid),
              c.recebiveis);
    // The item of a code no product holds moves nothing.
    EXPECT_EQ(scalar("select group_concat(concat_ws('|', m.PRODUTO_ID, m.DATA, m.QUANTIDADE, m.ORIGEM, m.VALORVENDA)) "
                     "from movimento_estoque m join nfe_produto_nota i on (m.ORIGEM_ID = i.NFE_PRODUTO_NOTA_ID) "
                     "where i.NFE_DADOS_ID = " + nid),
              c.estoque);
    // The join above would hide a movement tied to no item row, so the whole table is counted as
    // well.
    EXPECT_EQ(scalar("select count(*) from movimento_estoque"), c.estoque.empty() ? "0" : "1");
  }
}
