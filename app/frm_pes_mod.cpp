#include "app/frm_pes_mod.h"

#include "app/dm_db.h"
#include "app/functions_u.h"
#include "app/ui.h"

void FrmPesMod::FormCreate() { CmbTPesq = kParecido; }

void FrmPesMod::FormShow() {
  abrir(textoConsulta);
  comboPes.clear();
  for (int i = 0; i <= quantPes && i < static_cast<int>(colunas.size()); ++i)
    comboPes.push_back(colunas[i].titulo + "\t" + colunas[i].campo);
  comboPesIndex = comboPes.empty() ? -1 : 0;
  changed();
}

std::string FrmPesMod::campoPesquisa() const {
  if (comboPesIndex < 0 || comboPesIndex >= static_cast<int>(comboPes.size())) return {};
  const std::string& item = comboPes[comboPesIndex];
  auto tab = item.find('\t');
  return tab == std::string::npos ? item : item.substr(tab + 1);
}

std::string FrmPesMod::condicaoPesquisa(const std::string& inicio) const {
  std::string s = inicio + campoPesquisa() + ") ";
  if (CmbTPesq == kIdentico) return s + " = UPPER(" + FunctionsU::Aspas(EdtTexto) + ")";
  return s + " LIKE UPPER(" + FunctionsU::Aspas("%" + EdtTexto + "%") + ")";
}

void FrmPesMod::abrir(const std::string& sql) {
  BusyCursor busy(ui);
  textoConsulta = sql;
  linhaAtual = -1;
  try {
    consulta_grade::abrir(qryModelo, ctx.dmDb.SqlConnection(), sql);
  } catch (...) {
    changed();
    throw;
  }
  if (qryModelo.rowCount() > 0) linhaAtual = 0;
  changed();
}

WindowArgs FrmPesMod::linhaEscolhida() const { return consulta_grade::campos(qryModelo, linhaAtual); }
