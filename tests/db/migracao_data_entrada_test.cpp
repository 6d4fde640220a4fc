// The migration that gives a received supplier note its day of entry, over a database of the last
// schema before it holding notes imported by earlier versions: each takes its exit/entry date,
// else its issue date, whatever form the import stored them in; then the month's Sintegra declares
// the purchases that came in within it.
//
// The migration runs through the server's own client, as scripts/dbserver.sh runs every migration.

#include <gtest/gtest.h>

#include <QProcess>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/relatorios/frm_sintegra.h"
#include "platform/db/client_option_file.h"
#include "tests/frontend/nfe/nfe_fixture.h"
#include "tests/support/test_database.h"

namespace {

namespace fs = std::filesystem;

const fs::path kMigracao = fs::path(VONDREL_SOURCE_ROOT) / "db/migrations/012_data_entrada_importacao.sql";

class MigracaoDataEntradaTest : public NfeFixture {
 protected:
  void SetUp() override {
    NfeFixture::SetUp();
    testsupport::TestDatabase::truncate({"import_nfe_dados", "import_nfe_det", "import_nfe_dup"});
    // A database of version 11: the columns the migration adds are not there yet.
    db->executarSql("delete from schema_versao where VERSAO >= 12");
    db->executarSql("alter table import_nfe_dados drop index idx_import_nfe_dados_entrada, drop column DATA_ENTRADA");
    db->executarSql("alter table import_nfe_det drop column vDesc, drop column vFrete, drop column vSeg, "
                    "drop column vBCST, drop column vICMSST");
  }

  void migrar() {
    const std::string banco = testsupport::TestDatabase::programDatabase();
    platform::db::ClientOptionFile opcoes(testsupport::TestDatabase::settingsFor(banco));
    QProcess p;
    p.setStandardInputFile(QString::fromStdString(kMigracao.string()));
    p.start("mariadb", {QString::fromStdString(opcoes.argument()), QString::fromStdString("--database=" + banco)});
    ASSERT_TRUE(p.waitForFinished(-1));
    ASSERT_EQ(p.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    db->executarSql("insert ignore into schema_versao (VERSAO, ARQUIVO) values (12, ?)",
                    {QString::fromStdString(kMigracao.filename().string())});
  }

  // A note as an earlier import stored it, with one item of 10,00 at 18 %.
  void notaAntiga(const std::string& nNF, const QVariant& dhEmi, const QVariant& dhSaiEnt) {
    const std::string chave = "3525126158586500015155001" + std::string(9 - nNF.size(), '0') + nNF + "1000000010";
    db->executarSql(
        "insert into import_nfe_dados (infNFe_Id, chNFe, `mod`, serie, nNF, dhEmi, dhSaiEnt, emit_CNPJ, emit_IE, "
        "enderEmit_UF) values (?, ?, '55', '1', ?, ?, ?, '61585865000151', '110042490114', 'SP')",
        {QString::fromStdString(chave), QString::fromStdString(chave), QString::fromStdString(nNF), dhEmi, dhSaiEnt});
    db->executarSql(
        "insert into import_nfe_det (chNFe, nItem, cProd, xProd, NCM, uCom, qCom, vProd, vOutro, ICMS_ORIG, ICMS_CST, "
        "ICMS_VBC, ICMS_PICMS, ICMS_VICMS, selecionado) values (?, '1', ?, 'PARAFUSO', '73181500', 'UN', '1,00', "
        "'10,00', '0,00', '0', '00', '10', '18', '1,8', 'S')",
        {QString::fromStdString(chave), QString::fromStdString("P" + nNF)});
  }

  std::string entradas() {
    return scalar("select group_concat(concat(nNF, ' ', ifnull(DATA_ENTRADA, '-')) order by cast(nNF as unsigned) "
                  "separator ', ') from import_nfe_dados");
  }
};

TEST_F(MigracaoDataEntradaTest, AnOlderImportTakesItsExitDateElseItsIssueDateAndTheMonthDeclaresIt) {
  const QVariant nulo(QMetaType(QMetaType::QString));
  notaAntiga("1", QString("02/01/2026"), QString("03/01/2026"));        // exit date
  notaAntiga("2", QString("28/12/2025"), QString(""));                  // no exit date: issue date
  notaAntiga("3", QString("2026-01-07T10:00:00-03:00"), nulo);          // the layout's form
  notaAntiga("4", QString("05/01/2026"), QString("31/02/2026"));        // no such day: issue date
  notaAntiga("5", QString("sem data"), QString(" "));                   // nothing to read
  notaAntiga("6", QString("30/01/2026"), QString("2026-02-02 08:00"));  // came in the next month
  migrar();
  EXPECT_EQ(entradas(), "1 2026-01-03, 2 2025-12-28, 3 2026-01-07, 4 2026-01-05, 5 -, 6 2026-02-02");
  // Run again over itself: nothing changes.
  migrar();
  EXPECT_EQ(entradas(), "1 2026-01-03, 2 2025-12-28, 3 2026-01-07, 4 2026-01-05, 5 -, 6 2026-02-02");

  // January's Sintegra: the purchases that came in within it, on their day.
  clock.set(platform::DateTime(2026, 2, 10, 18, 0, 0));
  fs::create_directories(raiz.path() / "Docs");
  ui.shown.clear();
  FrmSintegra janela(*dmNFE, ui, clock);
  janela.FormCreate();
  janela.Edit1 = "MARIA DA SILVA";
  janela.MaskEdit1 = "01/01/2026";
  janela.MaskEdit2 = "31/01/2026";
  const fs::path arquivo = raiz.path() / "sintegra.txt";
  ui.answers.push_back(arquivo.string());
  janela.gerarArquivo();
  ASSERT_FALSE(ui.shown.empty());
  EXPECT_EQ(ui.shown.back().text, "Geração concluída");
  std::istringstream in(testsupport::readFile(arquivo));
  std::vector<std::string> datas;
  for (std::string l; std::getline(in, l);)
    if (l.rfind("50", 0) == 0) {
      EXPECT_EQ(l.substr(55, 1), "T") << l;
      EXPECT_EQ(l.substr(51, 4), "1102") << l;
      datas.push_back(l.substr(45, 6) + " " + l.substr(30, 8));
    }
  EXPECT_EQ(datas, (std::vector<std::string>{"000001 20260103", "000004 20260105", "000003 20260107"}));
}

}  // namespace
