// The migration that brings every item and note row to one encoding of the situation codes (the
// product editor's ordinals) and every item row to the line's discount beside its gross value,
// over a database of the last schema before it holding the rows each earlier writer left; then the
// month's Sintegra of that database, built from its rows, as a normal-regime shop and as a Simples
// Nacional one.
//
// The migration runs through the server's own client, as scripts/dbserver.sh runs every migration.

#include <gtest/gtest.h>

#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/relatorios/frm_sintegra.h"
#include "platform/db/client_option_file.h"
#include "tests/frontend/nfe/nfe_fixture.h"
#include "tests/support/test_database.h"

namespace {

namespace fs = std::filesystem;

const fs::path kMigracao = fs::path(VONDREL_SOURCE_ROOT) / "db/migrations/009_codigos_situacao_ordinais.sql";

QVariant nulo() { return QVariant(QMetaType(QMetaType::Int)); }
QVariant textoNulo() { return QVariant(QMetaType(QMetaType::QString)); }
QVariant t(const char* s) { return QString::fromUtf8(s); }

// A column as text; "NULL" for none.
std::string comoTexto(const QVariant& v) { return v.isNull() ? "NULL" : v.toString().toStdString(); }

// A note row as a writer left it: id, model, number, day of January 2026 (or of February when
// `fevereiro`), recipient, the three header codes, products' total, discount total and note total.
struct Nota {
  int id, modelo, numero, dia;
  bool fevereiro;
  int cadastro;
  int tipoEmissao, tipoAmb, finNFe;
  double produtos;
  QVariant desconto;
  double total;
};

// An item row as a writer left it, and the row the migration leaves.
struct Item {
  const char* escritor;
  int id, nota, produto;
  double q, preco, totalLinha;
  QVariant desconto, cst;
  int origem;
  QVariant csosn, icmsSn, pisCst;
  // After the migration.
  QVariant cstDepois, csosnDepois, icmsSnDepois;
  double totalDepois;
  QVariant descontoDepois;
};

class MigracaoCodigosTest : public NfeFixture {
 protected:
  static constexpr int kIdCst25 = 15;

  void SetUp() override {
    NfeFixture::SetUp();
    testsupport::TestDatabase::truncate({"nfe_pagamento", "financeiro", "schema_versao_log"});
    // A database of version 8: the migration adds no column, index or routine, so today's shape
    // is version 8's once its row is gone.
    db->executarSql("delete from schema_versao where VERSAO >= 9");
    db->executarSql("update emitente set CRT = 3, TELEFONE = '(11) 3000-0000' where NFE_EMITENTE_ID = 1");
    for (const Nota& n : notas()) gravarNota(n);
    for (const Item& i : itens()) gravarItem(i);
    // No document of the month is filed: the file is written from the rows.
    fs::create_directories(raiz.path() / "Docs");
    clock.set(platform::DateTime(2026, 2, 10, 18, 0, 0));
    ui.shown.clear();
  }

  static std::vector<Nota> notas() {
    const QVariant vazio = QVariant(QMetaType(QMetaType::Double));
    return {
        // "Resgatar xml" of a normal-regime shop's sale: the layout's codes (emission 1, homologation
        // 2, purpose 1).
        {1, 65, 101, 5, false, 1, 1, 2, 1, 15, vazio, 15},
        // "Duplicidade" of a Simples Nacional shop's sale, in production (1).
        {2, 65, 102, 5, false, 1, 1, 1, 1, 22.5, vazio, 22.5},
        // An NF-e re-recorded from its authorised document: header ordinals.
        {3, 55, 7, 6, false, kClienteSP, 0, 1, 0, 10, 0.0, 10},
        // bench_records fill's NFC-e.
        {4, 65, 103, 6, false, 1, 0, 1, 0, 5, 0.0, 5},
        // The point of sale of earlier versions: a discount per unit beside the line's net value.
        {5, 65, 104, 7, false, 1, 0, 1, 0, 20, 2.0, 18},
        // A short-lived point of sale: a discount per unit beside the line's gross value.
        {6, 65, 105, 7, false, 1, 0, 1, 0, 30, 3.0, 27},
        // Today's F9: the line's discount beside its gross value, ordinals.
        {7, 65, 106, 8, false, 1, 0, 1, 0, 7.5, 1.5, 6},
        // February (outside the month written): a rescued note with a code no list nor the layout
        // has, and a till row whose total is neither its gross nor its net value.
        {8, 65, 107, 2, true, 1, 1, 2, 1, 20, vazio, 20},
        {9, 65, 108, 3, true, 1, 0, 1, 0, 19, 0.0, 19},
    };
  }

