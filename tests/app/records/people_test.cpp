// The people windows: list, editor, search, city picker and goods history, driven with a scripted
// operator against the test database.
#include <gtest/gtest.h>

#include <map>

#include <QDate>
#include <QSqlQuery>

#include <algorithm>
#include <mutex>
#include <tuple>

#include "app/janelas.h"
#include "app/records/frm_cad_cadastro.h"
#include "app/records/frm_pes_cadastro.h"
#include "app/records/frm_vis_cadastro.h"
#include "app/records/frm_vis_cidade.h"
#include "app/records/frm_vis_compra_cadastro.h"
#include "fiscal/vocabulary/fyxo_validador.h"
#include "frontend/cep/consulta_cep_fyxo.h"
#include "platform/text.h"
#include "platform/typed_field.h"
#include "tests/app/records/records_fixture.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/scoped_env.h"
#include "tests/support/waits.h"

namespace {

// Shared ground for the people tests. It extends the records fixture with ways to add a person, to
// read the names out of a grid's model and to run a search. These helpers go through the real
// windows, so a broken editor or search window shows up in the tests that lean on them too.
class PeopleTest : public RecordsFixture {
 protected:
  void SetUp() override {
    // The base set-up must run first: the next statement writes into ctx. Nothing but the state
    // registration check is added here, and the tests that need a postal code service hook in
    // their own.
    RecordsFixture::SetUp();
    // The program's check of a company's state registration, as main() gives it.
    ctx->validarIE = [](const std::string& ie, const std::string& uf) {
      return fiscal::FyxoValidador::ValidarIE(ie, uf);
    };
  }
  // A person saved through the editor as the people list's "Novo" opens it.
  long long novaPessoa(const std::string& nome, const std::string& documento = "") {
    // Walks the editor in the order an operator would: create, activate, type, leave the document
    // field, choose a city, save. No answer is scripted, so a document passed here must not belong
    // to somebody already saved, or the duplicate question would be asked. An empty document can
    // be used again and again, as the goods history tests do for two people.
    FrmCadCadastro e(*ctx, ui);
    e.FormCreate();
    e.FormActivate();
    e.qryEditCadastro.set("NOME", nome);
    e.qryEditCadastro.set("CPF_CNPJ", documento);
    e.CPF_CNPJExit();
    e.CIDADE_IDChange(cidadeSaoPaulo(e));
    e.BtnGravarClick();
    // The close that the save asked for is what proves that it went through. The check is an
    // EXPECT, so on failure the id is still returned and the calling test goes on with it.
    EXPECT_EQ(e.fecharSePedido(), ModalResult::Ok);
    return e.idcadastro;
  }
  static long long cidadeSaoPaulo(const FrmCadCadastro& e) {
    // Searches the editor's own city list, because CIDADE_IDChange takes the row's CIDADE_ID and
    // not the IBGE code. The list must be loaded, hence the call after FormActivate. If the code
    // is absent the result is 0.
    for (const auto& c : e.qryLookCidade)
      if (c.COD_IBGE_CIDADE == "3550308") return c.CIDADE_ID;
    return 0;
  }
  std::vector<std::string> nomes(const QSqlQueryModel& m) {
    // Reads just the rows the model holds now. For a paged search that is the pages fetched so
    // far, not every match in the database.
    std::vector<std::string> out;
    for (int i = 0; i < m.rowCount(); ++i)
      out.push_back(consulta_grade::valor(m, i, "NOME").toString().toStdString());
    return out;
  }
  std::unique_ptr<FrmPesCadastro> pesquisa(const std::string& estado, const std::string& tipo,
                                           const std::string& texto, int campo = 0) {
    // Returned by pointer because the callers go on using the window and its model. State, kind,
    // column and text are set after FormShow and before pesquisar, which searches with them. Campo
    // is the index in the column combo, 0 unless the caller says otherwise.
    auto ptr = std::make_unique<FrmPesCadastro>(*ctx, ui);
    FrmPesCadastro& p = *ptr;
    p.FormCreate();
    p.FormShow();
    p.estado = estado;
    p.CmbTPesq = tipo;
    p.comboPesIndex = campo;
    p.EdtTexto = texto;
    p.pesquisar();
    return ptr;
  }
};

TEST_F(PeopleTest, ReservedIdsAreRefusedAndNothingRuns) {
  FrmVisCadastro l(*ctx, ui);
  l.FormCreate();
  l.FormActivate();
  // Guards the premise: both calls below act on the current row, so the test means something only
  // if that row is the reserved person with id 1.
  ASSERT_EQ(l.campo("CADASTRO_ID").toLongLong(), 1);  // CONSUMIDOR FINAL, the only active person
  // Marked after the list has opened, so that the list's own loading stays out of the trace. The
  // bare "do 0" expected further down shows that neither refusal sent an update.
  marcarTrace();
  l.abrir();
  l.excluir();
  EXPECT_EQ(ui.messages(), (std::vector<std::string>{"Operação não permitida, registro reservado ao sistema",
                                                      "Operação não permitida, registro reservado ao sistema"}));
  // The refusal must also come before the editor is opened: a window recorded here would mean that
  // abrir let the reserved person through.
  EXPECT_TRUE(ui.windows.empty());
  EXPECT_EQ(trace(), "do 0");
}

TEST_F(PeopleTest, ExcluirDeactivatesAndTheSearchActivatesAgain) {
  long long id = novaPessoa("Joana Prado");
  FrmVisCadastro l(*ctx, ui);
  l.FormCreate();
  // Setting locat before FormActivate makes the list open on this person. Otherwise the current
  // row could be CONSUMIDOR FINAL, whom excluir refuses.
  l.locat = id;
  l.FormActivate();
  ASSERT_EQ(l.campo("CADASTRO_ID").toLongLong(), id);
  // One scripted yes for the one question excluir asks. The row is not deleted: it gets ativo =
  // 'N', which is why the search for deactivated people can still find it below.
  ui.confirms = {true};
  l.excluir();
  EXPECT_EQ(ui.shown.back().text, "Deseja realmente excluir o cadastro selecionado ?");
  EXPECT_EQ(trace(), "update cadastro set ativo = 'N' where cadastro_id = " + std::to_string(id));
  EXPECT_EQ(nomes(l.DtsModelo), std::vector<std::string>{"CONSUMIDOR FINAL"});

  // The window is a temporary that lives to the end of the full expression, long enough for nomes
  // to copy the names out. Further down the window is kept in a variable, because the test goes on
  // to click in it.
  EXPECT_TRUE(nomes(pesquisa(FrmPesCadastro::kAtivos, FrmPesMod::kParecido, "joana")->qryModelo).empty());
  auto pp = pesquisa(FrmPesCadastro::kDesativados, FrmPesMod::kParecido, "joana");
  FrmPesCadastro& p = *pp;
  ASSERT_EQ(nomes(p.qryModelo), std::vector<std::string>{"Joana Prado"});
  EXPECT_TRUE(p.AtivarVisivel());
  // Opened by hand so that the check after the click shows AtivarClick closing it, and not a panel
  // that was closed all along.
  p.painelEstadoVisivel = true;
  p.AtivarClick();
  EXPECT_EQ(trace(), "update cadastro set Ativo='S' where cadastro_id = " + std::to_string(id));
  // Activating also switches the search to the active people and places the cursor on the person.
  // If it stayed on the deactivated ones, the row just activated would vanish from the operator's
  // sight.
  EXPECT_EQ(p.estado, "Ativos");
  EXPECT_FALSE(p.painelEstadoVisivel);
  EXPECT_EQ(consulta_grade::valor(p.qryModelo, p.linhaAtual, "CADASTRO_ID").toLongLong(), id);
  EXPECT_FALSE(p.AtivarVisivel());
}

// A shop's thousands of people: the search holds a page of them, reads only what its grid shows
// (never the technical sheet's picture), reads on as it scrolls, and "Ativar" returns to a person
// who lies past the first page.
TEST_F(PeopleTest, ThePersonSearchHoldsAPageOfItsGridsColumnsAndAtivarFindsAPersonBeyondIt) {
  // The names run from PAGINADA 1000 upwards, so PAGINADA 1140 is the 141st by name. It exists and
  // lies past the first page as long as kPagina is from 91 to 140; a page size outside that range
  // needs another name here.
  constexpr int kPessoas = FrmPesCadastro::kPagina + 50;
  const std::string cidade = scalar("select min(CT_ID) from cidade");
  // One insert with many value lists, sent straight to the database: going through the editor for
  // each person would be slow. Each row carries a 10000 character FICHATEC, the column the search
  // must not read.
  std::string sql = "insert into cadastro (NOME, CPF_CNPJ, CIDADE_ID, ATIVO, TIPO_PESSOA, FICHATEC) values ";
  for (int i = 0; i < kPessoas; ++i)
    sql += std::string(i ? "," : "") + "('PAGINADA " + std::to_string(1000 + i) + "', '', " + cidade +
           ", 'S', 0, repeat('x', 10000))";
  db->session().exec(sql);
  const long long id = std::stoll(scalar("select CADASTRO_ID from cadastro where NOME = 'PAGINADA 1140'"));
  // One person is taken out of the active ones, so the first search has kPessoas - 1 matches and
  // the search for deactivated people has exactly one.
  db->session().exec("update cadastro set ATIVO = 'N' where CADASTRO_ID = " + std::to_string(id));

  auto todos = pesquisa(FrmPesCadastro::kAtivos, FrmPesMod::kParecido, "paginada");
  EXPECT_EQ(todos->qryModelo.rowCount(), FrmPesCadastro::kPagina);
  EXPECT_TRUE(todos->maisLinhas);
  // The exact column list is compared, order included. A "select *" or an added FICHATEC would
  // break it, and with it the promise that the search stays light.
  std::vector<std::string> colunas;
  for (int c = 0; c < todos->qryModelo.columnCount(); ++c)
    colunas.push_back(todos->qryModelo.headerData(c, Qt::Horizontal).toString().toStdString());
  EXPECT_EQ(colunas, (std::vector<std::string>{"CADASTRO_ID", "NOME", "CPF_CNPJ", "TELEFONE", "FANTASIA", "CEP",
                                               "ATIVO", "nomecidade"}));
  todos->carregarMais();
  EXPECT_FALSE(todos->maisLinhas);
  auto lidos = nomes(todos->qryModelo);
  ASSERT_EQ(lidos.size(), static_cast<size_t>(kPessoas - 1));
  // Every number has four digits, so the order of the text is also the order of the numbers.
  // Sorted, without equal neighbours and with the full count means that reading on neither skipped
  // nor repeated a row where the pages meet.
  EXPECT_TRUE(std::is_sorted(lidos.begin(), lidos.end()));
  EXPECT_EQ(std::adjacent_find(lidos.begin(), lidos.end()), lidos.end());

  auto pp = pesquisa(FrmPesCadastro::kDesativados, FrmPesMod::kParecido, "paginada");
  ASSERT_EQ(nomes(pp->qryModelo), std::vector<std::string>{"PAGINADA 1140"});
  pp->AtivarClick();
  EXPECT_EQ(pp->estado, FrmPesCadastro::kAtivos);
  // The search after "Ativar" has to read beyond its first page to reach the person. With just one
  // page in the model, there would be no row to put the cursor on.
  EXPECT_GT(pp->qryModelo.rowCount(), FrmPesCadastro::kPagina);
  EXPECT_EQ(consulta_grade::valor(pp->qryModelo, pp->linhaAtual, "CADASTRO_ID").toLongLong(), id);
  // What the callers read of the chosen row.
  const auto escolhida = pp->linhaEscolhida();
  EXPECT_EQ(escolhida.text("NOME"), "PAGINADA 1140");
  EXPECT_EQ(escolhida.integer("CADASTRO_ID"), id);
  EXPECT_TRUE(escolhida.has("CPF_CNPJ"));
}

TEST_F(PeopleTest, ADuplicateDocumentAsksAndNoLeavesNoRow) {
  long long primeiro = novaPessoa("Ana Lima", "12345678909");
  const std::string pergunta =
      "O CPF/CNPJ : 12345678909 Encontra-se Cadastrado: \rNOME : Ana Lima\rDeseja Continuar?";
  {
    // Each editor lives in its own block, so it is gone before the table is counted and before the
    // next one opens.
    FrmCadCadastro e(*ctx, ui);
    e.FormCreate();
    e.FormActivate();
    e.qryEditCadastro.set("NOME", "Outra Ana");
    e.qryEditCadastro.set("CPF_CNPJ", "12345678909");
    ui.confirms = {false};
    // Leaving the field is what triggers the question. A no asks for the window to close with
    // Cancel and closes the record, so nothing remains that a later save could write.
    e.CPF_CNPJExit();
    EXPECT_EQ(ui.shown.back().text, pergunta);
    EXPECT_EQ(e.fecharSePedido(), ModalResult::Cancel);
    EXPECT_FALSE(e.qryEditCadastro.aberto());
  }
  EXPECT_EQ(scalar("select count(*) from cadastro where CPF_CNPJ = '12345678909'"), "1");
  {
    FrmCadCadastro e(*ctx, ui);
    e.FormCreate();
    e.FormActivate();
    e.qryEditCadastro.set("NOME", "Outra Ana");
    e.qryEditCadastro.set("CPF_CNPJ", "12345678909");
    ui.confirms = {true};
    e.CPF_CNPJExit();
    EXPECT_EQ(ui.shown.back().text, pergunta);
    // After a yes the editor carries on as usual. The document is not unique in the table: two
    // people may share it once the operator agrees, hence the count of 2 below.
    e.BtnGravarClick();
    EXPECT_EQ(e.fecharSePedido(), ModalResult::Ok);
    EXPECT_NE(e.idcadastro, primeiro);
  }
  EXPECT_EQ(scalar("select count(*) from cadastro where CPF_CNPJ = '12345678909'"), "2");
  // Editing an existing person never asks (the scripted operator has no answer left).
  FrmCadCadastro e(*ctx, ui);
  // A non-zero idcadastro set before FormCreate makes the editor open that person instead of a new
  // one. At this point two people hold the document, so a check that did not tell editing from
  // adding would surely ask.
  e.idcadastro = primeiro;
  e.FormCreate();
  e.FormActivate();
  e.CPF_CNPJExit();
  EXPECT_EQ(e.modalResult, ModalResult::None);
}

TEST_F(PeopleTest, ANewPersonGetsTheIdReadWhenTheEditorOpenedAndAnEmptyDocumentAsZeros) {
  FrmCadCadastro e(*ctx, ui);
  e.FormCreate();
  e.FormActivate();
  // The id is known as soon as the editor has opened, before anything is saved. The test holds on
  // to it and then looks the saved row up by it, so a save that took another id would find no row.
  const long long esperado = e.idcadastro;
  EXPECT_EQ(e.qryEditCadastro.texto("CADASTRO_ID"), std::to_string(esperado));
  e.qryEditCadastro.set("NOME", "Sem Documento");
  // Saved without leaving the document field and without a city. The eleven zeros must therefore
  // come from the save itself, and a natural person (type 0) needs no city.
  e.BtnGravarClick();
  EXPECT_EQ(scalar("select concat(CPF_CNPJ, '|', ATIVO, '|', SOCPF, '|', TIPO_PESSOA) from cadastro where "
                   "CADASTRO_ID = " + std::to_string(esperado)),
            "00000000000|S|N|0");
  EXPECT_EQ(e.resultado().integer("idcadastro"), esperado);
}

TEST_F(PeopleTest, SavingWithoutANameOrWithABadDateNamesTheFieldAndWritesNothing) {
  FrmCadCadastro e(*ctx, ui);
  e.FormCreate();
  e.FormActivate();
  // The same editor is used for all three attempts: a refused save has to leave the record open
  // with what was typed, so that the operator can correct it and save again.
  EXPECT_EQ(erroDe([&] { e.BtnGravarClick(); }), "O campo 'nome' deve ser preenchido.");
  e.qryEditCadastro.set("NOME", "Data Ruim");
  e.qryEditCadastro.set("NASCIMENTO", "31/02/2020");
  EXPECT_EQ(erroDe([&] { e.BtnGravarClick(); }), "NASCIMENTO: data inválida: '31/02/2020'");
  EXPECT_EQ(e.modalResult, ModalResult::None);
  // Ids up to 4 are left out of the count, so that people who were there before the test don't
  // disturb it.
  EXPECT_EQ(scalar("select count(*) from cadastro where CADASTRO_ID > 4"), "0");
  // 2020 is a leap year, so 29 February is a real date where 31 February was not. It goes in as
  // day/month/year and is stored as 2020-02-29.
  e.qryEditCadastro.set("NASCIMENTO", "29/02/2020");
  e.BtnGravarClick();
  EXPECT_EQ(scalar("select NASCIMENTO from cadastro where NOME = 'Data Ruim'"), "2020-02-29");
}

TEST_F(PeopleTest, EditingAPersonWritesWhatChangedAndKeepsTheRest) {
  long long id = novaPessoa("Carlos Dias", "11144477735");
  // FANTASIA and DATACAD are written behind the editor's back, before it opens. The test never
  // sets them in the editor, so finding them unchanged after the save shows that untouched fields
  // survive, the date even after its trip through the day/month/year form.
  db->session().exec("update cadastro set DATACAD = '2025-03-04', FANTASIA = 'Carlão' where CADASTRO_ID = " +
                     std::to_string(id));
  FrmCadCadastro e(*ctx, ui);
  e.idcadastro = id;
  e.FormCreate();
  e.FormActivate();
  EXPECT_EQ(e.qryEditCadastro.texto("DATACAD"), "04/03/2025");
  e.qryEditCadastro.set("TELEFONE", "(11) 5555-0000");
  e.qryEditCadastro.set("NOME", "Carlos Dias Filho");
  e.BtnGravarClick();
  EXPECT_EQ(scalar("select concat_ws('|', NOME, CPF_CNPJ, TELEFONE, FANTASIA, DATACAD) from cadastro where "
                   "CADASTRO_ID = " + std::to_string(id)),
            "Carlos Dias Filho|11144477735|(11) 5555-0000|Carlão|2025-03-04");
  EXPECT_EQ(scalar("select count(*) from cadastro where CADASTRO_ID > 4"), "1");
  // A person whose row has gone opens an empty editor.
  FrmCadCadastro g(*ctx, ui);
  // An id with no row behind it. Saving must then do nothing: if it inserted, an operator could
  // bring back a person somebody else has just removed.
  g.idcadastro = 4321;
  g.FormCreate();
  g.FormActivate();
  EXPECT_FALSE(g.qryEditCadastro.aberto());
  g.BtnGravarClick();
  EXPECT_EQ(scalar("select count(*) from cadastro where CADASTRO_ID = 4321"), "0");
}

TEST_F(PeopleTest, ValidarCPFSaysWhenTheDocumentIsValid) {
  FrmCadCadastro e(*ctx, ui);
  e.FormCreate();
  e.FormActivate();
  // For 111444777 the weighted sum is 162, and 162 * 10 mod 11 gives 3; with that digit the second
  // sum is 204, and 204 * 10 mod 11 gives 5. So 35 is the right ending, and the 36 tried below is
  // wrong in its last digit only.
  e.qryEditCadastro.set("CPF_CNPJ", "11144477735");
  e.ValidarCPFClick();
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"CPF Válido"});
  e.qryEditCadastro.set("CPF_CNPJ", "11144477736");
  e.ValidarCPFClick();
  ASSERT_EQ(ui.messages().size(), 2u);
  EXPECT_NE(ui.messages().back(), "CPF Válido");
}

