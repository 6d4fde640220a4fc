/*
 * Loads the cities that match the chosen state and typed name, and keeps the current row copied
 * into the pick fields. Opening, a state change and a search all go through carregar, which
 * rebuilds the query and its values, reopens the list and refreshes the pick through linhaMudou.
 */
#include "app/records/frm_vis_cidade.h"

#include "app/consulta_grade.h"

void FrmVisCidade::FormCreate() {
  FrmVisMod::FormCreate();
  lblCaptionForm = "Cidades do Brasil";
  colunas = {{"Cidade", "NOME_CIDADE"}, {"UF", "UF_SIGLA"},  {"Código IBGE", "COD_IBGE_CIDADE"},
             {"Estado", "NOME_UF"},     {"País", "PAIS"}};
  edtCidade.clear();
  cmbUF = kTodas;
  carregar();
}

void FrmVisCidade::carregar() {
  comandoCampos =
      "SELECT CIDADE_ID, NOME_CIDADE, COD_IBGE_CIDADE, UF_SIGLA, UF_IBGE, COD_PAIS, PAIS, NOME_UF, "
      // The place abroad is one row per country: its description names the country.
      "concat(NOME_CIDADE,'-',UF_SIGLA,' - ',COD_IBGE_CIDADE, "
      "case when UF_SIGLA = 'EX' then concat(' (', PAIS, ')') else '' end) DESCRICAO_MUNICIPIO FROM cidades where 0 = 0 ";
  // Text and values are emptied together, since each ? takes the value at its position: with SP
  // and a name, SP comes first.
  comandowhere.clear();
  valoresWhere.clear();
  if (!cmbUF.empty() && cmbUF != kTodas) {
    comandowhere += " and UF_SIGLA = ?";
    valoresWhere.push_back(QString::fromStdString(cmbUF));
  }
  if (!edtCidade.empty()) {
    comandowhere += " and upper(NOME_CIDADE) LIKE UPPER(?) ";
    valoresWhere.push_back(QString::fromStdString(consulta_grade::padraoContem(edtCidade)));
  }
  comandoorder = " ORDER BY NOME_CIDADE";
  abrirLista();
  // Without this the pick would still describe a row of the former list.
  linhaMudou(linhaAtual);
}

void FrmVisCidade::cmbUFChange(const std::string& estado) {
  cmbUF = estado;
  carregar();
}

void FrmVisCidade::pesquisar() {
  FrmVisMod::pesquisar();
  carregar();
}

void FrmVisCidade::linhaMudou(int linha) {
  linhaAtual = linha;
  auto texto = [this](const char* c) { return campo(c).toString().toStdString(); };
  cidade = texto("NOME_CIDADE");
  codigo = texto("COD_IBGE_CIDADE");
  uf = texto("UF_SIGLA");
  pais = texto("PAIS");
  cod_pais = texto("COD_PAIS");
  cidadeId = campo("CIDADE_ID").toLongLong();
}

void FrmVisCidade::escolher(int linha) {
  if (linha < 0) return;
  // The pick is copied before the window closes, because resultado reads those fields and not the
  // grid.
  linhaMudou(linha);
  modalResult = ModalResult::Ok;
}