  static std::vector<Item> itens() {
    const QVariant n = nulo(), s = textoNulo(), d0 = 0.0;
    return {
        {"rescue, CST 20", 1, 1, kCaneta, 2, 2.5, 5, n, 20, 0, t(""), s, s, 2, t(""), t("0"), 5, n},
        {"rescue, CST 60", 2, 1, kCaderno, 1, 10, 10, n, 60, 2, t(""), s, s, 9, t(""), t("2"), 10, n},
        {"rescue, CSOSN 102", 3, 2, kCaneta, 1, 2.5, 2.5, n, n, 0, t("102"), s, s, n, t("2"), t("0"), 2.5, n},
        {"rescue, CSOSN 500", 4, 2, kCaderno, 2, 10, 20, n, n, 1, t("500"), s, s, n, t("9"), t("1"), 20, n},
        {"re-record, CSOSN 102", 5, 3, kCaneta, 4, 2.5, 10, d0, 0, 0, t("102"), t("0"), t("01"), 0, t("2"), t("0"), 10,
         d0},
        {"fill, CSOSN 102", 6, 4, kCaneta, 2, 2.5, 5, d0, 0, 0, t("102"), t("0"), t("99"), 0, t("2"), t("0"), 5, d0},
        {"till, per unit, net", 7, 5, kCaneta, 4, 2.5, 8, 0.5, 0, 0, t("2"), t("0"), t("01"), 0, t("2"), t("0"), 10,
         2.0},
        {"till, no discount", 8, 5, kCaderno, 1, 10, 10, d0, 0, 0, t("2"), t("0"), t("01"), 0, t("2"), t("0"), 10, d0},
        {"till, per unit, gross", 9, 6, kCaderno, 3, 10, 30, 1.0, 0, 0, t("2"), t("0"), t("01"), 0, t("2"), t("0"), 30,
         3.0},
        {"F9", 10, 7, kCaneta, 3, 2.5, 7.5, 1.5, 0, 0, t("2"), t("0"), t("01"), 0, t("2"), t("0"), 7.5, 1.5},
        // Ordinal 10 of today's F9 is CST 70: a row with ICMS_SN and PIS_CST is never read as a code
        // below the list's last ordinal.
        {"F9, CST 70", 11, 9, kCaderno, 1, 10, 10, d0, 10, 0, t(""), t("0"), t("01"), 10, t(""), t("0"), 10, d0},
        {"rescue, CST 10", 14, 8, kCaneta, 4, 2.5, 10, n, 10, 0, t(""), s, s, 1, t(""), t("0"), 10, n},
        {"rescue, CST 25", kIdCst25, 8, kCaderno, 1, 10, 10, n, 25, 0, t(""), s, s, 25, t(""), s, 10, n},
        {"till, total neither", 16, 9, kCaneta, 3, 2.5, 9, -0.5, 0, 0, t("2"), t("0"), t("01"), 0, t("2"), t("0"), 9,
         -0.5},
    };
  }

