#pragma once
// The goods one person bought: the items of the person's sales notes and of the fiscal documents
// issued to the person.

#include "app/frm_vis_mod.h"

class FrmVisCompraCadastro : public FrmVisMod {
 public:
  using FrmVisMod::FrmVisMod;

  long long idcadastro = 0;

  void FormCreate() override;
  void FormShow();
};
