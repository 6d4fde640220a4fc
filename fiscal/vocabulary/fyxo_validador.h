#pragma once
// Validates and formats one Brazilian document number at a time: CPF, CNPJ (also alphanumeric),
// CAEPF, state abbreviation, state registration (IE), cheque number, PIS, CEP, payment card,
// SUFRAMA, GTIN and its GS1 prefix, RENAVAM, e-mail, CNH, vehicle plate and CNS.
//
// Set the kind, the document and (for IE and CEP) the state in Complemento; Validar answers
// yes or no and leaves the Portuguese message in MsgErro. The static functions validate with a
// temporary validator and return "" for a valid document, else the message.

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "fiscal/vocabulary/fyxo_calc_digito.h"

namespace fiscal {

enum TFyxoValTipoDocto : int {
  docCPF,
  docCNPJ,
  docUF,
  docInscEst,
  docNumCheque,
  docPIS,
  docCEP,
  docCartaoCredito,
  docSuframa,
  docGTIN,
  docRenavam,
  docEmail,
  docCNH,
  docPrefixoGTIN,
  docCAEPF,
  docPlacaMercosul,
  docCNS
};

using TFyxoValidadorMsg = std::function<void(const std::string& Mensagem)>;

class FyxoValidador {
 public:
  FyxoValidador() = default;
  FyxoValidador(const FyxoValidador&) = delete;
  FyxoValidador& operator=(const FyxoValidador&) = delete;

  TFyxoValTipoDocto TipoDocto() const { return tipoDocto_; }
  void setTipoDocto(TFyxoValTipoDocto tipo) { tipoDocto_ = tipo; }
  // The document as entered. A different text resets MsgErro to "Função Validar não foi
  // chamada", clears DigitoCalculado and cleans the text again into DoctoValidado.
  const std::string& Documento() const { return documento_; }
  void setDocumento(std::string_view documento);
  // The state abbreviation for docInscEst (required) and docCEP (optional).
  const std::string& Complemento() const { return complemento_; }
  void setComplemento(std::string_view complemento) { complemento_ = complemento; }
  // Append the computed check digit to check-digit messages.
  bool ExibeDigitoCorreto() const { return exibeDigitoCorreto_; }
  void setExibeDigitoCorreto(bool v) { exibeDigitoCorreto_ = v; }
  // Characters dropped from the document before validation.
  const std::string& IgnorarChar() const { return ignorarChar_; }
  void setIgnorarChar(std::string_view v) { ignorarChar_ = v; }
  // Left-pad short documents with zeros to the kind's length before the length test.
  bool AjustarTamanho() const { return ajustarTamanho_; }
  void setAjustarTamanho(bool v) { ajustarTamanho_ = v; }
  // An empty document is valid.
  bool PermiteVazio() const { return permiteVazio_; }
  void setPermiteVazio(bool v) { permiteVazio_ = v; }
  // Validar raises std::runtime_error with the message instead of returning false.
  bool RaiseExcept() const { return raiseExcept_; }
  void setRaiseExcept(bool v) { raiseExcept_ = v; }
  // Called with the message whenever Validar fails, before any exception.
  void setOnMsgErro(TFyxoValidadorMsg handler) { onMsgErro_ = std::move(handler); }

  const std::string& DoctoValidado() const { return doctoValidado_; }
  const std::string& MsgErro() const { return msgErro_; }
  const std::string& DigitoCalculado() const { return digitoCalculado_; }
  FyxoCalcDigito& Modulo() { return modulo_; }

  bool Validar();
  // The display form of the document for its kind.
  std::string Formatar() const;

  static std::string ValidarDocumento(TFyxoValTipoDocto TipoDocto, std::string_view Documento,
                                      std::string_view Complemento = {});
  static std::string ValidarCPF(std::string_view Documento);
  static std::string ValidarCNPJ(std::string_view Documento);
  static std::string ValidarIE(std::string_view AIE, std::string_view UF);
  static std::string ValidarGTIN(std::string_view Documento);
  static std::string ValidarPrefixoGTIN(std::string_view Documento);
  // A CNPJ when the text holds more than 11 digits, else a CPF.
  static std::string ValidarCNPJouCPF(std::string_view Documento);

 private:
  using Regra = void (FyxoValidador::*)();
  struct TipoInfo {
    TFyxoValTipoDocto tipo;
    std::string_view nome;  // the kind's name in the empty-document message
    Regra regra;
  };
  static const TipoInfo* infoDoTipo(TFyxoValTipoDocto tipo);

  std::string LimpaDocto(std::string_view documento) const;
  void ajustarTamanho(size_t tamanho);
  // The message of a failed check digit, with the computed digit when ExibeDigitoCorreto is set.
  std::string comDigito(std::string_view mensagem, std::string_view separador) const;
  // The two check digits of `base` with the digit calculator as set up: the first over `base`,
  // the second over `base` and the first, which the calculator's Documento keeps afterwards.
  std::array<int, 2> doisDigitos(std::string_view base);
  bool ufValida(std::string_view uf);

  void RegraCPF();
  void RegraCNPJ();
  void RegraUF();
  void RegraInscEst();
  void RegraNumCheque();
  void RegraPIS();
  void RegraCEP();
  void RegraCartaoCredito();
  void RegraSuframa();
  void RegraGTIN();
  void RegraRenavam();
  void RegraEmail();
  void RegraCNH();
  void RegraPrefixoGTIN();
  void RegraCAEPF();
  void RegraPlacaMercosul();
  void RegraCNS();

  TFyxoValTipoDocto tipoDocto_ = docCPF;
  std::string documento_;
  std::string complemento_;
  bool exibeDigitoCorreto_ = false;
  std::string ignorarChar_ = "./-";
  bool ajustarTamanho_ = false;
  bool permiteVazio_ = false;
  bool raiseExcept_ = false;
  TFyxoValidadorMsg onMsgErro_;
  std::string doctoValidado_;
  std::string msgErro_;
  std::string digitoCalculado_;
  FyxoCalcDigito modulo_;
};

}  // namespace fiscal
