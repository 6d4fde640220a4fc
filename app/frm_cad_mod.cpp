/*
 * Each button records its choice in bSaveOnClose, and FormClose ignores the incoming result and
 * rebuilds it from that flag, so a derived editor must keep the flag right.
 */
#include "app/frm_cad_mod.h"

#include "app/dm_db.h"

void FrmCadMod::FormCreate() {
  bSaveOnClose = false;
  caption = ctx.dmDb.StrCaption;
}

void FrmCadMod::BtnGravarClick() {
  bSaveOnClose = true;
  modalResult = ModalResult::Ok;
}

void FrmCadMod::BtnCancelarClick() {
  bSaveOnClose = false;
  modalResult = ModalResult::Cancel;
}

void FrmCadMod::btnCloseFormClick() {
  bSaveOnClose = false;
  modalResult = ModalResult::Cancel;
}

void FrmCadMod::FormClose(ModalResult& result) {
  result = bSaveOnClose ? ModalResult::Ok : ModalResult::Cancel;
}
