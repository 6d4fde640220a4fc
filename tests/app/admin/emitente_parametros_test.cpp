// The issuer editor (row 1, stored only after "Salvar") and the parameters dialog (always stored,
// the flags read again with the 290 rule).
#include <gtest/gtest.h>

#include <deque>

#include "app/admin/frm_cad_emitente.h"
#include "app/admin/frm_config_parametros.h"
#include "app/backup_saida.h"
#include "platform/station_id.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/app/admin/admin_fixture.h"

// Every test here edits issuer row 1 of the shared database, so the row is read before each test
// and put back after it. A test that discards its edits compares linha() with `original`.
class EmitenteTest : public AdminFixture {
 protected:
  void SetUp() override {
    AdminFixture::SetUp();
    // Read after the base SetUp, which prepares the fixture, and before the test body can write
    // anything.
    original = linha();
  }
  void TearDown() override {
    // The row is restored from literals, not from `original`, and these are also the values the
    // tests expect at opening. A test that edits a further column needs that column added here, or
    // its value leaks into the next test. It runs before the base TearDown because it still needs
    // the connection.
    db->executarSql("update emitente set RAZAO_SOCIAL = 'EMPRESA DEMONSTRACAO LTDA', CRT = 1, "
                    "CIDADE = 'São Paulo', CNAE = 4789099, NUMERO = '100', TRIB_FED = 0, TRIB_EST = 0 "
                    "where NFE_EMITENTE_ID = 1");
    AdminFixture::TearDown();
  }
  std::string linha() {
    // concat_ws skips NULL arguments, so a column turned NULL would drop out and shift the fields
    // after it, which also makes the comparison fail.
    return scalar("select concat_ws('|', RAZAO_SOCIAL, CRT, CIDADE, CNAE, NUMERO) from emitente "
                  "where NFE_EMITENTE_ID = 1");
  }
  std::string original;
};

TEST_F(EmitenteTest, TheEditorOpensOnIssuerOneWithItsCityList) {
  FrmCadEmitente e(*ctx, op);
  e.FormCreate();
  EXPECT_EQ(e.lblCaptionForm, "Emitente");
  EXPECT_EQ(e.valores["RAZAO_SOCIAL"], "EMPRESA DEMONSTRACAO LTDA");
  EXPECT_EQ(e.valores["CNAE"], "4789099");
  EXPECT_EQ(e.CRT, 1);
  EXPECT_EQ(e.CIDADE, "São Paulo");
  auto cidades = e.nomesCidades();
  EXPECT_EQ(cidades.size(), std::stoul(scalar("select count(*) from cidades")));
  ASSERT_FALSE(cidades.empty());
  // The first name is compared with the database's own ordering, so accented names follow the
  // column's collation rather than a byte order in C++.
  EXPECT_EQ(cidades.front(), scalar("select NOME_CIDADE from cidades order by NOME_CIDADE limit 1"));
  // Copied into pairs because they compare and print directly. The blank at the end of "Regime
  // Normal " is part of the expected text.
  std::vector<std::pair<std::string, int>> crt;
  for (const auto& i : FrmCadEmitente::listaCrt()) crt.emplace_back(i.texto, i.valor);
  EXPECT_EQ(crt, (std::vector<std::pair<std::string, int>>{
                     {"Simples Nacional", 1}, {"Simples Nacional - SUB", 2}, {"Regime Normal ", 3}}));
  e.FormDestroy();
}