TEST_F(PeopleTest, TheDocumentTypeSetsTheLabels) {
  const struct {
    int tipo;
    // The last member, figura, follows the type. A foreigner (2) has the labels of a natural
    // person (0) but a figure of his own, so the two cases are not interchangeable.
    FrmCadCadastro::Rotulos r;
  } casos[] = {
      {0, {"CPF", "Sexo", "RG", "Anivesário", "Estado Civil", "Titulo Eleitor", "Profissão", "Apelido", 0}},
      {1, {"CNPJ", "numero Conta", "Insc. Municipal", "Fundação", "Web site", "Insc. Estadual", "Ramo de Atividade",
           "Nome Fantasia", 1}},
      {2, {"CPF", "Sexo", "RG", "Anivesário", "Estado Civil", "Titulo Eleitor", "Profissão", "Apelido", 2}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.tipo);
    FrmCadCadastro e(*ctx, ui);
    e.tipoCadastro = c.tipo;
    e.FormCreate();
    e.FormActivate();
    const auto& r = e.rotulos;
    // Compared as one tuple, so a failure does not say which label differs; the trace above at
    // least names the type.
    EXPECT_EQ(std::tie(r.documento, r.sexo, r.rg, r.nascimento, r.estCivil, r.titulo, r.atividade, r.fantasia, r.figura),
              std::tie(c.r.documento, c.r.sexo, c.r.rg, c.r.nascimento, c.r.estCivil, c.r.titulo, c.r.atividade,
                       c.r.fantasia, c.r.figura));
    // Switches to the other kind while the editor is open: 1 goes to 0, and both 0 and 2 go to 1.
    // The labels have to follow at once, not just at opening.
    e.TIPO_PESSOAChange(c.tipo == 1 ? 0 : 1);
    EXPECT_EQ(e.rotulos.documento, c.tipo == 1 ? "CPF" : "CNPJ");
  }
}

