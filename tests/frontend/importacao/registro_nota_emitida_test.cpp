// The recording of an issued note from its XML: header and item rows, the product look-up, the
// duplicate check, the issuer's last NFC-e number, and the note landing whole or not at all.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include <fstream>

#include "fiscal/component/fyxo_nfe.h"
#include "frontend/importacao/registro_nota_emitida.h"
#include "tests/frontend/fiscal_fixture.h"
#include "tests/frontend/importacao/nota_xml.h"

using frontend::PresencaNota;
using frontend::RegistroNotaEmitida;
using testnota::ItemXml;
using testnota::NotaXml;

class RegistroNotaEmitidaTest : public FiscalFixture {
 protected:
  void SetUp() override {
    FiscalFixture::SetUp();
    testsupport::TestDatabase::truncate({"nfe_dados", "nfe_produto_nota"});
    db->executarSql("delete from produto where produto_id >= 6");
    db->executarSql("insert into produto (produto_id, cProd, DESCRICAO, ativo) values (6, '0001', 'CANETA', 'S')");
    db->executarSql("update nfe_info set NUMERO = 50 where MODELO = 65");
  }

  const fiscal::nfe::NFe& ler(const NotaXml& n) { return frontend::carregarNota(componente, n.gravar(pasta.path())); }

  std::optional<int> gravar(const NotaXml& n, RegistroNotaEmitida::Opcoes opcoes = {}) {
    RegistroNotaEmitida r(*db);
    return r.gravar(ler(n), opcoes);
  }

  // The named columns of the first row of a query, as text ("NULL" for none).
  std::vector<std::string> linha(const std::string& sql) {
    QSqlQuery q = db->session().query(sql);
    std::vector<std::string> r;
    if (!q.next()) return r;
    for (int i = 0; i < q.record().count(); ++i)
      r.push_back(q.value(i).isNull() ? "NULL" : q.value(i).toString().toStdString());
    return r;
  }

  fiscal::FyxoNFe componente;
  testsupport::TempDir pasta;
};

TEST_F(RegistroNotaEmitidaTest, RecordsTheHeaderWithTheLayoutCodesAndTheNotesOwnValues) {
  NotaXml n;
  n.vBCST = "5.00";
  n.vST = "0.90";
  n.vSeg = "1.10";
  n.vFrete = "2.00";
  n.vOutro = "0.50";
  n.vNF = "7.50";
  n.infCpl = "Troco R$ 2,00; d'agua";
  const auto id = gravar(n);
  ASSERT_TRUE(id.has_value());
  EXPECT_EQ(linha("select NFE_DADOS_ID, CHAVENFE, UF, CADASTRO_ID, NFE_EMITENTE_ID, NATOP, MODELO, SERIE, NUMERO, "
                  "DATA_EMI, DATA_SAIDA, TIPONF, CODIBGE, TIPOIMPRESSAO, TIPOEMISSAO, TIPOAMB, FINNFE, MOD_FRETE, "
                  "IA_INFCPL, EMITIDA from nfe_dados"),
            (std::vector<std::string>{std::to_string(*id), n.chave(), "35", "1", "1", "VENDA DE MERCADORIA", "65",
                                      "1", "77", "2024-05-10", "NULL", "1", "3550308", "4", "1", "2", "1", "9",
                                      "Troco R$ 2,00; d'agua", "S"}));
  // The ICMS-ST total and the insurance each in their own column.
  EXPECT_EQ(linha("select ICMS_BCST, VALOR_ICMSST, VALOR_SEGURO, VALOR_FRETE, VALOR_OUTRO, VALOR_PRODUTOS, VALOR_NF "
                  "from nfe_dados"),
            (std::vector<std::string>{"5", "0.9", "1.1", "2", "0.5", "3", "7.5"}));
}

TEST_F(RegistroNotaEmitidaTest, KeepsTheLongestNatureAndComplementaryTextTheLayoutAllowsWhole) {
  NotaXml n;
  n.natOp = std::string(60, 'N');
  n.infCpl = std::string(4990, 'i') + "çãoé fim";
  ASSERT_TRUE(gravar(n).has_value());
  EXPECT_EQ(scalar("select NATOP from nfe_dados"), n.natOp);
  EXPECT_EQ(scalar("select IA_INFCPL from nfe_dados"), n.infCpl);
}

