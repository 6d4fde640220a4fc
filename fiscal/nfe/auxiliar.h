#pragma once
// Plain routines shared by the field writer and the field reader: escaping a field text on its way
// into XML and undoing it on the way back, a positional search, a zero-filled integer and the
// checks of the 44-digit access key with the extractors they need. They keep no state and raise
// nothing on bad input.
//
// The access key: cUF (2), AAMM (4), CNPJ or CPF (14; a CPF in the last 11), model (2), series (3),
// number (9), emission type (1), numeric code (8), check digit (1). Positions count from 1.

#include <cstdint>
#include <string>
#include <string_view>

#include "fiscal/vocabulary/chave_acesso.h"
#include "fiscal/vocabulary/validadores_campo.h"

namespace fiscal::nfe {

// The text ready to stand between two tags, in this order: accents and the cedilla replaced by
// their plain letters (with RetirarAcentos); characters outside the Windows-1252 repertoire become
// "?" and control characters that XML 1.0 forbids are dropped; the five XML special characters
// escaped ("&amp;" "&lt;" "&gt;" "&quot;" "&#39;"); runs of blanks collapsed to one (with
// RetirarEspacos); CR LF, CR and LF replaced by QuebraLinha (with SubstituirQuebrasLinha; an empty
// QuebraLinha removes the breaks); the result trimmed. A blank text gives "".
std::string FiltrarTextoXML(bool RetirarEspacos, std::string_view aTexto, bool RetirarAcentos,
                            bool SubstituirQuebrasLinha, std::string_view QuebraLinha);
// The same, appended to `out` (the field writer builds its document this way without a temporary).
void FiltrarTextoXMLAppend(std::string& out, bool RetirarEspacos, std::string_view aTexto,
                           bool RetirarAcentos, bool SubstituirQuebrasLinha,
                           std::string_view QuebraLinha);

// Undoes the escaping of a field text. A text that holds "<![CDATA[" loses the first "<![CDATA["
// and the first "]]>" and nothing else changes. Otherwise every reference is decoded in one pass,
// so "&amp;lt;" gives "&lt;" (one level undone, never two): the five named ones and numeric
// references (decimal "&#233;" or hexadecimal "&#xE9;") as the Unicode characters they name, in
// UTF-8. A reference that is not well formed stays as written. The result is trimmed.
std::string ReverterFiltroTextoXML(std::string_view aTexto);

// Escapes the five XML special characters and nothing else (attribute values, protocol texts).
std::string EscaparTextoXML(std::string_view texto);
void EscaparTextoXMLAppend(std::string& out, std::string_view texto);
// ` name="value"` with the value escaped: an attribute ready to go inside a start tag.
std::string AtributoXML(std::string_view nome, std::string_view valor);
// Appends <tag>valor</tag> with the value escaped.
void ElementoXMLAppend(std::string& out, std::string_view tag, std::string_view valor);

// Decimal text of Numero filled on the left with "0" to `tamanho` characters; of a longer text only
// the rightmost `tamanho` characters remain (12345 with 3 gives "345").
std::string IntToStrZero(int64_t Numero, int tamanho);
// Position (from 1) of the first occurrence of `procurado` in `texto` at or after `inicio` (from 1);
// 0 when there is none or `procurado` is empty.
int RetornarPosEx(std::string_view procurado, std::string_view texto, int inicio = 1);

// The access-key routines are the vocabulary's: they read every field from the key's digits.
using fiscal::ExtrairCNPJCPFChaveAcesso;
using fiscal::ExtrairModeloChaveAcesso;
using fiscal::ExtrairSerieChaveAcesso;
using fiscal::ExtrairTipoEmissaoChaveAcesso;
using fiscal::GerarDigito;
using fiscal::ValidarAAMM;
using fiscal::ValidarChave;
using fiscal::ValidarCNPJ;
using fiscal::ValidarCodigoUF;
using fiscal::ValidarCPF;
using fiscal::ValidarNumeros;

}  // namespace fiscal::nfe