// A ViaCEP service on loopback, with the editor's look-up pointed at it as the program's is, through
// CORVANEX_CEP_URL.
struct ViaCepFalso {
  // The order of the members matters. The lock, the reply and the list of paths come before the
  // server whose handler uses them; the server comes before the address that needs its port; the
  // address is in place before the look-up object is built. Destruction runs the other way, so the
  // server goes before the data its handler touches.
  std::mutex m;
  testsupport::FakeHttpServer::Reply resposta;
  std::vector<std::string> pedidos;  // the paths asked for
  // Records the path and answers with whatever reply is set at that moment. It takes the same lock
  // as responder, so a reply is never copied while it is being replaced.
  testsupport::FakeHttpServer server{[this](const testsupport::FakeHttpServer::Request& r) {
    std::lock_guard<std::mutex> l(m);
    pedidos.push_back(r.target);
    return resposta;
  }};
  testsupport::ScopedEnv endereco{"CORVANEX_CEP_URL", ("http://127.0.0.1:" + std::to_string(server.port()) + "/").c_str()};
  ConsultaCEPFyxo cep;
  // Gives the look-up the tests' common waiting time instead of its own, so that a slow machine
  // does not turn a good answer into a timeout.
  ViaCepFalso() { cep.componente().TimeOut = testsupport::kWaitMs; }
  // May be called again between requests; the new reply holds for each request until the next
  // call.
  void responder(int status, std::string corpo) {
    std::lock_guard<std::mutex> l(m);
    resposta = {status, {{"Content-Type", "application/json; charset=utf-8"}}, std::move(corpo)};
  }
};

TEST_F(PeopleTest, ThePostalCodeLookUpFillsTheEditorAndTheCity) {
  ViaCepFalso via;
  // The look-up object belongs to via, declared before the editor, so it is still there for as
  // long as the editor may call it.
  ctx->consultaCEP = &via.cep;
  via.responder(200, R"({"cep": "13015-904", "logradouro": "Rua Barão de Jaguara", "complemento": "de 1202 a 1500",
    "bairro": "Centro", "localidade": "Campinas", "uf": "SP", "ibge": "3509502"})");
  FrmCadCadastro e(*ctx, ui);
  e.FormCreate();
  e.FormActivate();
  e.qryEditCadastro.set("NOME", "Com CEP");
  // Typed without the hyphen. The field ends up as "13015-904", the form the service answers with,
  // while the path asked for holds just the digits.
  e.qryEditCadastro.set("CEP", "13015904");
  e.CEPExit();
  const auto& r = e.qryEditCadastro;
  EXPECT_EQ(r.texto("CEP"), "13015-904");
  EXPECT_EQ(r.texto("LOGRADOURO"), "Rua Barão de Jaguara");
  EXPECT_EQ(r.texto("COMPLEMENTO"), "de 1202 a 1500");
  EXPECT_EQ(r.texto("BAIRRO"), "Centro");
  // ENDERECO is put together from the parts with ", " before the complement. The space in front
  // belongs to the stored text and is compared as such.
  EXPECT_EQ(r.texto("ENDERECO"), " Rua Barão de Jaguara, de 1202 a 1500");
  EXPECT_EQ(e.EdtCidade, "Campinas");
  EXPECT_EQ(e.EdtUf, "SP");
  EXPECT_EQ(e.edtCodCidade, "3509502");
  EXPECT_EQ(via.pedidos, std::vector<std::string>{"/ws/13015904/json"});
  // The reply says nothing about a country. BRASIL and 1058 have to come from the city, which is
  // found through the IBGE code in the reply.
  EXPECT_EQ(e.edtPais, "BRASIL");
  EXPECT_EQ(e.edtCodPais, "1058");
  EXPECT_EQ(r.texto("CIDADE_ID"), scalar("select CIDADE_ID from cidades where COD_IBGE_CIDADE = 3509502"));
  e.BtnGravarClick();
  EXPECT_EQ(scalar("select concat(CEP, '|', BAIRRO, '|', CIDADE_ID) from cadastro where NOME = 'Com CEP'"),
            "13015-904|Centro|" + scalar("select CIDADE_ID from cidades where COD_IBGE_CIDADE = 3509502"));
}