  void gravarNota(const Nota& n) {
    const std::string data = std::string(n.fevereiro ? "2026-02-" : "2026-01-") + (n.dia < 10 ? "0" : "") +
                             std::to_string(n.dia);
    const std::string chave = "352601" + std::string(30, '1') + (n.numero < 100 ? "0" : "") + std::to_string(n.numero) +
                              "00000";
    db->executarSql(
        "insert into nfe_dados (NFE_DADOS_ID, NFE_EMITENTE_ID, CADASTRO_ID, NUMERO, NATOP, MODELO, SERIE, DATA_EMI, "
        "DATA_SAIDA, TIPONF, TIPOEMISSAO, TIPOAMB, TIPOIMPRESSAO, UF, CODIBGE, FINNFE, VALOR_PRODUTOS, VALOR_DESCONTO, "
        "VALOR_NF, MOD_FRETE, EMITIDA, CHAVENFE, PROTOCOLO, CANCELADA) values (?, 1, ?, ?, 'VENDA', ?, 1, ?, ?, 1, ?, "
        "?, ?, 35, 3550308, ?, ?, ?, ?, 9, 'S', ?, '135260000000001', 'N')",
        {n.id, n.cadastro, n.numero, n.modelo, QString::fromStdString(data), QString::fromStdString(data),
         n.tipoEmissao, n.tipoAmb, n.modelo == 65 ? 4 : 1, n.finNFe, n.produtos, n.desconto, n.total,
         QString::fromStdString(chave)});
  }

  void gravarItem(const Item& i) {
    const bool comPis = !i.pisCst.isNull();
    db->executarSql(
        "insert into nfe_produto_nota (NFE_PRODUTO_NOTA_ID, NFE_DADOS_ID, NFE_PRODUTO_ID, QUANT_COM, VALOR_UNIT_COM, "
        "VALOR_TOTAL_COM, QUANT_TRIBUT, VALOR_UND_TRIBUT, VALOR_DESCONTO, ICMS_CST, ICMS_ORIGEM, ICMS_MODBC, "
        "ICMS_ALIQUOTA, ICMS_CSOSN, ICMS_SN, PIS_CST, PIS_ALIQUOTA, COFINS_CST, COFINS_ALIQUOTA, PROD_CFOP) values "
        "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 3, 18, ?, ?, ?, ?, ?, ?, 5102)",
        {i.id, i.nota, i.produto, i.q, i.preco, i.totalLinha, i.q, i.preco, i.desconto, i.cst, i.origem, i.csosn,
         i.icmsSn, i.pisCst, comPis ? QVariant(1.65) : QVariant(QMetaType(QMetaType::Double)),
         comPis ? i.pisCst : textoNulo(), comPis ? QVariant(7.6) : QVariant(QMetaType(QMetaType::Double))});
  }

  // Runs the migration file through the server's client, and records it, as the server script does.
  void migrar() {
    const std::string banco = testsupport::TestDatabase::programDatabase();
    platform::db::ClientOptionFile opcoes(testsupport::TestDatabase::settingsFor(banco));
    QProcess p;
    p.setStandardInputFile(QString::fromStdString(kMigracao.string()));
    p.start("mariadb", {QString::fromStdString(opcoes.argument()), QString::fromStdString("--database=" + banco)});
    ASSERT_TRUE(p.waitForFinished(-1));
    ASSERT_EQ(p.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    db->executarSql("insert ignore into schema_versao (VERSAO, ARQUIVO) values (9, ?)",
                    {QString::fromStdString(kMigracao.filename().string())});
  }

  // Every row of the tables the migration may change, as text.
  std::vector<std::string> retrato() {
    std::vector<std::string> r;
    for (const char* sql : {"select * from nfe_dados order by NFE_DADOS_ID",
                            "select * from nfe_produto_nota order by NFE_PRODUTO_NOTA_ID",
                            "select VERSAO, TEXTO from schema_versao_log order by SCHEMA_VERSAO_LOG_ID"}) {
      QSqlQuery q = db->session().query(sql);
      while (q.next()) {
        std::string l;
        for (int c = 0; c < q.record().count(); ++c) l += comoTexto(q.value(c)) + "|";
        r.push_back(l);
      }
    }
    return r;
  }

  std::vector<std::string> log() {
    std::vector<std::string> r;
    QSqlQuery q = db->session().query("select VERSAO, TEXTO from schema_versao_log order by SCHEMA_VERSAO_LOG_ID");
    while (q.next()) r.push_back(q.value(0).toString().toStdString() + " " + q.value(1).toString().toStdString());
    return r;
  }

  // The month's Sintegra file of January 2026 as the window writes it; the texts it showed stay in
  // ui.shown.
  std::vector<std::string> sintegraDeJaneiro() {
    ui.shown.clear();
    FrmSintegra janela(*dmNFE, ui, clock);
    janela.FormCreate();
    janela.Edit1 = "MARIA DA SILVA";
    janela.MaskEdit1 = "01/01/2026";
    janela.MaskEdit2 = "31/01/2026";
    const fs::path arquivo = raiz.path() / "sintegra.txt";
    fs::remove(arquivo);
    ui.answers.push_back(arquivo.string());
    janela.gerarArquivo();
    std::vector<std::string> linhas;
    if (!fs::exists(arquivo)) return linhas;
    std::istringstream in(testsupport::readFile(arquivo));
    for (std::string l; std::getline(in, l);) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      linhas.push_back(l);
    }
    return linhas;
  }

