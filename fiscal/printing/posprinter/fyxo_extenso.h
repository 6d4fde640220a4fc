#pragma once
// An amount in words, as printed on cheques: "Cento e Vinte e Três Reais e Quarenta e Cinco
// Centavos". The words come from the chosen language; the format chooses the currency (real,
// dollar, or kilogram and gram).

#include <memory>
#include <string>
#include <string_view>

#include "fiscal/printing/posprinter/fyxo_extenso_idioma.h"

namespace fiscal::printing {

class FyxoExtenso {
 public:
  FyxoExtenso();

  const std::string& Texto() const { return texto_; }
  double Valor() const { return valor_; }
  // Computes Texto, unless it already belongs to this amount in the current settings. An amount
  // above 999 999 999 999,99 raises "Valor acima do permitido" and Texto keeps its content.
  void SetValor(double valor);
  // Sets the format, assigns the amount and returns Texto.
  std::string ValorToTexto(double valor, FyxoExtensoFormato formato);

  FyxoExtensoIdioma Idioma() const { return idioma_; }
  // A new language object of that language (format and leading zero back to their defaults).
  void SetIdioma(FyxoExtensoIdioma idioma);
  FyxoExtensoFormato Formato() const { return lingua_->Formato(); }
  void SetFormato(FyxoExtensoFormato formato);
  bool ZeroAEsquerda() const { return lingua_->ZeroAEsquerda; }
  void SetZeroAEsquerda(bool zero);

  // Currency names: the component's own with the custom language, else the language's. Setting a
  // name other than the current one switches to the custom language first.
  std::string StrMoeda() const;
  std::string StrMoedas() const;
  std::string StrCentavo() const;
  std::string StrCentavos() const;
  void SetStrMoeda(std::string_view nome);
  void SetStrMoedas(std::string_view nome);
  void SetStrCentavo(std::string_view nome);
  void SetStrCentavos(std::string_view nome);

 private:
  using NomeMoeda = std::string FyxoExtensoIdiomaClass::*;
  std::string nome(NomeMoeda campo, const std::string& proprio) const;
  void setNome(NomeMoeda campo, std::string& proprio, std::string_view nome);

  std::unique_ptr<FyxoExtensoIdiomaClass> lingua_;
  FyxoExtensoIdioma idioma_ = idiCustom;
  std::string texto_;
  double valor_ = 0;
  bool textoAtual_ = false;
  std::string strMoeda_, strMoedas_, strCentavo_, strCentavos_;
};

}  // namespace fiscal::printing
