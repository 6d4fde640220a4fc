#pragma once
// One language of the amounts in words: its words, its currency names per format, and the
// translation of an amount. Brazilian Portuguese, Spanish, English, and a custom language whose
// currency names the caller sets (its words are the Portuguese ones).

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace fiscal::printing {

enum FyxoExtensoFormato { extPadrao, extDolar, extQuilo };
enum FyxoExtensoIdioma { idiCustom, idiPortuguesBr, idiEspanhol, idiIngles };

// The words of one language, written once as data.
struct FyxoExtensoPalavras {
  const char* StrZero;
  const char* Conjuncao;
  const char* Preposicao;
  std::array<const char*, 3> MilharSin;  // billion, million, thousand
  std::array<const char*, 3> MilharPlu;
  std::array<const char*, 9> Unidade;    // 1..9
  std::array<const char*, 10> Dez;       // 10..19
  std::array<const char*, 8> Dezenas;    // 20, 30 .. 90
  std::array<const char*, 10> Centenas;  // 0 = the exact hundred, 1 = a hundred and more, 2..9
  // Currency names per format (extPadrao, extDolar, extQuilo): whole one, whole many, fraction
  // one, fraction many.
  std::array<std::array<const char*, 4>, 3> Moedas;
};

class FyxoExtensoIdiomaClass {
 public:
  virtual ~FyxoExtensoIdiomaClass() = default;

  std::string StrZero, StrInteiro, StrInteiros, StrDecimal, StrDecimais, Conjuncao, Preposicao;
  bool ZeroAEsquerda = true;

  FyxoExtensoFormato Formato() const { return formato_; }
  // A different format takes that format's currency names.
  void SetFormato(FyxoExtensoFormato formato);

  // The amount in words. Above 999 999 999 999,99 raises "Valor acima do permitido".
  virtual std::string TraduzValor(double valor) const;

  static std::unique_ptr<FyxoExtensoIdiomaClass> Criar(FyxoExtensoIdioma idioma);

 protected:
  explicit FyxoExtensoIdiomaClass(const FyxoExtensoPalavras& palavras) : palavras_(palavras) {}
  // Clear, then the language's words and the current format's currency names.
  void Inicializar();

  virtual void AtribuirValoresDefault();
  virtual void AtribuirReal();
  virtual void AtribuirDolar();
  virtual void AtribuirQuilo();
  virtual void Clear();

  std::string TraduzInteiros(int64_t inteiros, bool comDecimais) const;
  std::string StringTresDigitos(int valor) const;
  std::string TraduzDecimais(int decimais) const;

 private:
  void atribuirMoeda(FyxoExtensoFormato formato);
  void atribuirFormato();

  const FyxoExtensoPalavras& palavras_;
  FyxoExtensoFormato formato_ = extPadrao;
};

}  // namespace fiscal::printing