  std::string textosMostrados() {
    std::string r;
    for (const auto& s : ui.shown) r += s.text + "\n";
    return r;
  }
};

TEST_F(MigracaoCodigosTest, TheRowsEachWriterLeftTakeOneEncodingAndWhatCannotBeReadIsLeftAndNamed) {
  migrar();

  for (const Item& i : itens()) {
    SCOPED_TRACE(i.escritor);
    QSqlQuery q = db->session().execBound(
        "select ICMS_CST, ICMS_CSOSN, ICMS_SN, VALOR_TOTAL_COM, VALOR_DESCONTO, ICMS_ORIGEM, QUANT_COM, "
        "VALOR_UNIT_COM, PIS_CST from nfe_produto_nota where NFE_PRODUTO_NOTA_ID = ?",
        {i.id});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(comoTexto(q.value(0)), comoTexto(i.cstDepois));
    EXPECT_EQ(comoTexto(q.value(1)), comoTexto(i.csosnDepois));
    EXPECT_EQ(comoTexto(q.value(2)), comoTexto(i.icmsSnDepois));
    EXPECT_DOUBLE_EQ(q.value(3).toDouble(), i.totalDepois);
    EXPECT_EQ(comoTexto(q.value(4)), comoTexto(i.descontoDepois.isNull() ? i.descontoDepois
                                                                          : QVariant(i.descontoDepois.toDouble())));
    // What the migration has no rule for stays.
    EXPECT_EQ(q.value(5).toInt(), i.origem);
    EXPECT_DOUBLE_EQ(q.value(6).toDouble(), i.q);
    EXPECT_DOUBLE_EQ(q.value(7).toDouble(), i.preco);
    EXPECT_EQ(comoTexto(q.value(8)), comoTexto(i.pisCst));
  }

  // The rescued notes' header codes are the ordinals F9 stores: the layout's code less one. The
  // other writers' headers held ordinals already.
  struct Cabecalho {
    int id;
    std::string codigos;  // TIPOEMISSAO TIPOAMB FINNFE
  } cabecalhos[] = {{1, "0 1 0"}, {2, "0 0 0"}, {3, "0 1 0"}, {4, "0 1 0"}, {5, "0 1 0"},
                    {6, "0 1 0"}, {7, "0 1 0"}, {8, "0 1 0"}, {9, "0 1 0"}};
  for (const Cabecalho& c : cabecalhos)
    EXPECT_EQ(scalar("select concat_ws(' ', TIPOEMISSAO, TIPOAMB, FINNFE) from nfe_dados where NFE_DADOS_ID = " +
                     std::to_string(c.id)),
              c.codigos)
        << "nota " << c.id;

  // Each row left is named once for the administrator, under the migration's version.
  EXPECT_EQ(log(), (std::vector<std::string>{
                       "9 Item 15 da nota 8 (modelo 65, nº 107): ICMS_CST 25 não é ordinal da lista de CST nem código "
                       "do leiaute. A linha ficou como estava.",
                       "9 Item 16 da nota 9 (modelo 65, nº 108): VALOR_TOTAL_COM 9 não é o valor bruto nem o líquido "
                       "da linha (quantidade 3, preço 2.5, desconto -0.5). A linha ficou como estava."}));
}

TEST_F(MigracaoCodigosTest, ASecondRunChangesNothing) {
  migrar();
  const auto depoisDaPrimeira = retrato();
  migrar();
  EXPECT_EQ(retrato(), depoisDaPrimeira);
}

// A rescued note whose header codes are out of the layout's range is left whole, its items too.
TEST_F(MigracaoCodigosTest, ARescuedNoteWhoseHeaderCannotBeReadIsLeftWholeAndNamed) {
  db->executarSql("update nfe_dados set TIPOAMB = 3 where NFE_DADOS_ID = 1");
  migrar();
  EXPECT_EQ(scalar("select concat_ws(' ', TIPOEMISSAO, TIPOAMB, FINNFE) from nfe_dados where NFE_DADOS_ID = 1"),
            "1 3 1");
  EXPECT_EQ(scalar("select group_concat(concat_ws(' ', ICMS_CST, coalesce(ICMS_SN, '-')) order by "
                   "NFE_PRODUTO_NOTA_ID) from nfe_produto_nota where NFE_DADOS_ID = 1"),
            "20 -,60 -");
  const auto l = log();
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[2],
            "9 Nota 1 (modelo 65, nº 101), registrada de um XML: TIPOAMB 3, TIPOEMISSAO 1, FINNFE 1 fora dos códigos "
            "do leiaute. A nota e seus itens ficaram como estavam.");
}