TEST_F(EmitenteTest, CancelarLeavesTheIssuerAsItWasAndSalvarStoresIt) {
  // Takes the button as a pointer to member, so the same four edits can be closed in three ways,
  // each on a newly opened editor. The result is true only when the editor closed as saved.
  auto editar = [&](auto botao) {
    FrmCadEmitente e(*ctx, op);
    e.FormCreate();
    // The quote and the backslash would end or escape an SQL string literal if pasted in raw, so
    // reading them back unchanged shows they are passed as data. "12A" shows that NUMERO, unlike
    // CNAE, accepts letters.
    e.valores["RAZAO_SOCIAL"] = "Loja d'Água \\ Ltda";
    e.valores["NUMERO"] = "12A";
    e.CRT = 3;
    e.CIDADE = "Campinas";
    bool ok = fechar(e, botao);
    e.FormDestroy();
    return ok;
  };
  // The two discarding buttons come first: once BtnGravarClick has stored the edits, the row no
  // longer equals `original`.
  EXPECT_FALSE(editar(&FrmCadEmitente::BtnCancelarClick));
  EXPECT_EQ(linha(), original);
  EXPECT_FALSE(editar(&FrmCadEmitente::btnCloseFormClick));
  EXPECT_EQ(linha(), original);
  EXPECT_TRUE(editar(&FrmCadEmitente::BtnGravarClick));
  EXPECT_EQ(linha(), "Loja d'Água \\ Ltda|3|Campinas|4789099|12A");
}

TEST_F(EmitenteTest, ANumberBoxHoldingNoWholeNumberKeepsTheEditorOpenAndStoresNothing) {
  FrmCadEmitente e(*ctx, op);
  e.FormCreate();
  e.valores["RAZAO_SOCIAL"] = "Outra";
  e.valores["CNAE"] = "47.89-0";
  // fechar without a button tries to save. The valid RAZAO_SOCIAL must not be stored either, which
  // the comparison with `original` at the end checks.
  EXPECT_FALSE(fechar(e));
  EXPECT_EQ(op.messages(), std::vector<std::string>{"O campo \"CNAE\" deve ser um número inteiro: 47.89-0"});
  EXPECT_EQ(e.foco, "CNAE");
  // The refused editor is still open, so it is cancelled before FormDestroy.
  fechar(e, &FrmCadEmitente::BtnCancelarClick);
  e.FormDestroy();
  EXPECT_EQ(linha(), original);
}

// The approximate tax rates (Lei 12.741/2012) as the operator types them: pt-BR numbers from 0 to
// 100 in "Tributos aprox. federais %" and "Tributos aprox. estaduais %".
TEST_F(EmitenteTest, TheApproximateTaxRatesAreTypedAsPtBrPercentagesAndStored) {
  // coalesce spells NULL out because concat_ws would otherwise skip it, and the result could not
  // tell which of the two rates was missing.
  const auto taxas = [&] {
    return scalar("select concat_ws('|', coalesce(TRIB_FED, 'NULL'), coalesce(TRIB_EST, 'NULL')) from emitente "
                  "where NFE_EMITENTE_ID = 1");
  };
  FrmCadEmitente e(*ctx, op);
  e.FormCreate();
  // The stored zeros show as typed numbers.
  EXPECT_EQ(e.valores["TRIB_FED"], "0");
  EXPECT_EQ(e.valores["TRIB_EST"], "0");
  // The blanks around the number are dropped and the decimal comma becomes a point, so " 13,45 "
  // is stored as 13.45. The 100 in the other box is the upper limit itself, which is accepted.
  e.valores["TRIB_FED"] = " 13,45 ";
  e.valores["TRIB_EST"] = "100";
  EXPECT_TRUE(fechar(e));
  e.FormDestroy();
  EXPECT_EQ(taxas(), "13.45|100");
  EXPECT_TRUE(op.messages().empty());

  // Opened again, the editor shows them as the operator typed them; an emptied box keeps no rate,
  // and a box left as shown keeps its rate.
  FrmCadEmitente outra(*ctx, op);
  outra.FormCreate();
  EXPECT_EQ(outra.valores["TRIB_FED"], "13,45");
  EXPECT_EQ(outra.valores["TRIB_EST"], "100");
  // An empty box stores NULL, not 0. TRIB_FED is left as shown, so its "13,45" has to survive
  // being formatted and parsed again as 13.45.
  outra.valores["TRIB_EST"] = "";
  EXPECT_TRUE(fechar(outra));
  outra.FormDestroy();
  EXPECT_EQ(taxas(), "13.45|NULL");
}

