/*
 * Checks the typed text of a form that voids a range of NFC-e numbers and turns it into a series,
 * a first and last number and a justification. The reader takes the fields in order and stops at
 * the first refusal, handing back a message and the name of the field to correct. The save button
 * runs it on the form's own values, then runs an optional check set from outside, and reaches the
 * base form's save only when no message is left.
 */
#include "frontend/vis/frm_vis_nfce_inutilizar.h"

#include <QList>
#include <QString>

#include "app/ui.h"
#include "platform/text.h"

namespace frontend {

namespace {

// Signs, separators and inner blanks are refused, not skipped. The nine-digit limit counts leading
// zeros: "007" gives 7, but "0000000001" is refused for its ten digits.
std::optional<long long> inteiro(const std::string& texto, long long minimo, long long maximo) {
  const std::string t = platform::trim(texto);
  if (t.empty() || platform::onlyDigits(t) != t || t.size() > 9) return std::nullopt;
  const auto n = platform::parseInt(t);
  if (!n || *n < minimo || *n > maximo) return std::nullopt;
  return *n;
}

// The authority's justification takes the characters from the blank to 'ÿ' only, no line break.
std::optional<std::string> caractereRecusado(const std::string& texto) {
  const QString t = QString::fromStdString(texto);
  // Walks whole code points, so 'ç' (U+00E7) passes as one value while '€' (U+20AC) is refused and
  // quoted back intact. Only the first refused character is reported.
  for (const char32_t c : t.toUcs4()) {
    if (c >= 0x20 && c <= 0xFF && c != 0x7F) continue;
    // Line breaks and tabs are below 0x20 too, so they must be tested before the general
    // control-character case to keep their own wording.
    if (c == '\n' || c == '\r') return std::string("quebra de linha");
    if (c == '\t') return std::string("tabulação");
    if (c < 0x20 || c == 0x7F) return std::string("caractere de controle");
    return "'" + QString::fromUcs4(&c, 1).toStdString() + "'";
  }
  return std::nullopt;
}

}  // namespace

std::optional<FaixaInutilizacao> lerFaixaInutilizacao(const WindowArgs& campos, std::string& recusa,
                                                      std::string* campo) {
  std::string semCampo;
  std::string& corrigir = campo ? *campo : semCampo;
  corrigir.clear();
  FaixaInutilizacao f;
  const auto serie = inteiro(campos.text("edtSerie"), 0, 999);
  if (!serie) {
    recusa = kMsgSerieInutilizacao;
    corrigir = "edtSerie";
    return std::nullopt;
  }
  const auto de = inteiro(campos.text("edtNumeroInicial"), 1, 999999999);
  if (!de) {
    recusa = kMsgNumeroInicial;
    corrigir = "edtNumeroInicial";
    return std::nullopt;
  }
  const auto ate = inteiro(campos.text("edtNumeroFinal"), 1, 999999999);
  if (!ate) {
    recusa = kMsgNumeroFinal;
    corrigir = "edtNumeroFinal";
    return std::nullopt;
  }
  if (*ate < *de) {
    recusa = kMsgFinalMenor;
    corrigir = "edtNumeroFinal";
    return std::nullopt;
  }
  // Both ends count: 5 to 14 is 14 - 5 + 1 = 10 numbers, and equal ends make a range of one.
  if (*ate - *de + 1 > kMaiorFaixaInutilizacao) {
    recusa = "Inutilize no máximo 10.000 números de cada vez (a faixa tem " +
             platform::formatFloat(",0", static_cast<double>(*ate - *de + 1)) + ").";
    corrigir = "edtNumeroFinal";
    return std::nullopt;
  }
  const std::string just = platform::trim(campos.text("edtJustificativa"));
  // Counted in characters, not bytes: "ção" is 3 here, though it takes 5 bytes in UTF-8.
  const size_t n = platform::utf8Length(just);
  if (n < 15 || n > 255) {
    recusa = "A justificativa deve ter de 15 a 255 caracteres (digitados: " + std::to_string(n) + ").";
    corrigir = "edtJustificativa";
    return std::nullopt;
  }
  if (const auto c = caractereRecusado(just)) {
    recusa = "A justificativa tem um caractere que a SEFAZ não aceita: " + *c + ".";
    corrigir = "edtJustificativa";
    return std::nullopt;
  }
  f.serie = static_cast<int>(*serie);
  f.de = *de;
  f.ate = *ate;
  f.justificativa = just;
  recusa.clear();
  return f;
}

}  // namespace frontend

void FrmInutilizarNFCe::FormCreate() {
  FrmCadMod::FormCreate();
  lblCaptionForm = kTitulo;
}

void FrmInutilizarNFCe::BtnGravarClick() {
  std::string recusa;
  campoRecusado.clear();
  const auto faixa = frontend::lerFaixaInutilizacao(resultado(), recusa, &campoRecusado);
  // A number a sale holds is refused here too, so the clerk corrects the range with the
  // justification still typed instead of typing it all again.
  if (faixa && conferirFaixa) {
    // An empty answer means the range is accepted.
    recusa = conferirFaixa(*faixa);
    if (!recusa.empty()) campoRecusado = "edtNumeroInicial";
  }
  if (!recusa.empty()) {
    ui_.message(recusa, Ui::Icon::Warning);
    return;
  }
  FrmCadMod::BtnGravarClick();
}

void FrmInutilizarNFCe::preencher(const WindowArgs& args) {
  edtSerie = args.text("edtSerie", edtSerie);
  edtNumeroInicial = args.text("edtNumeroInicial", edtNumeroInicial);
  edtNumeroFinal = args.text("edtNumeroFinal", edtNumeroFinal);
  edtJustificativa = args.text("edtJustificativa", edtJustificativa);
}

// These keys are the ones the range reader and preencher look up, so a renamed key must change in
// all three.
WindowArgs FrmInutilizarNFCe::resultado() const {
  return {{"edtSerie", edtSerie},
          {"edtNumeroInicial", edtNumeroInicial},
          {"edtNumeroFinal", edtNumeroFinal},
          {"edtJustificativa", edtJustificativa}};
}
