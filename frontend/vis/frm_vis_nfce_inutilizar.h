#pragma once
// The dialog of the browsers' "Inutilizar Numeração" (NF-e and NFC-e alike): the series and the
// first and last number of the range to void, and the justification the authority keeps with it.
// The browser proposes the selected row's series and number, or a range of unused numbers;
// "Salvar" refuses a range or justification the authority would refuse (the window stays open),
// "Cancelar" and "X" void nothing.

#include <functional>
#include <optional>
#include <string>

#include "app/frm_cad_mod.h"
#include "app/window_args.h"

class DmDb;
class DmNFE;
class Ui;

namespace frontend {

// A range to void, as the dialog's boxes give it.
struct FaixaInutilizacao {
  int serie = 0;
  long long de = 0, ate = 0;
  std::string justificativa;  // the blanks around it gone
};

// The most numbers one voiding covers.
inline constexpr long long kMaiorFaixaInutilizacao = 10000;
inline constexpr const char* kMsgSerieInutilizacao = "Informe a série: um número de 0 a 999.";
inline constexpr const char* kMsgNumeroInicial = "Informe o número inicial: um número de 1 a 999.999.999.";
inline constexpr const char* kMsgNumeroFinal = "Informe o número final: um número de 1 a 999.999.999.";
inline constexpr const char* kMsgFinalMenor = "O número final não pode ser menor que o inicial.";

// The boxes ("edtSerie", "edtNumeroInicial", "edtNumeroFinal", "edtJustificativa") read and
// checked: series 0 to 999, numbers 1 to 999.999.999, the last not below the first, at most
// kMaiorFaixaInutilizacao numbers, a justification of 15 to 255 characters between the blank and
// 'ÿ'. Nothing, with `recusa` set to the text shown, when one fails.
// `campo`, when given, is set to the name of the box to correct.
std::optional<FaixaInutilizacao> lerFaixaInutilizacao(const WindowArgs& campos, std::string& recusa,
                                                      std::string* campo = nullptr);

// The series the issuer's numbering row of a kind (TIPOIMPRESSAO 1 NF-e, 4 NFC-e) hands out.
int serieDaNumeracao(DmDb& db, int emitente, int tipoImpressao);
// The series the issuer's sales (NFC-e) take their numbers in.
int serieDasVendas(DmDb& db, int emitente);
// Why the range may not be voided by the issuer in the model (55 NF-e, 65 NFC-e; empty: it may): a
// number of it that a row holds as authorised ('S'), cancelled ('C'), pending ('N' with a key) or
// being recorded (no letter), or, in the numbering's own series, a number above the issuer's last
// number of the model (the next notes'). Both read in one transaction under the numbering row's
// lock, committed at once.
std::string recusaDaFaixa(DmDb& db, DmNFE& dm, int emitente, int modelo, const FaixaInutilizacao& faixa);

}  // namespace frontend

class FrmInutilizarNFCe : public FrmCadMod {
 public:
  FrmInutilizarNFCe(AppContext& contexto, Ui& operador) : FrmCadMod(contexto), ui_(operador) {}

  static constexpr const char* kTitulo = "Inutilizar Numeração";

  std::string edtSerie;          // "Série"
  std::string edtNumeroInicial;  // "Número inicial"
  std::string edtNumeroFinal;    // "Número final"
  std::string edtJustificativa;  // "Justificativa"

  // The opener's own check of a range the boxes accept (the numbers still held by a sale): the
  // refusal's text, empty when the range may go. None: the boxes alone decide.
  std::function<std::string(const frontend::FaixaInutilizacao&)> conferirFaixa;
  // The box a refusal asks to correct ("edtNumeroInicial", ...), where the view puts the focus;
  // empty when nothing was refused.
  std::string campoRecusado;

  void FormCreate() override;
  // "Salvar": the boxes checked, then the opener's check; a refusal is shown and the dialog stays
  // open with everything typed, the box to correct named in campoRecusado.
  void BtnGravarClick() override;
  // The opener's proposals, by the boxes' names.
  void preencher(const WindowArgs& args);
  // What the opener reads after "Salvar": the boxes, by their names.
  WindowArgs resultado() const;

 private:
  Ui& ui_;
};