// Before the migration the month's file stops at the first rescued or filled code; after it, the
// file is written from the rows, under either regime, and each day's sales add up to what the
// notes charged.
TEST_F(MigracaoCodigosTest, TheMonthsSintegraIsWrittenFromTheMigratedRowsUnderEitherRegime) {
  struct Regime {
    int crt;
    const char* antes;  // the code the file stopped at before the migration
  } regimes[] = {{3, "não é válida: '20'"}, {1, "não é válida: '102'"}};
  for (const Regime& r : regimes) {
    SCOPED_TRACE("CRT " + std::to_string(r.crt));
    db->executarSql("update emitente set CRT = ? where NFE_EMITENTE_ID = 1", {r.crt});
    EXPECT_TRUE(sintegraDeJaneiro().empty());
    EXPECT_NE(textosMostrados().find(r.antes), std::string::npos) << textosMostrados();
  }

  migrar();
  // Each January day's authorised NFC-e as their rows charge them.
  std::map<std::string, long long> cobradoNoDia;
  QSqlQuery q = db->session().query(
      "select date_format(DATA_EMI, '%Y%m%d'), round(sum(VALOR_NF) * 100) from nfe_dados where MODELO = 65 and "
      "DATA_EMI < '2026-02-01' group by DATA_EMI");
  while (q.next()) cobradoNoDia[q.value(0).toString().toStdString()] = q.value(1).toLongLong();
  ASSERT_EQ(cobradoNoDia.size(), 4u);

  for (const Regime& r : regimes) {
    SCOPED_TRACE("CRT " + std::to_string(r.crt));
    db->executarSql("update emitente set CRT = ? where NFE_EMITENTE_ID = 1", {r.crt});
    const auto linhas = sintegraDeJaneiro();
    const std::string mostrados = textosMostrados();
    ASSERT_FALSE(linhas.empty()) << mostrados;
    EXPECT_EQ(mostrados.find("não é válida"), std::string::npos) << mostrados;
    ASSERT_FALSE(ui.shown.empty());
    EXPECT_EQ(ui.shown.back().text, "Geração concluída");
    std::map<std::string, long long> noArquivo;
    long long nfe = 0;
    for (const std::string& l : linhas) {
      if (l.rfind("61", 0) == 0 && l.rfind("61R", 0) != 0) noArquivo[l.substr(30, 8)] += std::stoll(l.substr(57, 13));
      // The re-recorded NF-e, number 7.
      if (l.rfind("50", 0) == 0 && l.substr(45, 6) == "000007") nfe += std::stoll(l.substr(56, 13));
    }
    EXPECT_EQ(noArquivo, cobradoNoDia);
    EXPECT_EQ(nfe, 1000);
  }
}

}  // namespace