TEST_F(EmitenteTest, ARateThatIsNoNumberOrOutsideZeroToHundredIsRefusedNamingItsBoxAndNothingIsWritten) {
  // The starting rates are distinct and not zero, so a rate cleared, zeroed or swapped by a
  // refused save would show in the final query.
  db->executarSql("update emitente set TRIB_FED = 4.2, TRIB_EST = 17 where NFE_EMITENTE_ID = 1");
  // `coluna` serves twice: as the key of the box typed into and as the value expected in `foco`
  // after the refusal.
  struct Recusa {
    const char* coluna;
    const char* texto;
    const char* mensagem;
  };
  // "100,01" and "-1" lie just outside the two limits, while the other texts fail as numbers. Each
  // message carries the box's label and the text exactly as typed.
  const Recusa casos[] = {
      {"TRIB_FED", "abc", "Tributos aprox. federais %: valor inválido: 'abc'"},
      {"TRIB_FED", "100,01", "Tributos aprox. federais %: valor inválido: '100,01'"},
      {"TRIB_EST", "-1", "Tributos aprox. estaduais %: valor inválido: '-1'"},
      // A point is the thousands mark in pt-BR, never the decimal one.
      {"TRIB_EST", "13.45", "Tributos aprox. estaduais %: valor inválido: '13.45'"},
      {"TRIB_EST", "18%", "Tributos aprox. estaduais %: valor inválido: '18%'"},
  };
  for (const Recusa& c : casos) {
    SCOPED_TRACE(c.texto);
    // The operator keeps what it was shown from one pass to the next. Without the clearing, the
    // comparison with a single message would fail from the second case on.
    op.shown.clear();
    FrmCadEmitente e(*ctx, op);
    e.FormCreate();
    // A valid change beside the bad rate: the refusal must hold back the whole row, not just the
    // faulty column.
    e.valores["RAZAO_SOCIAL"] = "Outra";
    e.valores[c.coluna] = c.texto;
    EXPECT_FALSE(fechar(e));
    EXPECT_EQ(op.messages(), std::vector<std::string>{c.mensagem});
    EXPECT_EQ(e.foco, c.coluna);
    fechar(e, &FrmCadEmitente::BtnCancelarClick);
    e.FormDestroy();
    EXPECT_EQ(scalar("select concat_ws('|', RAZAO_SOCIAL, TRIB_FED, TRIB_EST) from emitente where NFE_EMITENTE_ID = 1"),
              "EMPRESA DEMONSTRACAO LTDA|4.2|17");
  }
}

namespace {
// The dialog's label of the exit backup's station.
std::string rotulo(const std::string& nome) {
  // The folder comes from pastaDeSaida() rather than a literal, so the expected label follows the
  // machine and the environment the tests run in.
  return "Backup de saída: estação " + nome + ", pasta " + backup_saida::pastaDeSaida().string();
}
}  // namespace

// The parameters are a single row, so the statements here carry no where clause. TearDown restores
// only the five columns it names; a test that changes others, such as BACKUP_ESTACAO or
// imprimilogo, restores them itself.
class ParametrosTest : public AdminFixture {
 protected:
  void TearDown() override {
    db->executarSql("update parametros set tipoimpressora = 0, impressora = '', leitorcodigobarra = 'N', "
                    "umnota = 0, idemitente = 1");
    AdminFixture::TearDown();
  }
  // Opens the dialog, lets `mexer` change its controls and closes it with the window's "X", the
  // question about the changes (when they were any) answered with its default, "Sim".
  void abrirEFechar(const std::function<void(FrmConfigParametros&)>& mexer) {
    FrmConfigParametros p(*ctx, op);
    // FormActivate loads the stored row into the controls, so `mexer` can check the loaded values
    // as well as change them.
    p.FormActivate();
    mexer(p);
    // The answer is queued whether or not the dialog will ask. When nothing changed it stays
    // unused, so the queue is emptied afterwards to keep it from answering a later question.
    op.confirms = {true};
    // The "X" yields Cancel even when "Sim" stored the changes; the result tells how the window
    // was closed, not whether the row was written.
    EXPECT_EQ(p.fechar(), ModalResult::Cancel);
    op.confirms.clear();
  }
};

