#pragma once
// The code lists of the NF-e window's "Impostos" page, read from the one table of tax codes: "CST"
// (edtCST), "CSOSN" (edtCSON), "Origem" (wwDBComboBox6), "CST PIS" (wwDBComboBox9) and "CST COFINS"
// (wwDBComboBox7). Each offers the codes layout 4.00 carries, with the product editor's captions;
// an item's stored value is shown by its code's caption and a choice stores the entry's value, so
// the page, the editor and the documents read one stored record alike.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/codigos_fiscais.h"

namespace frontend::impostos {

enum class Lista { CST, CSOSN, Origem, PIS, COFINS };

// Every list, in the page's order.
inline constexpr Lista kListas[] = {Lista::CST, Lista::CSOSN, Lista::Origem, Lista::PIS, Lista::COFINS};

// The list's short name ("CST", "CSOSN", "Origem", "PIS", "COFINS") and the list of that name.
const char* nome(Lista l);
std::optional<Lista> porNome(std::string_view nome);

// The entries the list offers, in their order.
const std::vector<const codigos_fiscais::Codigo*>& entradas(Lista l);

// The index of the entry whose caption is `texto`, or else whose code is `texto` ("00" is
// "00 - Tributada Integralmente", "1" is "Importação Direta"); -1 when the list has none.
int indice(Lista l, std::string_view texto);

// What a list shows for a value as the item row stores it (an ordinal for CST, CSOSN and Origem,
// the two-digit code for PIS and COFINS): the index of its entry (-1 when the list does not offer
// it) and the text shown, the code's caption, also for a code no longer offered (CST 45, 80, 81
// show their code), or the stored text itself when the table has no such value.
struct Mostrado {
  int indice = -1;
  std::string texto;
};
Mostrado mostrar(Lista l, const std::string& gravado);

}  // namespace frontend::impostos