TEST_F(PeopleTest, AFailingPostalCodeServiceShowsItsMessageAndKeepsWhatWasTyped) {
  ViaCepFalso via;
  ctx->consultaCEP = &via.cep;
  const struct {
    int status;
    const char* corpo;
    bool erro;  // an error shown; otherwise nothing was found and nothing changes
  } casos[] = {
      {500, "", true}, {500, "{\"erro\": true}", true}, {404, "not found", true},
      {200, "not json", true}, {200, "{\"erro\": true}", false}, {200, "", false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.corpo);
    via.responder(c.status, c.corpo);
    FrmCadCadastro e(*ctx, ui);
    e.FormCreate();
    e.FormActivate();
    e.qryEditCadastro.set("CEP", "01310-100");
    e.qryEditCadastro.set("LOGRADOURO", "Digitado");
    std::string erro = erroDe([&] { e.CEPExit(); });
    // erroDe gives "(nenhum erro)" when nothing was thrown, so the comparison turns its text into
    // the yes or no of the table. In both outcomes the fields checked below keep what was typed
    // and no city is set.
    EXPECT_EQ(erro != "(nenhum erro)", c.erro) << erro;
    EXPECT_EQ(e.qryEditCadastro.texto("LOGRADOURO"), "Digitado");
    EXPECT_EQ(e.qryEditCadastro.texto("CEP"), "01310-100");
    EXPECT_EQ(e.qryEditCadastro.texto("CIDADE_ID"), "");
  }
}

TEST_F(PeopleTest, TheCityButtonTakesThePickersCity) {
  FrmCadCadastro e(*ctx, ui);
  e.FormCreate();
  e.FormActivate();
  // The picker's scripted answer: true for accepted, then the values under the names the editor
  // reads. They are the picker's own names, "cidade", "codigo" and "uf", and must stay in step
  // with what the picker's resultado gives.
  ui.windowResults.push_back({true, {{"cidade", "Campinas"}, {"codigo", "3509502"}, {"uf", "SP"}}});
  e.btnCidadeClick();
  EXPECT_EQ(ui.windows.back().window, janela::FrmVisCidade);
  EXPECT_EQ(std::tie(e.EdtCidade, e.edtCodCidade, e.EdtUf),
            std::make_tuple(std::string("Campinas"), std::string("3509502"), std::string("SP")));
}

TEST_F(PeopleTest, TheCityPickerFiltersByStateAndName) {
  FrmVisCidade c(*ctx, ui);
  c.FormCreate();
  EXPECT_EQ(c.lblCaptionForm, "Cidades do Brasil");
  // The 5570 municipalities and the place abroad of each of 23 countries.
  EXPECT_EQ(c.DtsModelo.rowCount(), 5570 + 23);
  // The name is only set here; the search runs with cmbUFChange, which takes both the name and the
  // state. That is why each later change of edtCidade is followed by such a call.
  c.edtCidade = "campinas";
  c.cmbUFChange("SP");
  std::vector<std::string> cidades;
  for (int i = 0; i < c.DtsModelo.rowCount(); ++i)
    cidades.push_back(consulta_grade::valor(c.DtsModelo, i, "NOME_CIDADE").toString().toStdString());
  // "Campinas do Piauí" and "Campinas do Sul" are of other states.
  ASSERT_EQ(cidades, std::vector<std::string>{"Campinas"});
  // "UF", the combo's own heading, stands for no state at all. With it the three places whose
  // names contain "campinas" are found, where SP gave one.
  c.cmbUFChange("UF");
  EXPECT_EQ(c.DtsModelo.rowCount(), 3);
  // Typed text is a value: quotes and backslashes are matched as they are; "%" and "_" are the
  // operator's wildcards.
  const struct {
    const char* nome;
    const char* uf;
    std::string linhas;
  } casos[] = {
      {"d'oeste", "UF", scalar("select count(*) from cidades where NOME_CIDADE like '%d''oeste%'")},
      {"são paulo", "SP", "1"}, {"' OR '1'='1", "UF", "0"}, {"%", "UF", scalar("select count(*) from cidades")},
      {"_", "UF", scalar("select count(*) from cidades")}, {"\\", "UF", "0"},
  };
  // The expected count comes from the same database. Were it 0, a picker that finds nothing for a
  // quoted name would pass, so the test first makes sure there is something to find.
  ASSERT_NE(casos[0].linhas, "0");
  for (const auto& caso : casos) {
    c.edtCidade = caso.nome;
    c.cmbUFChange(caso.uf);
    EXPECT_EQ(std::to_string(c.DtsModelo.rowCount()), caso.linhas) << caso.nome;
  }
  c.edtCidade = "campinas";
  c.cmbUFChange("SP");
  // Moving to a row is what fills uf, pais and cod_pais, and the picker hands back the row it
  // stands on. The test calls it by hand as there is no grid to do so.
  c.linhaMudou(0);
  EXPECT_EQ(c.uf, "SP");
  EXPECT_EQ(c.pais, "BRASIL");
  EXPECT_EQ(c.cod_pais, "1058");
  ModalResult r = c.fechar();
  EXPECT_EQ(r, ModalResult::Ok);
  EXPECT_EQ(c.resultado().text("cidade"), cidades.front());
}

TEST_F(PeopleTest, TheGoodsHistoryShowsEachItemUnderItsOwnDocument) {
  long long pessoa = novaPessoa("Cliente Historico");
  auto& s = db->session();
  s.exec("insert into produto (produto_id, DESCRICAO, xProd) values (40, 'Parafuso', 'Parafuso'), "
         "(41, 'Porca', 'Porca'), (42, 'Arruela', 'Arruela')");
  s.exec("insert into nota (NOTA_ID, CADASTRO_ID, VALOR, DATA, TIPONOTA, NUM_NOTA) values (70, " +
         std::to_string(pessoa) + ", 30, '2026-01-05', -1, '70')");
  // Quantities of goods going out are stored as negative numbers; the history shows them without
  // the sign, so -3 here is the 3 expected below.
  s.exec("insert into movimento_estoque (PRODUTO_ID, DATA, QUANTIDADE, ORIGEM, ORIGEM_ID, VALORVENDA) values "
         "(40, '2026-01-05', -3, 'NOTA_SAIDA', '70', 10)");
  // Two fiscal documents whose item rows' ids are not their own ids: an item row leads to its note.
  s.exec("insert into nfe_dados (NFE_DADOS_ID, CADASTRO_ID, NUMERO, DATA_EMI, VALOR_NF) values (5, " +
         std::to_string(pessoa) + ", 501, '2026-01-06', 100), (6, " + std::to_string(pessoa) +
         ", 502, '2026-01-07', 200)");
  // The ids are crossed on purpose: item row 6 belongs to document 5 and item row 5 to document 6.
  // Taking ORIGEM_ID for the document's id would list Porca under 502 and Arruela under 501; going
  // through this table gives 501 and 502 the right way round.
  s.exec("insert into nfe_produto_nota (NFE_PRODUTO_NOTA_ID, NFE_DADOS_ID) values (6, 5), (5, 6)");
  s.exec("insert into movimento_estoque (PRODUTO_ID, DATA, QUANTIDADE, ORIGEM, ORIGEM_ID, VALORVENDA) values "
         "(41, '2026-01-06', -2, 'NFE_PRODUT', '6', 50), (42, '2026-01-07', -4, 'NFE_PRODUT', '5', 50)");
  FrmVisCompraCadastro h(*ctx, ui);
  h.idcadastro = pessoa;
  h.FormCreate();
  h.FormShow();
  std::vector<std::string> linhas;
  for (int i = 0; i < h.DtsModelo.rowCount(); ++i) {
    auto v = [&](const char* c) { return consulta_grade::valor(h.DtsModelo, i, c).toString().toStdString(); };
    linhas.push_back(v("TIPO") + " " + v("NUMERO") + " " + v("DESCRICAO") + " " + v("QTD"));
  }
  EXPECT_EQ(linhas, (std::vector<std::string>{"NOTA SAIDA 70 Parafuso 3", "NOTA FISCAL 501 Porca 2",
                                              "NOTA FISCAL 502 Arruela 4"}));
}

