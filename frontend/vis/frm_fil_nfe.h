#pragma once
// The period dialog of the fiscal browsers ("Período Notas Fiscais"): a start and an end date,
// "Salvar" hands them back, "Cancelar" and "X" leave the browser's period as it was.

#include <optional>
#include <utility>

#include "app/frm_cad_mod.h"
#include "app/window_args.h"
#include "platform/datetime.h"

class Ui;

class FrmFilNfe : public FrmCadMod {
 public:
  explicit FrmFilNfe(AppContext& contexto) : FrmCadMod(contexto) {}

  static constexpr const char* kTitulo = "Período Notas Fiscais";

  platform::Date DateEdit1;  // "Data Inicio"
  platform::Date DateEdit2;  // "Data Fim"

  void FormCreate() override;
  // The opener's dates ("DateEdit1", "DateEdit2" as dd/mm/yyyy); a missing or unreadable one
  // leaves that edit as it was.
  void preencher(const WindowArgs& args);
  // What the opener reads after an OK: both dates as dd/mm/yyyy.
  WindowArgs resultado() const;
};

namespace frontend {

// Opens the period dialog on [inicio, fim] and returns the period the operator confirmed, or
// nothing when the dialog was cancelled.
std::optional<std::pair<platform::Date, platform::Date>> pedirPeriodo(::Ui& ui, const platform::Date& inicio,
                                                                      const platform::Date& fim);

}  // namespace frontend
