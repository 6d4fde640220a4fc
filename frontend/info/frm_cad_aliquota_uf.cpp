#include "frontend/info/frm_cad_aliquota_uf.h"

#include <QVariant>

#include "app/dm_db.h"
#include "app/janelas.h"
#include "app/niveis_acesso.h"
#include "frontend/dados/aliquota_interestadual.h"
#include "platform/text.h"
#include "platform/typed_field.h"

namespace {

// The box's number, two decimals as the column keeps them.
double lerAliquota(const char* legenda, const std::string& uf, const std::string& texto) {
  try {
    return platform::roundHalfAway(platform::readNumberField(legenda, texto, platform::kPercent), 2);
  } catch (const platform::FieldError&) {
    throw platform::FieldError(legenda, FrmCadAliquotaUF::msgAliquotaInvalida(uf, texto));
  }
}

}  // namespace

std::string FrmCadAliquotaUF::msgAliquotaInvalida(const std::string& uf, const std::string& texto) {
  return "Alíquota inválida para " + uf + ": '" + texto + "'";
}

void FrmCadAliquotaUF::FormCreate() {
  niveis_acesso::exigir(ctx.usuario, janela::FrmCadAliquotaUF);
  FrmCadMod::FormCreate();
  lblCaptionForm = "  Alíquotas por UF";
}

void FrmCadAliquotaUF::FormShow() {
  edtInterna.clear();
  edtFcp.clear();
  if (auto linha = frontend::aliquotaDaUF(fctx.app.dmDb, uf)) {
    edtInterna = platform::formatFloat("0.00", linha->interna);
    edtFcp = platform::formatFloat("0.00", linha->fcp);
  }
  changed();
}

void FrmCadAliquotaUF::BtnGravarClick() {
  // Checked again at the save: the rates are the user's of the moment, not the opener's.
  if (!niveis_acesso::permitir(ui, ctx.usuario, janela::FrmCadAliquotaUF)) return;
  // Both boxes are read before anything is written: a refused one leaves the row as it was and the
  // editor open on the box.
  const double interna = lerAliquota(kLegendaInterna, uf, edtInterna);
  const double fcp = lerAliquota(kLegendaFcp, uf, edtFcp);
  fctx.app.dmDb.executarSql(
      "insert into aliquota_uf (UF, ALIQ_INTERNA, ALIQ_FCP) values (?, ?, ?) "
      "on duplicate key update ALIQ_INTERNA = values(ALIQ_INTERNA), ALIQ_FCP = values(ALIQ_FCP)",
      {QVariant(QString::fromStdString(uf)), QVariant(interna), QVariant(fcp)});
  FrmCadMod::BtnGravarClick();
}