// A person's goods over the days around the opening period: a sales note every day with two lines,
// a fiscal document every third day with two; on 01/12/2025 two notes numbered 9 and 10 and two
// documents numbered 9 and 10 (a note's number is text, a document's a number). Another person's
// note and lines lie in the period too. `linhas` holds, in the list's order, every line of the
// person as "date kind number product".
class GoodsHistoryTest : public PeopleTest {
 protected:
  // One expected line with the keys it is sorted by, kept apart from the finished text since that
  // text does not sort in the list's order.
  struct Linha {
    platform::Date data;
    int tipo;  // 0 a sales note, 1 a fiscal document
    std::string numero;
    // The last sort key: the note's id for a sales note, the item row's id for a fiscal document.
    long long doc;
    std::string texto;
  };

  void SetUp() override {
    PeopleTest::SetUp();
    // Has to be set before any goods are added, as item compares against it to decide whether a
    // line is expected.
    pessoa = novaPessoa("Cliente Periodo");
    const long long outra = novaPessoa("Outra Pessoa");
    // Running counters: every line gets a product of its own, so its name tells it apart from all
    // the others, and notes and documents draw their ids from one sequence.
    long long produto = 100, doc = 1000;
    auto& s = db->session();
    auto nota = [&](long long quem, const platform::Date& d, const std::string& numero, int itens) {
      ++doc;
      s.exec("insert into nota (NOTA_ID, CADASTRO_ID, VALOR, DATA, TIPONOTA, NUM_NOTA) values (" + std::to_string(doc) +
             ", " + std::to_string(quem) + ", 10, '" + platform::toIsoDate(d) + "', -1, '" + numero + "')");
      for (int i = 0; i < itens; ++i) item(quem, d, 0, numero, "NOTA_SAIDA", std::to_string(doc), ++produto);
    };
    auto documento = [&](long long quem, const platform::Date& d, int numero, int itens) {
      ++doc;
      s.exec("insert into nfe_dados (NFE_DADOS_ID, CADASTRO_ID, NUMERO, DATA_EMI, VALOR_NF) values (" +
             std::to_string(doc) + ", " + std::to_string(quem) + ", " + std::to_string(numero) + ", '" +
             platform::toIsoDate(d) + "', 20)");
      for (int i = 0; i < itens; ++i) {
        // Ten ids are set aside per document, so document 1002 has items 10020 and 10021. The item
        // ids are therefore never equal to the document's own, and a mix-up of the two would show.
        const long long itemId = doc * 10 + i;
        s.exec("insert into nfe_produto_nota (NFE_PRODUTO_NOTA_ID, NFE_DADOS_ID) values (" + std::to_string(itemId) +
               ", " + std::to_string(doc) + ")");
        item(quem, d, 1, std::to_string(numero), "NFE_PRODUT", std::to_string(itemId), ++produto);
      }
    };
    int k = 0;
    // Starts ten days before the opening period and ends eight days after it, so a window that
    // ignored either limit would show lines too many. On the first day k is 0, which gives note
    // 300 and document 500.
    for (platform::Date d(2025, 10, 5); d <= platform::Date(2026, 1, 20); d = d.addDays(1), ++k) {
      nota(pessoa, d, std::to_string(300 + k), 2);
      if (k % 3 == 0) documento(pessoa, d, 500 + k, 2);
    }
    const platform::Date dia(2025, 12, 1);
    // 1 December is the day with k = 57, so it already has note 357 and document 557. Notes and
    // documents 9 and 10 are added in the opposite order to the expected one, so that order of
    // insertion cannot pass for sorting.
    nota(pessoa, dia, "9", 1);
    nota(pessoa, dia, "10", 2);
    documento(pessoa, dia, 10, 1);
    documento(pessoa, dia, 9, 1);
    // Somebody else's goods on the same day. They go into the database but not into linhas_, so a
    // list that forgets to filter by person fails.
    nota(outra, dia, "77", 2);
    documento(outra, dia, 78, 1);
    // Day first, then notes before documents, then the number. A document's number compares as a
    // number (9 before 10), a note's as text ("10" before "357" before "9"). The two lines of one
    // note are equal in every key, and the stable sort leaves them in the order they were added.
    std::stable_sort(linhas_.begin(), linhas_.end(), [](const Linha& a, const Linha& b) {
      if (a.data != b.data) return a.data < b.data;
      if (a.tipo != b.tipo) return a.tipo < b.tipo;
      if (a.tipo == 1 && a.numero != b.numero) return std::stoll(a.numero) < std::stoll(b.numero);
      if (a.numero != b.numero) return a.numero < b.numero;
      return a.doc < b.doc;
    });
  }

  // Adds a product and its stock movement, and notes the expected line when the goods are the
  // person's. OrigemId has to be a number written as text: the database gets it as text, the sort
  // key is read back from it.
  void item(long long quem, const platform::Date& d, int tipo, const std::string& numero, const char* origem,
            const std::string& origemId, long long produto) {
    const std::string nome = "ITEM " + std::to_string(produto);
    auto& s = db->session();
    s.exec("insert into produto (produto_id, DESCRICAO, xProd) values (" + std::to_string(produto) + ", '" + nome +
           "', '" + nome + "')");
    s.exec("insert into movimento_estoque (PRODUTO_ID, DATA, QUANTIDADE, ORIGEM, ORIGEM_ID, VALORVENDA) values (" +
           std::to_string(produto) + ", '" + platform::toIsoDate(d) + "', -1, '" + origem + "', '" + origemId +
           "', 5)");
    if (quem == pessoa)
      linhas_.push_back({d, tipo, numero, std::stoll(origemId),
                         platform::formatDate(d) + (tipo ? " NOTA FISCAL " : " NOTA SAIDA ") + numero + " " + nome});
  }

  // The person's lines of [ini, fim], in the list's order.
  std::vector<std::string> linhasDe(const platform::Date& ini, const platform::Date& fim) const {
    std::vector<std::string> out;
    for (const Linha& l : linhas_)
      if (l.data >= ini && l.data <= fim) out.push_back(l.texto);
    return out;
  }

  static std::vector<std::string> mostradas(const FrmVisCompraCadastro& h) {
    std::vector<std::string> out;
    for (int i = 0; i < h.DtsModelo.rowCount(); ++i) {
      auto v = [&](const char* c) { return consulta_grade::valor(h.DtsModelo, i, c); };
      // The model gives a Qt date. It is turned into the program's own date so that both sides of
      // the comparison are written by the same formatDate.
      const QDate d = v("DATA").toDate();
      out.push_back(platform::formatDate(platform::Date(d.year(), d.month(), d.day())) + " " +
                    v("TIPO").toString().toStdString() + " " + v("NUMERO").toString().toStdString() + " " +
                    v("DESCRICAO").toString().toStdString());
    }
    return out;
  }

  // The window as the people list's "Movimentações > Mercadorias" opens it.
  std::unique_ptr<FrmVisCompraCadastro> abrir() {
    auto h = std::make_unique<FrmVisCompraCadastro>(*ctx, ui);
    h->FormCreate();
    // The person and the title must be there before FormShow, which loads the list and adds the
    // period to the title.
    h->idcadastro = pessoa;
    h->lblCaptionForm = "Compras de : Cliente Periodo";
    h->FormShow();
    return h;
  }

  long long pessoa = 0;

 private:
  std::vector<Linha> linhas_;
};

