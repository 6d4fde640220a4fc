#include "app/records/frm_pes_cadastro.h"

#include "app/dm_db.h"

namespace {
const char* const kBase =
    "select c.*, cd.`CT_NOME` nomecidade from cadastro c join cidade cd on (c.`CIDADE_ID` = cd.`CT_ID`) ";
}

void FrmPesCadastro::FormCreate() {
  FrmPesMod::FormCreate();
  colunas = {{"Nome", "NOME"},         {"CPF_CNPJ", "CPF_CNPJ"}, {"Telefone", "TELEFONE"},
             {"Fantasia", "FANTASIA"}, {"CEP", "CEP"},           {"Cidade", "nomecidade"},
             {"Código", "CADASTRO_ID"}};
  quantPes = 4;
  estado = kAtivos;
  textoConsulta = std::string(kBase) + condicaoEstado() + " order by NOME";
}

std::string FrmPesCadastro::condicaoEstado() const {
  if (estado == kDesativados) return " where ativo = 'N' ";
  if (estado == kApenasCPF) return " where socpf = 'S' ";
  return " where ativo = 'S' ";
}

void FrmPesCadastro::SpeedButton1Click() {
  abrir(std::string(kBase) + condicaoEstado() + condicaoPesquisa(" and Upper(") + " order by NOME",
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
  SpeedButton1Click();
  int linha = consulta_grade::localizar(qryModelo, "CADASTRO_ID", QVariant(id));
  if (linha >= 0) linhaAtual = linha;
  changed();
}