TEST_F(RegistroNotaEmitidaTest, StoresTheItemsIcmsCodesAsTheLayoutWritesThemNotAsOrdinals) {
  struct Caso {
    const char* grupo;
    std::vector<std::string> esperado;  // ICMS_CST, ICMS_ORIGEM, ICMS_CSOSN, ICMS_MODBC, BC, rate, value
  } casos[] = {
      {"<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>3.00</vBC><pICMS>18.00</pICMS><vICMS>0.54</vICMS>"
       "</ICMS00>",
       {"0", "0", "", "3", "3", "18", "0.54"}},
      {"<ICMS60><orig>5</orig><CST>60</CST></ICMS60>", {"60", "5", "", "NULL", "0", "0", "0"}},
      {"<ICMS20><orig>2</orig><CST>20</CST><modBC>1</modBC><pRedBC>10.00</pRedBC><vBC>2.70</vBC><pICMS>12.00</pICMS>"
       "<vICMS>0.32</vICMS></ICMS20>",
       {"20", "2", "", "1", "2.7", "12", "0.32"}},
      {"<ICMSSN500><orig>1</orig><CSOSN>500</CSOSN></ICMSSN500>", {"NULL", "1", "500", "NULL", "0", "0", "0"}},
      {"<ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>", {"NULL", "0", "102", "NULL", "0", "0", "0"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.grupo);
    testsupport::TestDatabase::truncate({"nfe_dados", "nfe_produto_nota"});
    NotaXml n;
    n.itens[0].icms = c.grupo;
    ASSERT_TRUE(gravar(n).has_value());
    std::vector<std::string> r = linha(
        "select ICMS_CST, ICMS_ORIGEM, ICMS_CSOSN, ICMS_MODBC, ICMS_VALOR_BC, ICMS_ALIQUOTA, ICMS_VALOR "
        "from nfe_produto_nota");
    ASSERT_EQ(r.size(), 7u);
    EXPECT_EQ(r, c.esperado);
  }
}

TEST_F(RegistroNotaEmitidaTest, FindsEachItemsProductByItsCodeAndZeroWhenNoneMatches) {
  NotaXml n;
  n.itens = {ItemXml{}, ItemXml{}, ItemXml{}};
  n.itens[1].cProd = "9999";
  n.itens[2].cProd = "00'1 or 1=1";  // a quote is only part of the code
  n.itens[2].CFOP = "5405";
  n.itens[2].xPed = "PED-0001";
  const auto id = gravar(n);
  ASSERT_TRUE(id.has_value());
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

TEST_F(RegistroNotaEmitidaTest, KeepsQuantitiesToFourDecimalsAndUnitValuesWhole) {
  NotaXml n;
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
  EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 0.345);
  EXPECT_DOUBLE_EQ(q.value(4).toDouble(), 10.2345678901);
}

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
    db->executarSql("update nfe_info set NUMERO = 50 where MODELO = 65");
    db->executarSql("insert into nfe_dados (NFE_DADOS_ID, NUMERO, CHAVENFE, EMITIDA) values (10, 77, ?, ?)",
                    {QString::fromStdString(n.chave()), c.status});
    RegistroNotaEmitida::Opcoes o;
    o.presenca = c.presenca;
    o.avancarNumeroNFCe = true;
    const auto id = gravar(n, o);
    EXPECT_EQ(!id.has_value(), c.presente);
    EXPECT_EQ(scalar("select count(*) from nfe_dados"), c.presente ? "1" : "2");
    EXPECT_EQ(scalar("select count(*) from nfe_produto_nota"), c.presente ? "0" : "1");
    EXPECT_EQ(scalar("select NUMERO from nfe_info where MODELO = 65"), c.presente ? "50" : "77");
  }
}