TEST_F(GoodsHistoryTest, TheGoodsOpenOnTheLast90DaysAPageAtATimeAndScrollingReachesEveryLine) {
  auto h = abrir();
  // 15 October to 12 January with both ends counted is 17 + 30 + 31 + 12 = 90 days.
  EXPECT_EQ(h->dataini, platform::Date(2025, 10, 15));
  EXPECT_EQ(h->datafim, platform::Date(2026, 1, 12));
  EXPECT_EQ(h->lblCaptionForm, "Compras de : Cliente Periodo \u2014 15/10/2025 a 12/01/2026");
  const auto esperadas = linhasDe(platform::Date(2025, 10, 15), platform::Date(2026, 1, 12));
  // There are 245 lines: two for each of the 90 daily notes, two for each of the 30 documents, and
  // the five extra ones of 1 December. More than 200 are needed for the list to be read on twice.
  ASSERT_GT(esperadas.size(), 200u);
  // The first page: the period's first 100 lines, in order.
  EXPECT_EQ(mostradas(*h), std::vector<std::string>(esperadas.begin(), esperadas.begin() + 100));
  EXPECT_TRUE(h->maisLinhas);
  int paginas = 0;
  // The limit of ten keeps a maisLinhas that never turns false from hanging the test; the count
  // then fails below instead.
  while (h->maisLinhas && paginas < 10) {
    h->carregarMais();
    ++paginas;
  }
  EXPECT_EQ(paginas, 2);  // 100, then 200, then 400 rows asked for
  EXPECT_EQ(mostradas(*h), esperadas);
}

TEST_F(GoodsHistoryTest, PesquisarShowsOnlyThePeriodAskedInThePeriodDialog) {
  auto h = abrir();
  // What the period dialog will answer. It must be set before pesquisar, which opens the dialog
  // and uses its result straight away.
  ui.windowResults = {WindowResult{true, {{"DateEdit1", "01/11/2025"}, {"DateEdit2", "01/12/2025"}}}};
  h->pesquisar();
  ASSERT_EQ(ui.windows.size(), 1u);
  EXPECT_EQ(ui.windows[0].window, janela::FrmFilNfe);
  // The dialog is given the period now shown, so the operator starts from it and not from empty
  // dates.
  EXPECT_EQ(ui.windows[0].args, (WindowArgs{{"DateEdit1", "15/10/2025"}, {"DateEdit2", "12/01/2026"}}));
  EXPECT_EQ(h->lblCaptionForm, "Compras de : Cliente Periodo \u2014 01/11/2025 a 01/12/2025");
  const auto esperadas = linhasDe(platform::Date(2025, 11, 1), platform::Date(2025, 12, 1));
  while (h->maisLinhas) h->carregarMais();
  EXPECT_EQ(mostradas(*h), esperadas);
  // The last day's sales notes by their number's text ("10" before "9"), then its documents by
  // number (9 before 10).
  std::vector<std::string> ultimoDia;
  // The day has nine lines: five of notes (two of 10, two of 357, one of 9) and four of documents
  // (9, 10 and two of 557). The product's name is cut off, leaving the day, the kind and the
  // number to compare.
  for (auto it = esperadas.end() - 9; it != esperadas.end(); ++it) ultimoDia.push_back(it->substr(0, it->rfind(" ITEM")));
  EXPECT_EQ(ultimoDia, (std::vector<std::string>{"01/12/2025 NOTA SAIDA 10", "01/12/2025 NOTA SAIDA 10",
                                                 "01/12/2025 NOTA SAIDA 357", "01/12/2025 NOTA SAIDA 357",
                                                 "01/12/2025 NOTA SAIDA 9",
                                                 "01/12/2025 NOTA FISCAL 9", "01/12/2025 NOTA FISCAL 10",
                                                 "01/12/2025 NOTA FISCAL 557", "01/12/2025 NOTA FISCAL 557"}));
}

TEST_F(GoodsHistoryTest, AFiscalDocumentsLineStaysListedAfterItsProductWasDeleted) {
  // The one item of document 9 of 1 December lost its product since.
  QSqlQuery q = db->session().query(
      "select me.PRODUTO_ID from nfe_dados d join nfe_produto_nota i on (i.NFE_DADOS_ID = d.NFE_DADOS_ID) "
      "join movimento_estoque me on (me.ORIGEM = 'NFE_PRODUT' and me.ORIGEM_ID = cast(i.NFE_PRODUTO_NOTA_ID as char)) "
      "where d.NUMERO = 9 and d.CADASTRO_ID = " +
      std::to_string(pessoa));
  ASSERT_TRUE(q.next());
  const long long produto = q.value(0).toLongLong();
  ASSERT_GT(produto, 0);
  // Just the product goes; its movement and its item row stay. A list that demanded a product for
  // every movement would drop the line.
  db->session().exec("delete from produto where produto_id = " + std::to_string(produto));
  auto h = abrir();
  ui.windowResults = {WindowResult{true, {{"DateEdit1", "01/12/2025"}, {"DateEdit2", "01/12/2025"}}}};
  h->pesquisar();
  while (h->maisLinhas) h->carregarMais();
  auto esperadas = linhasDe(platform::Date(2025, 12, 1), platform::Date(2025, 12, 1));
  const std::string apagada = "01/12/2025 NOTA FISCAL 9 ITEM " + std::to_string(produto);
  // The line is changed in place, not removed: it must keep its position among the day's lines,
  // with its description empty and the separating space left at the end.
  const auto linha = std::find(esperadas.begin(), esperadas.end(), apagada);
  ASSERT_NE(linha, esperadas.end());
  *linha = "01/12/2025 NOTA FISCAL 9 ";
  EXPECT_EQ(mostradas(*h), esperadas);
}

TEST_F(GoodsHistoryTest, AnUpsideDownOrCancelledPeriodLeavesTheListAsItWas) {
  auto h = abrir();
  const auto antes = mostradas(*h);
  const std::string titulo = h->lblCaptionForm;
  // Two answers, used one after the other: an accepted period whose start is after its end, then a
  // cancelled dialog.
  ui.windowResults = {WindowResult{true, {{"DateEdit1", "20/12/2025"}, {"DateEdit2", "10/12/2025"}}},
                      WindowResult{false, {}}};
  for (int vez = 0; vez < 2; ++vez) {
    SCOPED_TRACE(vez);
    h->pesquisar();
    EXPECT_EQ(h->dataini, platform::Date(2025, 10, 15));
    EXPECT_EQ(h->datafim, platform::Date(2026, 1, 12));
    EXPECT_EQ(h->lblCaptionForm, titulo);
    EXPECT_EQ(mostradas(*h), antes);
  }
  // The dialog did open both times, so the list stayed as it was because of the answers and not
  // because pesquisar did nothing.
  EXPECT_EQ(ui.windows.size(), 2u);
}

