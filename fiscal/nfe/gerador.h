#pragma once
// The text-building XML field writer of the fiscal messages. A document writer opens and closes
// groups and writes one field at a time; each value is formatted by its kind (TpcnTipoCampo),
// checked for occurrence and size, escaped and appended to ArquivoFormatoXML. Bad data never stops
// it: every violation becomes a line of ListaDeAlertas built from Opcoes.FormatoAlerta, and a
// document is clean when that list stays empty. The same calls can fill a fixed TXT record layout
// (LayoutArquivoTXT; empty means TXT output is off): each group appends its record's template
// lines and each field fills its placeholder in the latest record of the current record id, so
// the lines of earlier items keep their own values.
//
// Everything is appended to one std::string; a field costs no allocation of its own once the
// writer's buffers have grown.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fiscal/nfe/gerador_opcoes.h"
#include "fiscal/nfe/valor_campo.h"
#include "fiscal/vocabulary/conversao.h"

namespace fiscal::nfe {

enum TpcnFormatoGravacao : int { fgXML, fgTXT };

// Alert messages of the field writers (exact texts).
inline constexpr std::string_view ERR_MSG_VAZIO = "Nenhum valor informado";
inline constexpr std::string_view ERR_MSG_MENOR = "Tamanho menor que o mínimo permitido";
inline constexpr std::string_view ERR_MSG_MAIOR = "Tamanho maior que o máximo permitido";
inline constexpr std::string_view ERR_MSG_INVALIDO = "Conteúdo inválido";

class Gerador {
 public:
  Gerador() = default;

  std::string ArquivoFormatoXML;           // the XML text built so far (callers clear it)
  std::string ArquivoFormatoTXT;           // the TXT text built so far, one line per record + CR LF
  std::string IDNivel;                     // the current TXT record id, upper case
  std::vector<std::string> ListaDeAlertas; // one line per alert, in the order raised
  std::vector<std::string> LayoutArquivoTXT;  // TXT template lines; empty: no TXT output
  GeradorOpcoes Opcoes;
  std::string Prefixo;                     // namespace prefix put before every tag written

  // The tag beginnings that stay out of the alert path (IgnorarTagNivel) and that are written one
  // level shallower (IgnorarTagIdentacao), as a list text "|entry|entry|".
  void setIgnorarTagNivel(std::string_view lista);
  void setIgnorarTagIdentacao(std::string_view lista);
  int NivelIdentacao() const { return nivelIdentacao_; }
  const std::string& TagNivel() const { return tagNivel_; }

  // Opens a group, or closes it when TAG begins with "/". TAG may carry attributes after a blank,
  // written as given (build them with AtributoXML, which escapes the value). ID is the group's
  // TXT record id; Identar (true except for the XML declaration) moves the indentation level.
  void wGrupo(std::string_view TAG, std::string_view ID = {}, bool Identar = true);

  // Writes one field. ocorrencias: 1 required, 0 optional, negative: the call does nothing.
  // min/max: size limits in characters of the formatted value. Atributo: `name="value"` (or
  // name=value) put into the start tag, its value escaped.
  void wCampo(TpcnTipoCampo Tipo, std::string_view ID, std::string_view TAG, int min, int max,
              int ocorrencias, const ValorCampo& valor, std::string_view Descricao = {},
              bool ParseTextoXML = true, std::string_view Atributo = {});

  // A CNPJ (field id ID1) or a CPF (ID2) element chosen by the digit count of the value.
  void wCampoCNPJCPF(std::string_view ID1, std::string_view ID2, std::string_view CNPJCPF,
                     bool obrigatorio = true, bool PreencheZeros = true);
  // The CNPJ / CPF of a party in country cPais (1058: Brazil, checked; abroad an empty element).
  void wCampoCNPJ(std::string_view ID, std::string_view CNPJ, int cPais, bool obrigatorio);
  void wCampoCPF(std::string_view ID, std::string_view CPF, int cPais, bool obrigatorio);

  // Adds one alert line, unless the trimmed Alerta is empty.
  void wAlerta(std::string_view ID, std::string_view TAG, std::string_view Descricao,
               std::string_view Alerta);
  // Appends a ready-made XML fragment unchanged.
  void wTexto(std::string_view Texto);

  // TXT output steps. ArquivoFormatoTXT may be cleared between documents; the writer notices any
  // other change made to it from outside and finds its records again.
  void gtNivel(std::string_view ID);
  void gtCampo(std::string_view Tag, std::string_view ConteudoProcessado);
  void gtAjustarRegistros(std::string_view ID);
  // Loads a layout text (lines ended by CR and/or LF) into LayoutArquivoTXT.
  void setLayoutArquivoTXT(std::string_view texto);

  // Writes ArquivoFormatoXML or ArquivoFormatoTXT to the file as UTF-8 text followed by CR LF.
  // Raises on a file error; returns true.
  bool SalvarArquivo(const std::string& CaminhoArquivo, TpcnFormatoGravacao FormatoGravacao = fgXML) const;

 private:
  void identar();
  void escreverAtributo(std::string_view Atributo);
  void atualizarTagNivel(std::string_view tag);
  static bool casaLista(const std::vector<std::string>& lista, std::string_view tag);
  void sincronizarTXT();
  void esquecerTXT();

  // Where the TXT lines written by gtNivel start in ArquivoFormatoTXT, and the lines [first, end)
  // of the latest record of each record id; with them a field costs the length of its own record,
  // however long the text has grown.
  struct RegistroTXT {
    size_t primeira = 0, fim = 0;
  };
  std::vector<size_t> inicioLinhaTXT_;
  std::unordered_map<std::string, RegistroTXT> registrosTXT_;
  size_t tamanhoTXT_ = 0;  // ArquivoFormatoTXT's size when the bookkeeping was last right

  std::vector<std::string> ignorarTagNivel_;
  std::vector<std::string> ignorarTagIdentacao_;
  std::string tagNivel_;
  int nivelIdentacao_ = 0;
  std::string campo_;  // the field being formatted (reused)
  std::string tag_;    // the tag being written (reused)
};

}  // namespace fiscal::nfe