TEST_F(ParametrosTest, ThePaperWidthCodeIs280AtStart290AfterTheDialogWith80mmAnd180With58mm) {
  EXPECT_EQ(db->largbobina, 280);
  // Nothing is changed here, yet the code moves from 280 to 290: closing reads the flags again
  // even without an edit.
  abrirEFechar([](FrmConfigParametros& p) { EXPECT_EQ(p.tipoimpressora, "0"); });
  EXPECT_EQ(db->largbobina, 290);
  abrirEFechar([](FrmConfigParametros& p) { p.tipoimpressora = "1"; });
  EXPECT_EQ(db->largbobina, 180);
  EXPECT_EQ(scalar("select tipoimpressora from parametros"), "1");
  abrirEFechar([](FrmConfigParametros& p) { p.tipoimpressora = "0"; });
  EXPECT_EQ(db->largbobina, 290);
  // A restart reads 280 again.
  DmDb outro;
  // The row holds printer type 0 again, the same value that gives 290 after the dialog, but a new
  // data module starts from its own 280.
  EXPECT_EQ(outro.largbobina, 280);
}

// The parameters window tells which station makes the exit backup; a level-1 user names this one
// with "esta estação", and a save of the other parameters afterwards keeps it.
TEST_F(ParametrosTest, TheWindowShowsTheExitBackupStationAndLevelOneNamesThisOne) {
  db->executarSql("update parametros set BACKUP_ESTACAO = 'estacao-caixa', BACKUP_ESTACAO_NOME = 'CAIXA-1'");
  struct Caso {
    const char* nivel;
    bool permitido;
  } casos[] = {{"1", true}, {"2", false}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nivel);
    usuario.sPermiID = c.nivel;
    op.shown.clear();
    FrmConfigParametros p(*ctx, op);
    // Set before FormActivate so the dialog works with this made-up station instead of the
    // identity of the machine running the test.
    p.estacaoId = "estacao-escritorio";
    p.estacaoNome = "ESCRITORIO";
    p.FormActivate();
    EXPECT_EQ(p.lblBackupSaida, rotulo("CAIXA-1"));
    EXPECT_EQ(p.btnBackupSaidaEnabled, c.permitido);
    // Queued only for level 1. Level 2 is refused before any question, so an answer queued there
    // would stay behind for the next one.
    if (c.permitido) op.answers.push_back("ESCRITORIO");
    p.backupSaidaNestaEstacao();
    EXPECT_EQ(p.lblBackupSaida, c.permitido ? rotulo("ESCRITORIO") : rotulo("CAIXA-1"));
    EXPECT_EQ(op.messages(), c.permitido ? std::vector<std::string>{}
                                         : std::vector<std::string>{"Backup de saída: acesso permitido somente ao nível 1."});
    // Another control is changed so that the save has something to write at level 2 too, where the
    // till must remain the backup station.
    p.tipoimpressora = "1";
    p.salvar();
    // salvar() does the storing and asks for the closing; fecharSePedido() then reports the
    // outcome, Ok when stored and None when the dialog has to stay open.
    EXPECT_EQ(p.fecharSePedido(), ModalResult::Ok);
    EXPECT_EQ(scalar("select concat(BACKUP_ESTACAO, '|', BACKUP_ESTACAO_NOME) from parametros"),
              c.permitido ? "estacao-escritorio|ESCRITORIO" : "estacao-caixa|CAIXA-1");
    // The level 1 pass moved the backup to this station, so the till is named again before the
    // level 2 pass.
    db->executarSql("update parametros set BACKUP_ESTACAO = 'estacao-caixa', BACKUP_ESTACAO_NOME = 'CAIXA-1'");
  }
  // TearDown does not cover these two columns.
  db->executarSql("update parametros set BACKUP_ESTACAO = null, BACKUP_ESTACAO_NOME = null");
  usuario.sPermiID = "1";
}