// "Salvar" checks a company's "Insc. Estadual" with the NF-e's own validator for the state of the
// chosen city: a refusal names the state and the box, in the validator's words, and writes nothing.
TEST_F(PeopleTest, AStateRegistrationIsCheckedForTheCitysStateAtSalvar) {
  struct Caso {
    int tipo;
    const char* ie;
    const char* ibge;  // "": no city chosen
    const char* uf;    // the state it is refused for; nullptr: saved
  };
  // For RJ, 1234567 under the weights 2, 7, 6, 5, 4, 3, 2 sums to 106, which leaves 7 modulo 11,
  // so its digit would be 4 and not 8. For 9999999 the sum is 261, which leaves 8, and the digit 3
  // is right.
  const Caso casos[] = {
      {1, "12345678", "3304557", "RJ"},
      {1, "99999993", "3304557", nullptr},
      {1, "110.042.490.114", "3550308", nullptr},
      {1, "110042490115", "3550308", "SP"},
      {1, "062.307.904.0081", "3106200", nullptr},
      {1, "110042490114", "3106200", "MG"},  // valid in SP, not in MG
      {1, "ABC123", "3550308", "SP"},
      {1, "", "3304557", nullptr},
      {1, "ISENTO", "3304557", nullptr},
      {1, " isento ", "3304557", nullptr},
      {1, "", "", nullptr},
      // A natural person's and a foreigner's box holds no registration the NF-e reads.
      {0, "12345678", "3304557", nullptr},
      {2, "12345678", "9999999", nullptr},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.tipo) + " " + c.ie + " " + c.ibge);
    // The name ties each row to its case. The first case and the later natural person share a
    // name; the refusal has to come first, since it expects no row of that name and the other one
    // leaves one.
    const std::string nome = std::string("EMPRESA ") + c.ie + " " + c.ibge;
    FrmCadCadastro e(*ctx, ui);
    e.tipoCadastro = c.tipo;
    e.FormCreate();
    e.FormActivate();
    e.qryEditCadastro.set("NOME", nome);
    e.qryEditCadastro.set("INSCEST", c.ie);
    // Picks the city by its IBGE code. An empty code matches no city, so the editor is left
    // without one.
    for (const auto& cidade : e.qryLookCidade)
      if (cidade.COD_IBGE_CIDADE == c.ibge) e.CIDADE_IDChange(cidade.CIDADE_ID);
    std::string legenda, mensagem;
    // The box and the message are taken from the exception, and both stay empty when the save
    // succeeds. Other kinds of exception are not caught and fail the test.
    try {
      e.BtnGravarClick();
    } catch (const platform::FieldError& erro) {
      legenda = erro.caption();
      mensagem = erro.what();
    }
    if (!c.uf) {
      EXPECT_EQ(mensagem, "");
      EXPECT_EQ(e.fecharSePedido(), ModalResult::Ok);
      EXPECT_EQ(scalar("select INSCEST from cadastro where NOME = '" + nome + "'"), c.ie);
      continue;
    }
    EXPECT_EQ(legenda, "Insc. Estadual");
    // The validator's reason, without its own words for what the message says already.
    std::string motivo = fiscal::FyxoValidador::ValidarIE(c.ie, c.uf);
    const std::string prefixo = "Insc.Estadual inválida para " + std::string(c.uf) + " ";
    // Strips the validator's opening words only when the reason starts with them. Other reasons
    // are expected whole, as the editor's message is.
    if (motivo.rfind(prefixo, 0) == 0) motivo.erase(0, prefixo.size());
    EXPECT_EQ(mensagem, "Inscrição estadual inválida para " + std::string(c.uf) + ": " + motivo);
    EXPECT_EQ(e.modalResult, ModalResult::None);
    EXPECT_EQ(scalar("select count(*) from cadastro where NOME = '" + nome + "'"), "0");
  }

  // The loop above takes its expected reason from the validator itself. Here two messages are
  // written out in full, so that a change in the validator's words is noticed.
  FrmCadCadastro rj(*ctx, ui);
  rj.tipoCadastro = 1;
  rj.FormCreate();
  rj.FormActivate();
  rj.qryEditCadastro.set("NOME", "CARIOCA LTDA");
  rj.qryEditCadastro.set("INSCEST", "12345678");
  for (const auto& cidade : rj.qryLookCidade)
    if (cidade.COD_IBGE_CIDADE == "3304557") rj.CIDADE_IDChange(cidade.CIDADE_ID);
  EXPECT_EQ(erroDe([&] { rj.BtnGravarClick(); }), "Inscrição estadual inválida para RJ: Dígito verificador inválido.");
  rj.qryEditCadastro.set("INSCEST", "12.345.6X8");
  EXPECT_EQ(erroDe([&] { rj.BtnGravarClick(); }),
            "Inscrição estadual inválida para RJ: Caracteres inválidos na Inscrição Estadual");

  // A registration with no city to check it against waits for the city; then it is checked.
  FrmCadCadastro e(*ctx, ui);
  // 99999993 is valid for RJ, but without a city there is no state to check it for. The save must
  // stop and point at the city box instead of letting the number through unchecked.
  e.tipoCadastro = 1;
  e.FormCreate();
  e.FormActivate();
  e.qryEditCadastro.set("NOME", "SEM CIDADE LTDA");
  e.qryEditCadastro.set("INSCEST", "99999993");
  try {
    e.BtnGravarClick();
    // Reached only if the save did not throw; without this line a missing refusal would pass
    // unseen here.
    ADD_FAILURE();
  } catch (const platform::FieldError& erro) {
    EXPECT_EQ(erro.caption(), "Município");
    EXPECT_EQ(std::string(erro.what()), "Escolha o município: a inscrição estadual é conferida para o estado dele.");
  }
  EXPECT_EQ(scalar("select count(*) from cadastro where NOME = 'SEM CIDADE LTDA'"), "0");
  for (const auto& cidade : e.qryLookCidade)
    if (cidade.COD_IBGE_CIDADE == "3304557") e.CIDADE_IDChange(cidade.CIDADE_ID);
  e.BtnGravarClick();
  EXPECT_EQ(scalar("select INSCEST from cadastro where NOME = 'SEM CIDADE LTDA'"), "99999993");

  // An existing company is checked as it is saved again, for the city it now holds.
  FrmCadCadastro a(*ctx, ui);
  // tipoCadastro is not set: the editor has to learn from the stored row that this is a company,
  // or the check would be skipped.
  a.idcadastro = e.idcadastro;
  a.FormCreate();
  a.FormActivate();
  for (const auto& cidade : a.qryLookCidade)
    if (cidade.COD_IBGE_CIDADE == "3550308") a.CIDADE_IDChange(cidade.CIDADE_ID);
  EXPECT_EQ(erroDe([&] { a.BtnGravarClick(); }).rfind("Inscrição estadual inválida para SP: ", 0), 0u);
  // The new city was chosen in the editor but the save was refused, so the stored row must still
  // point to the city in RJ.
  EXPECT_EQ(scalar("select c.UF_SIGLA from cadastro p join cidades c on c.CIDADE_ID = p.CIDADE_ID where p.NOME = "
                   "'SEM CIDADE LTDA'"),
            "RJ");
}

TEST_F(PeopleTest, AForeignPersonIsSavedOnlyAtTheCityAbroadOfACountry) {
  // The city list holds the place abroad once per country, named by its country.
  FrmCadCadastro e(*ctx, ui);
  e.tipoCadastro = 2;
  e.FormCreate();
  e.FormActivate();
  // Keyed by country code. Looking up a missing key in the map gives an empty text, so an absent
  // country fails the comparisons below; the test for Brazil uses count for this reason.
  std::map<std::string, std::string> paises;  // COD_PAIS → the list's description
  for (const auto& c : e.qryLookCidade)
    if (c.COD_IBGE_CIDADE == "9999999") {
      EXPECT_EQ(c.NOME_CIDADE, "EXTERIOR");
      EXPECT_EQ(c.UF_SIGLA, "EX");
      EXPECT_NE(c.COD_PAIS, "1058");
      EXPECT_EQ(c.DESCRICAO_MUNICIPIO, "EXTERIOR-EX - 9999999 (" + c.PAIS + ")");
      paises[c.COD_PAIS] = c.DESCRICAO_MUNICIPIO;
    }
  EXPECT_EQ(paises["639"], "EXTERIOR-EX - 9999999 (ARGENTINA)");
  EXPECT_EQ(paises["2496"], "EXTERIOR-EX - 9999999 (ESTADOS UNIDOS)");
  EXPECT_EQ(paises.count("1058"), 0u);

  struct Caso {
    const char* nome;
    const char* ibge;  // "": no city chosen
    bool salvo;
  } casos[] = {{"SEM CIDADE", "", false}, {"EM SAO PAULO", "3550308", false}, {"NO EXTERIOR", "9999999", true}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const std::string nome = std::string("ESTRANGEIRO ") + c.nome;
    FrmCadCadastro ed(*ctx, ui);
    ed.tipoCadastro = 2;
    ed.FormCreate();
    ed.FormActivate();
    ed.qryEditCadastro.set("NOME", nome);
    // Many rows share the code 9999999, one for each country, so the country code is needed as
    // well: 639 leaves Argentina alone, and 1058 lets São Paulo through for the case that must be
    // refused.
    for (const auto& cidade : ed.qryLookCidade)
      if (cidade.COD_IBGE_CIDADE == c.ibge && (cidade.COD_PAIS == "639" || cidade.COD_PAIS == "1058"))
        ed.CIDADE_IDChange(cidade.CIDADE_ID);
    std::string legenda, mensagem;
    try {
      ed.BtnGravarClick();
    } catch (const platform::FieldError& erro) {
      legenda = erro.caption();
      mensagem = erro.what();
    }
    if (c.salvo) {
      EXPECT_EQ(mensagem, "");
      EXPECT_EQ(scalar("select ci.PAIS from cadastro c join cidades ci using (CIDADE_ID) where c.NOME = '" + nome + "'"),
                "ARGENTINA");
      continue;
    }
    EXPECT_EQ(legenda, FrmCadCadastro::kLegendaMunicipio);
    EXPECT_EQ(mensagem, "Para um estrangeiro, escolha a cidade EXTERIOR do país.");
    EXPECT_EQ(ed.modalResult, ModalResult::None);
    EXPECT_EQ(scalar("select count(*) from cadastro where NOME = '" + nome + "'"), "0");
  }
}

