#include "app/records/frm_pes_cadastro.h"

#include <string>

#include "app/dm_db.h"
#include "app/indices_sql.h"

namespace {
// The columns the grid shows, ATIVO for "Ativar", and no more: a person's row also holds the
// technical sheet's picture (FICHATEC), which a list has no use for.
const std::string kColunas =
    "select c.`CADASTRO_ID`, c.`NOME`, c.`CPF_CNPJ`, c.`TELEFONE`, c.`FANTASIA`, c.`CEP`, c.`ATIVO`, "
    "cd.`CT_NOME` nomecidade ";
// The list without a search: the name index read in its order, each page left where it ends.
// Left to itself the server reads every person and sorts them all for the first page.
const std::string kBase =
    kColunas + "from cadastro c " + indices_sql::forcar(indices_sql::kCadastroNome) + " join cidade cd on (c.`CIDADE_ID` = cd.`CT_ID`) ";
// A search compares an upper-cased column, which no index serves: the people are read once, the
// matches sorted by name. The server chooses that by itself on a busy shop's people, where walking
// the name index would read a person's row per entry until a page of matches is found.
const std::string kBasePesquisa =
    kColunas + "from cadastro c join cidade cd on (c.`CIDADE_ID` = cd.`CT_ID`) ";
// Name order; people of the same name in the order they were entered, so that each page read
// continues the one before.
const char* const kOrdem = " order by NOME, c.`CADASTRO_ID`";
}  // namespace

void FrmPesCadastro::FormCreate() {
  FrmPesMod::FormCreate();
  colunas = {{"Nome", "NOME"},         {"CPF_CNPJ", "CPF_CNPJ"}, {"Telefone", "TELEFONE"},
             {"Fantasia", "FANTASIA"}, {"CEP", "CEP"},           {"Cidade", "nomecidade"},
             {"Código", "CADASTRO_ID"}};
  quantPes = 4;
  limiteLinhas = kPagina;
  estado = kAtivos;
  textoConsulta = kBase + condicaoEstado() + kOrdem;
}

std::string FrmPesCadastro::condicaoEstado() const {
  if (estado == kDesativados) return " where ativo = 'N' ";
  if (estado == kApenasCPF) return " where socpf = 'S' ";
  return " where ativo = 'S' ";
}

void FrmPesCadastro::pesquisar() {
  abrir(kBasePesquisa + condicaoEstado() + condicaoPesquisa(" and Upper(") + kOrdem,
        {valorPesquisa()});
}

void FrmPesCadastro::btnEstadoClick() {
  painelEstadoVisivel = !painelEstadoVisivel;
  estado = kAtivos;
  changed();
}

bool FrmPesCadastro::AtivarVisivel() const {
  return linhaAtual >= 0 && consulta_grade::valor(qryModelo, linhaAtual, "ATIVO").toString() != "S";
}

void FrmPesCadastro::AtivarClick() {
  if (!AtivarVisivel()) return;
  long long id = consulta_grade::valor(qryModelo, linhaAtual, "CADASTRO_ID").toLongLong();
  ctx.dmDb.executarSql("update cadastro set Ativo='S' where cadastro_id = " + std::to_string(id));
  estado = kAtivos;
  painelEstadoVisivel = false;
  pesquisar();
  // The person may lie past the page held: read on until the row is held or the result ends.
  int linha = consulta_grade::localizar(qryModelo, "CADASTRO_ID", QVariant(id));
  while (linha < 0 && maisLinhas) {
    carregarMais();
    linha = consulta_grade::localizar(qryModelo, "CADASTRO_ID", QVariant(id));
  }
  if (linha >= 0) linhaAtual = linha;
  changed();
}