namespace {
// The seed's parameters, the exit backup named at the till.
const char* const kParametrosDaSemente =
    "update parametros set idemitente = 1, leitorcodigobarra = 'N', tipoimpressora = 0, umnota = 0, "
    "pesquisapreferencia = 1, imprimilogo = 'N', imprimiCnpj = 'N', confirmapagamento = 'S', confirmacpfnota = 'N', "
    "impressora = '', BACKUP_ESTACAO = 'estacao-caixa', BACKUP_ESTACAO_NOME = 'CAIXA-1'";
// The column order is relied on elsewhere: `posicao` and the expected vectors count by it, with
// the controls at 0 to 9 and the station's id and name at 10 and 11. Empty strings keep their
// place, but a NULL would be skipped and shift everything after it, so the rows compared need a
// value in each column.
const char* const kLinhaGuardada =
    "select concat_ws('|', impressora, idemitente, leitorcodigobarra, umnota, pesquisapreferencia, imprimilogo, "
    "imprimiCnpj, confirmapagamento, confirmacpfnota, tipoimpressora, BACKUP_ESTACAO, BACKUP_ESTACAO_NOME) "
    "from parametros";
}  // namespace

// Each control edited, with "esta estação" pressed before "Salvar" or not: the one save stores the
// control and the station together, and "esta estação" alone writes nothing.
TEST_F(ParametrosTest, SalvarStoresEachControlWithTheStationNamedByEstaEstacao) {
  using F = FrmConfigParametros;
  const struct {
    // A pointer to member lets one loop body set any of the dialog's text controls.
    std::string F::*controle;
    const char* valor;
    int posicao;  // in kLinhaGuardada
  } controles[] = {
      {&F::impressora, "Térmica d'Balcão", 0}, {&F::idemitente, "2", 1},       {&F::leitorcodigobarra, "S", 2},
      {&F::umnota, "1", 3},                     {&F::pesquisapreferencia, "0", 4}, {&F::imprimilogo, "S", 5},
      {&F::imprimiCnpj, "S", 6},                {&F::confirmapagamento, "N", 7}, {&F::confirmacpfnota, "S", 8},
      {&F::tipoimpressora, "1", 9},
  };
  // Must agree with kParametrosDaSemente value by value, in the order of kLinhaGuardada.
  const std::vector<std::string> semente = {"", "1", "N", "0", "1", "N", "N", "S", "N", "0", "estacao-caixa", "CAIXA-1"};
  const auto juntar = [](const std::vector<std::string>& v) {
    std::string t;
    // Builds the text as concat_ws does, with a separator before each value but the first. The
    // empty printer name therefore gives a text starting "|1|N|0".
    for (size_t i = 0; i < v.size(); ++i) t += (i ? "|" : "") + v[i];
    return t;
  };
  // Ten controls, each with and without the station, make twenty passes. Each starts from the
  // seed, so a value stored by one pass cannot hide a fault in the next.
  for (const auto& c : controles)
    for (const bool estaEstacao : {false, true}) {
      SCOPED_TRACE(std::to_string(c.posicao) + (estaEstacao ? " with esta estação" : ""));
      db->executarSql(kParametrosDaSemente);
      op.shown.clear();
      FrmConfigParametros p(*ctx, op);
      p.estacaoId = "estacao-escritorio";
      p.estacaoNome = "ESCRITORIO";
      p.FormActivate();
      // The dot binds tighter than `.*`, so this reads as p.*(c.controle) and sets the control
      // chosen by the table.
      p.*c.controle = c.valor;
      if (estaEstacao) {
        op.answers.push_back("ESCRITORIO");
        p.backupSaidaNestaEstacao();
        EXPECT_EQ(p.lblBackupSaida, rotulo("ESCRITORIO"));
        // The dialog's values only, until "Salvar".
        EXPECT_EQ(scalar(kLinhaGuardada), juntar(semente));
      }
      p.salvar();
      EXPECT_EQ(p.fecharSePedido(), ModalResult::Ok);
      EXPECT_EQ(op.messages(), std::vector<std::string>{});
      // With "esta estação" pressed, this shows that the queued name was really asked for.
      EXPECT_TRUE(op.answers.empty());
      std::vector<std::string> esperado = semente;
      esperado[c.posicao] = c.valor;
      // The comma operator keeps both assignments under the one `if`; a semicolon between them
      // would set the name in every pass.
      if (estaEstacao) esperado[10] = "estacao-escritorio", esperado[11] = "ESCRITORIO";
      EXPECT_EQ(scalar(kLinhaGuardada), juntar(esperado));
    }
  // The loop also changed columns that TearDown leaves alone, so the whole seed is put back.
  db->executarSql(kParametrosDaSemente);
  db->executarSql("update parametros set BACKUP_ESTACAO = null, BACKUP_ESTACAO_NOME = null");
}