TEST_F(RegistroNotaEmitidaTest, RaisesTheIssuersLastNfceNumberToTheNotesNumberAndNeverLowersIt) {
  struct Caso {
    int antes, nota, depois;
  } casos[] = {{50, 77, 77}, {76, 77, 77}, {100, 77, 100}, {77, 77, 77}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.antes);
    testsupport::TestDatabase::truncate({"nfe_dados", "nfe_produto_nota"});
    db->executarSql("update nfe_info set NUMERO = ? where MODELO = 65", {c.antes});
    NotaXml n;
    n.nNF = c.nota;
    RegistroNotaEmitida::Opcoes o;
    o.avancarNumeroNFCe = true;
    ASSERT_TRUE(gravar(n, o).has_value());
    EXPECT_EQ(scalar("select NUMERO from nfe_info where MODELO = 65"), std::to_string(c.depois));
    // The NF-e numbering is another row.
    EXPECT_EQ(scalar("select NUMERO from nfe_info where MODELO = 55"), "0");
  }
  // Without the option the number stays.
  testsupport::TestDatabase::truncate({"nfe_dados", "nfe_produto_nota"});
  db->executarSql("update nfe_info set NUMERO = 5 where MODELO = 65");
  ASSERT_TRUE(gravar(NotaXml{}).has_value());
  EXPECT_EQ(scalar("select NUMERO from nfe_info where MODELO = 65"), "5");
}

TEST_F(RegistroNotaEmitidaTest, AnItemThatCannotBeWrittenLeavesNothingOfTheNote) {
  NotaXml n;
  n.itens = {ItemXml{}, ItemXml{}};
  n.itens[1].CFOP = "51O2";
  RegistroNotaEmitida::Opcoes o;
  o.avancarNumeroNFCe = true;
  RegistroNotaEmitida r(*db);
  const auto& nota = ler(n);
  EXPECT_THROW(
      {
        try {
          r.gravar(nota, o);
        } catch (const std::exception& e) {
          EXPECT_STREQ(e.what(), "O CFOP do item 2 da nota não é um número: '51O2'");
          throw;
        }
      },
      std::runtime_error);
  EXPECT_EQ(scalar("select count(*) from nfe_dados"), "0");
  EXPECT_EQ(scalar("select count(*) from nfe_produto_nota"), "0");
  EXPECT_EQ(scalar("select NUMERO from nfe_info where MODELO = 65"), "50");
}

TEST_F(RegistroNotaEmitidaTest, TheCallersOptionsSetTheIdsTheDirectionAndEachItemRow) {
  NotaXml n;
  n.itens = {ItemXml{}, ItemXml{}};
  RegistroNotaEmitida::Opcoes o;
  o.presenca = PresencaNota::Ignorar;
  o.nfeDadosId = 40;
  o.cadastroId = 12;
  o.emitenteId = 2;
  o.tipoNF = 0;
  int vistos = 0;
  o.item = [&](const fiscal::nfe::DetCollectionItem& det, frontend::LinhaItemNota& l) {
    ++vistos;
    l.produtoId = 100 + det.Prod.nItem;
    l.valorUnitCom *= 2;
  };
  EXPECT_EQ(gravar(n, o), 40);
  // The same note is recorded again when nothing is checked.
  o.nfeDadosId = 0;
  EXPECT_EQ(gravar(n, o), 41);
  EXPECT_EQ(linha("select NFE_DADOS_ID, CADASTRO_ID, NFE_EMITENTE_ID, TIPONF from nfe_dados order by 1"),
            (std::vector<std::string>{"40", "12", "2", "0"}));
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
  EXPECT_EQ(RegistroNotaEmitida::chaveDaNota(ler(semProtocolo)), comProtocolo.chave());
}

TEST_F(RegistroNotaEmitidaTest, AFileThatHoldsNoNoteIsRefusedWithAClearMessage) {
  const auto arquivo = pasta.path() / "pedido.xml";
  std::ofstream(arquivo) << "<pedido><item>1</item></pedido>";
  try {
    frontend::carregarNota(componente, arquivo.string());
    FAIL() << "no note in the file";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), "O arquivo não contém uma NF-e: " + arquivo.string());
  }
  fiscal::nfe::NFe semChave;
  EXPECT_THROW(RegistroNotaEmitida::chaveDaNota(semChave), std::runtime_error);
}
