/*
 * Keeps an amount and its wording together, delegating the wording to a replaceable language
 * object. The textoAtual_ flag says whether texto_ still matches valor_ and the settings; changes
 * of language, format, leading zero or currency name clear it. The text is not recomputed at that
 * point, but by the next SetValor.
 */
#include "fiscal/printing/posprinter/fyxo_extenso.h"

namespace fiscal::printing {

FyxoExtenso::FyxoExtenso() : lingua_(FyxoExtensoIdiomaClass::Criar(idiCustom)) {}

void FyxoExtenso::SetValor(double valor) {
  // The flag is needed besides the comparison: valor_ starts at 0, so a first SetValor(0) would
  // otherwise leave the text empty. The fields are assigned after the translation, so one that
  // raises changes none of them.
  if (textoAtual_ && valor == valor_) return;
  texto_ = lingua_->TraduzValor(valor);
  valor_ = valor;
  textoAtual_ = true;
}

std::string FyxoExtenso::ValorToTexto(double valor, FyxoExtensoFormato formato) {
  SetFormato(formato);
  SetValor(valor);
  return texto_;
}

void FyxoExtenso::SetIdioma(FyxoExtensoIdioma idioma) {
  if (idioma == idioma_) return;
  lingua_ = FyxoExtensoIdiomaClass::Criar(idioma);
  idioma_ = idioma;
  textoAtual_ = false;
}

void FyxoExtenso::SetFormato(FyxoExtensoFormato formato) {
  lingua_->SetFormato(formato);
  textoAtual_ = false;
}

void FyxoExtenso::SetZeroAEsquerda(bool zero) {
  lingua_->ZeroAEsquerda = zero;
  textoAtual_ = false;
}

std::string FyxoExtenso::nome(NomeMoeda campo, const std::string& proprio) const {
  return idioma_ == idiCustom ? proprio : (*lingua_).*campo;
}

void FyxoExtenso::setNome(NomeMoeda campo, std::string& proprio, std::string_view nome) {
  if ((*lingua_).*campo == nome) return;
  // The switch must come before the assignment because it replaces the language object, and a name
  // written earlier would be lost with it. When the language is already custom it does nothing.
  SetIdioma(idiCustom);
  proprio = std::string(nome);
  (*lingua_).*campo = proprio;
  textoAtual_ = false;
}

std::string FyxoExtenso::StrMoeda() const { return nome(&FyxoExtensoIdiomaClass::StrInteiro, strMoeda_); }
std::string FyxoExtenso::StrMoedas() const { return nome(&FyxoExtensoIdiomaClass::StrInteiros, strMoedas_); }
std::string FyxoExtenso::StrCentavo() const { return nome(&FyxoExtensoIdiomaClass::StrDecimal, strCentavo_); }
std::string FyxoExtenso::StrCentavos() const { return nome(&FyxoExtensoIdiomaClass::StrDecimais, strCentavos_); }

void FyxoExtenso::SetStrMoeda(std::string_view n) { setNome(&FyxoExtensoIdiomaClass::StrInteiro, strMoeda_, n); }
void FyxoExtenso::SetStrMoedas(std::string_view n) { setNome(&FyxoExtensoIdiomaClass::StrInteiros, strMoedas_, n); }
void FyxoExtenso::SetStrCentavo(std::string_view n) { setNome(&FyxoExtensoIdiomaClass::StrDecimal, strCentavo_, n); }
void FyxoExtenso::SetStrCentavos(std::string_view n) {
  setNome(&FyxoExtensoIdiomaClass::StrDecimais, strCentavos_, n);
}

}  // namespace fiscal::printing