// Another terminal changed the row while the dialog was open: "Salvar" says so, stores nothing (not
// the station either) and keeps the dialog open with what was typed. Another terminal that stored
// the very values typed here is no conflict.
TEST_F(ParametrosTest, ARowChangedAtAnotherTerminalIsRefusedLoudlyAndTheDialogKeepsTheTypedValues) {
  const struct {
    const char* nome;
    const char* outroTerminal;
    bool grava;
  } casos[] = {
      {"another value", "update parametros set leitorcodigobarra = 'S'", false},
      {"the same values", "update parametros set impressora = 'Caixa 9', umnota = 1", true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    db->executarSql(kParametrosDaSemente);
    op.shown.clear();
    FrmConfigParametros p(*ctx, op);
    p.estacaoId = "estacao-escritorio";
    p.estacaoNome = "ESCRITORIO";
    p.FormActivate();
    // The dialog has already read the row, and these edits are made before the other terminal
    // writes, so the save has to compare three states: the row as read, as typed and as now
    // stored.
    p.impressora = "Caixa 9";
    p.umnota = "1";
    op.answers.push_back("ESCRITORIO");
    p.backupSaidaNestaEstacao();
    {
      DmDb outro;  // another terminal's connection
      outro.executarSql(c.outroTerminal);
    }
    // Taken after the other terminal's write, so in the refused case it holds leitorcodigobarra
    // 'S' and the old printer name. Equality later means this dialog added nothing and the other
    // terminal's change survived.
    const std::string antes = scalar(kLinhaGuardada);
    p.salvar();
    if (c.grava) {
      EXPECT_EQ(p.fecharSePedido(), ModalResult::Ok);
      // The other terminal had stored only the printer and umnota; the station still had to come
      // from this save.
      EXPECT_EQ(scalar(kLinhaGuardada), "Caixa 9|1|N|1|1|N|N|S|N|0|estacao-escritorio|ESCRITORIO");
      continue;
    }
    EXPECT_EQ(p.fecharSePedido(), ModalResult::None);
    EXPECT_EQ(op.messages(), std::vector<std::string>{"O registro de parametros foi alterado por outro terminal; as "
                                                      "alterações não foram gravadas. Abra a janela de novo."});
    EXPECT_EQ(scalar(kLinhaGuardada), antes);
    EXPECT_EQ(p.impressora, "Caixa 9");
    EXPECT_EQ(p.umnota, "1");
    EXPECT_EQ(p.lblBackupSaida, rotulo("ESCRITORIO"));
    // "Salvar" again is refused again: the row must be read anew.
    op.shown.clear();
    p.salvar();
    EXPECT_EQ(p.fecharSePedido(), ModalResult::None);
    // The count is exact because `shown` was cleared after the first refusal: the second attempt
    // reports once more by itself.
    EXPECT_EQ(op.messages().size(), 1u);
    EXPECT_EQ(scalar(kLinhaGuardada), antes);
  }
  db->executarSql(kParametrosDaSemente);
  db->executarSql("update parametros set BACKUP_ESTACAO = null, BACKUP_ESTACAO_NOME = null");
}

TEST_F(ParametrosTest, ClosingStoresTheRowAndRefreshesTheFlags) {
  abrirEFechar([](FrmConfigParametros& p) {
    EXPECT_EQ(p.caption, "Parametros");
    EXPECT_EQ(p.leitorcodigobarra, "N");
    EXPECT_EQ(p.umnota, "0");
    p.impressora = "Térmica d'Balcão";
    p.leitorcodigobarra = "S";
    p.umnota = "1";
    p.idemitente = "2";
  });
  // imprimiCnpj and certificadodia were not touched by the dialog's user, so their old values show
  // that the save leaves other columns alone.
  EXPECT_EQ(scalar("select concat_ws('|', impressora, leitorcodigobarra, umnota, idemitente, imprimiCnpj, "
                   "certificadodia) from parametros"),
            "Térmica d'Balcão|S|1|2|N|30");
  // The save updates the row in place; it must not add a second one.
  EXPECT_EQ(scalar("select count(*) from parametros"), "1");
  // The data module already in use carries the new settings, with no reconnection needed.
  EXPECT_EQ(db->nomeimpressora, "Térmica d'Balcão");
  EXPECT_TRUE(db->LeitorCB);
  EXPECT_FALSE(db->insereQuantidade);
}

TEST_F(ParametrosTest, AnIssuerThatIsNoNumberKeepsTheDialogOpen) {
  FrmConfigParametros p(*ctx, op);
  p.FormActivate();
  p.idemitente = "um";
  p.impressora = "X";
  // "Sim" is answered, so the number is checked as part of the save the question leads to, and the
  // refusal turns the closing into None.
  op.confirms = {true};
  EXPECT_EQ(p.fechar(), ModalResult::None);
  EXPECT_EQ(op.messages(), std::vector<std::string>{"O campo \"Emitente\" deve ser um número inteiro: um"});
  EXPECT_EQ(scalar("select impressora from parametros"), "");
  p.idemitente = "1";
  // The edits are still unsaved after the refusal, so closing asks again and needs a new answer.
  op.confirms = {true};
  EXPECT_EQ(p.fechar(), ModalResult::Cancel);
  EXPECT_EQ(scalar("select impressora from parametros"), "X");
}

// "Salvar" stores without a question; "Cancelar", Escape or the "X" ask only when a control changed,
// "Sim" storing and "Não" leaving the row as it was.
TEST_F(ParametrosTest, SalvarStoresAndAnyOtherClosingAsksOnlyAboutChanges) {
  // Salvar and Cancelar act as buttons, whose outcome fecharSePedido() reports; Fechar is the
  // window's "X", where fechar() asks and returns the outcome itself.
  enum class Como { Salvar, Cancelar, Fechar };
  const struct {
    const char* nome;
    Como como;
    bool muda;
    std::deque<bool> respostas;
    bool pergunta;
    const char* impressora;  // stored after the closing
  } casos[] = {
      {"Salvar with a change", Como::Salvar, true, {}, false, "Caixa 2"},
      {"Cancelar with a change answered Sim", Como::Cancelar, true, {true}, true, "Caixa 2"},
      {"Cancelar with a change answered Nao", Como::Cancelar, true, {false}, true, ""},
      {"the X with a change answered Nao", Como::Fechar, true, {false}, true, ""},
      {"Cancelar with nothing changed", Como::Cancelar, false, {}, false, ""},
      {"a change typed back to what it was", Como::Fechar, false, {}, false, ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // Some cases store "Caixa 2". Each dialog must open on an empty printer name, or typing ""
    // back would itself count as a change.
    db->executarSql("update parametros set impressora = ''");
    op.shown.clear();
    FrmConfigParametros p(*ctx, op);
    p.FormActivate();
    p.impressora = "Caixa 2";
    // The control is edited and then returned to its loaded value, so the question must depend on
    // comparing values, not on whether something was typed.
    if (!c.muda) p.impressora = "";
    op.confirms = c.respostas;
    if (c.como == Como::Salvar) p.salvar();
    if (c.como == Como::Cancelar) p.cancelar();
    const ModalResult r = c.como == Como::Fechar ? p.fechar() : p.fecharSePedido();
    EXPECT_EQ(r, c.como == Como::Salvar ? ModalResult::Ok : ModalResult::Cancel);
    // An answer left over would mean an expected question was not asked; the list of questions
    // below catches one too many.
    EXPECT_TRUE(op.confirms.empty());
    std::vector<std::string> perguntas;
    for (const auto& s : op.shown)
      if (s.kind == "confirm") perguntas.push_back(s.text);
    EXPECT_EQ(perguntas, c.pergunta ? std::vector<std::string>{FrmConfigParametros::kPerguntaGravar}
                                    : std::vector<std::string>{});
    EXPECT_EQ(scalar("select impressora from parametros"), c.impressora);
  }
}

// "esta estação" asks the station's name: cancelled or left empty nothing changes; answered, the name
// is the dialog's until "Salvar", which stores it and keeps it in the station's estacao.id, where
// the next question proposes it.
TEST_F(ParametrosTest, EstaEstacaoAsksTheStationsNameAndSalvarKeepsItInTheStationsFile) {
  // Declared before the variable that points to it: destruction runs in reverse, so the
  // environment is restored before the folder goes away.
  testsupport::TempDir raiz;
  testsupport::ScopedEnv root("CORVANEX_ROOT", raiz.path().c_str());
  db->executarSql(kParametrosDaSemente);
  FrmConfigParametros p(*ctx, op);
  p.FormActivate();
  // The empty optional is a cancelled question, and a name made only of blanks counts as empty;
  // both must leave the till in the label.
  for (const std::optional<std::string>& nada : {std::optional<std::string>{}, std::optional<std::string>{"  "}}) {
    op.answers.push_back(nada);
    p.backupSaidaNestaEstacao();
    EXPECT_EQ(p.lblBackupSaida, rotulo("CAIXA-1"));
  }
  // The name is trimmed before use, as the label and the stored values show.
  op.answers.push_back(" CAIXA DO FUNDO ");
  p.backupSaidaNestaEstacao();
  EXPECT_EQ(op.shown.back().text, "Parametros: Nome desta estação:");
  EXPECT_EQ(p.lblBackupSaida, rotulo("CAIXA DO FUNDO"));
  // The label has changed but the station's own file has no name yet; only the save writes it.
  EXPECT_EQ(platform::station::nome(raiz.path()), "");
  p.salvar();
  EXPECT_EQ(p.fecharSePedido(), ModalResult::Ok);
  // With estacaoId left unset, the stored id must be the one kept under the temporary root.
  EXPECT_EQ(scalar("select concat(BACKUP_ESTACAO, '|', BACKUP_ESTACAO_NOME) from parametros"),
            platform::station::id(raiz.path()) + "|CAIXA DO FUNDO");
  EXPECT_EQ(platform::station::nome(raiz.path()), "CAIXA DO FUNDO");
  const std::string arquivo = testsupport::readFile(raiz.path() / "estacao.id");
  // The line breaks on both sides require a whole "nome=" line, not the tail of another entry. The
  // file's text is printed if the search fails.
  EXPECT_NE(arquivo.find("\nnome=CAIXA DO FUNDO\n"), std::string::npos) << arquivo;
  EXPECT_EQ(backup_saida::nomeDaEstacao(), "CAIXA DO FUNDO");
  db->executarSql(kParametrosDaSemente);
  db->executarSql("update parametros set BACKUP_ESTACAO = null, BACKUP_ESTACAO_NOME = null");
}