TEST_F(PeopleTest, AForeignPersonsCountryIsTheOneChosenInPaisNeverTheFirstRowOfTheCodeAbroad) {
  const struct {
    const char* nome;
    const char* pais;  // chosen in "País" ("": none)
    const char* cep;   // its look-up answers the code abroad
    const char* esperado;  // the stored country ("": refused)
  } casos[] = {
      {"COMPRADOR ARGENTINO", "ARGENTINA", "", "ARGENTINA"},
      {"COMPRADOR PELO CODIGO", "2496", "", "ESTADOS UNIDOS"},
      // The code 9999999 names no country: it picks none, and the save asks for one.
      {"COMPRADOR SEM PAIS", "", "99999-999", ""},
      // Chosen, then the look-up of the code abroad: the chosen country stays.
      {"COMPRADOR URUGUAIO", "uruguai", "99999-999", "URUGUAI"},
  };
  // Answers every postal code with the place abroad, without a server. The reply names no country,
  // which is the situation the last two cases are about.
  struct CepExterior : ConsultaCEP {
    std::vector<EnderecoCEP> BuscarPorCEP(const std::string&) override {
      EnderecoCEP e;
      e.CEP = "99999-999";
      e.Municipio = "EXTERIOR";
      e.UF = "EX";
      e.IBGE_Municipio = "9999999";
      return {e};
    }
  } cep;
  ConsultaCEP* antes = ctx->consultaCEP;
  ctx->consultaCEP = &cep;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    FrmCadCadastro ed(*ctx, ui);
    ed.tipoCadastro = 2;
    ed.FormCreate();
    ed.FormActivate();
    // Every country once, by name.
    const auto paises = ed.paises();
    // Each country has one row with the state EX, so the number of those rows is the number of
    // entries the box should offer.
    EXPECT_EQ(paises.size(), static_cast<size_t>(std::count_if(ed.qryLookCidade.begin(), ed.qryLookCidade.end(),
                                                               [](const auto& x) { return x.UF_SIGLA == "EX"; })));
    ed.qryEditCadastro.set("NOME", c.nome);
    if (*c.pais) {
      const auto pais = ed.paisPorNome(c.pais);
      ASSERT_TRUE(pais);
      // The country is chosen through its row abroad: what is handed over is that row's city id,
      // and it is through CIDADE_ID that the saved person's country is found again.
      ed.PaisChange(pais->CIDADE_ID);
    }
    if (*c.cep) {
      ed.qryEditCadastro.set("CEP", c.cep);
      // Runs after the country was chosen. A look-up that picked a city by the code alone would
      // take some row of 9999999 and replace URUGUAI with it.
      ed.CEPExit();
    }
    std::string mensagem;
    try {
      ed.BtnGravarClick();
    } catch (const platform::FieldError& erro) {
      mensagem = erro.what();
    }
    if (!*c.esperado) {
      EXPECT_EQ(mensagem, "Para um estrangeiro, escolha a cidade EXTERIOR do país.");
      continue;
    }
    EXPECT_EQ(mensagem, "");
    EXPECT_EQ(ed.edtPais, c.esperado);
    EXPECT_EQ(scalar("select ci.PAIS from cadastro c join cidades ci using (CIDADE_ID) where c.NOME = '" +
                     std::string(c.nome) + "'"),
              c.esperado);
  }
  ctx->consultaCEP = antes;
}

TEST_F(PeopleTest, HostileTextsAreStoredAndFoundAsTyped) {
  const std::string textos[] = {
      "O'Brien", "D''Avila \\ barra", "' OR '1'='1", "100% certo", "a_b", "Jo\\'ão; drop table cadastro;--",
      "Çãõ É ü", "Loja 🛒 Feliz",
  };
  for (const auto& t : textos) {
    SCOPED_TRACE(t);
    // Saved through the editor, then read with plain SQL by id, so that the stored text is checked
    // apart from the search. No document is given, so no question can interrupt the loop.
    long long id = novaPessoa(t);
    EXPECT_EQ(scalar("select NOME from cadastro where CADASTRO_ID = " + std::to_string(id)), t);
    // Both kinds of search must find exactly this person. In the inexact one "%" and "_" act as
    // wildcards, yet no other name saved so far fits the pattern.
    for (const char* tipo : {FrmPesMod::kParecido, FrmPesMod::kIdentico}) {
      auto p = pesquisa(FrmPesCadastro::kAtivos, tipo, t);
      EXPECT_EQ(nomes(p->qryModelo), std::vector<std::string>{t}) << tipo;
    }
  }
  // "%" and "_" are wildcards: "%" alone finds everyone, "1_0" finds "100% certo".
  EXPECT_GT(nomes(pesquisa(FrmPesCadastro::kAtivos, FrmPesMod::kParecido, "%")->qryModelo).size(), 5u);
  EXPECT_EQ(nomes(pesquisa(FrmPesCadastro::kAtivos, FrmPesMod::kParecido, "1_0")->qryModelo),
            std::vector<std::string>{"100% certo"});
  // Text past its column is cut to it, whole characters kept.
  long long longo = novaPessoa(std::string(85, 'x') + "🛒🛒🛒🛒🛒🛒");
  // The expected name has 85 + 5 = 90 characters, so the sixth cart is dropped. Each cart takes
  // four bytes in UTF-8; a cut that counted bytes would lose more of them or break one in the
  // middle.
  EXPECT_EQ(scalar("select NOME from cadastro where CADASTRO_ID = " + std::to_string(longo)),
            std::string(85, 'x') + "🛒🛒🛒🛒🛒");
}

TEST_F(PeopleTest, TheListOpensTheEditorAndReturnsToTheSavedRow) {
  long long id = novaPessoa("Bruno Alves");
  FrmVisCadastro l(*ctx, ui);
  l.FormCreate();
  l.FormActivate();
  // Stands in for the editor: no editor runs here, its answer is scripted with the id of a person
  // saved beforehand. The list must read that id and go to the row.
  ui.windowResults.push_back({true, {{"idcadastro", std::to_string(id)}}});
  l.novo();
  // An idcadastro of 0 is how the list asks for a new person; abrir further down sends the current
  // row's id instead.
  EXPECT_EQ(ui.windows.back().args, (WindowArgs{{"idcadastro", "0"}, {"tipoCadastro", "0"}}));
  EXPECT_EQ(l.campo("CADASTRO_ID").toLongLong(), id);
  // The search answers under "CADASTRO_ID", not "idcadastro" as the editor does, so the list has
  // to read each window's result by its own key.
  ui.windowResults.push_back({true, {{"CADASTRO_ID", "1"}}});
  l.pesquisar();
  EXPECT_EQ(ui.windows.back().window, janela::FrmPesCadastro);
  EXPECT_EQ(l.campo("CADASTRO_ID").toLongLong(), 1);
  // Moves back from CONSUMIDOR FINAL, whom abrir would refuse. The windows opened from here on
  // take their person from the current row, which is why the titles below name Bruno Alves.
  l.locat = id;
  l.abrirLista();
  l.abrir();
  EXPECT_EQ(ui.windows.back().args, (WindowArgs{{"idcadastro", std::to_string(id)}, {"tipoCadastro", "0"}}));
  l.MercadoriasClick();
  EXPECT_EQ(ui.windows.back().window, janela::FrmVisCompraCadastro);
  EXPECT_EQ(ui.windows.back().args.text("lblCaptionForm"), "Compras de : Bruno Alves");
  l.FinanceiroClick();
  EXPECT_EQ(ui.windows.back().args.text("lblCaptionForm"), "Financeiro de : Bruno Alves");
}

}  // namespace
