#pragma once
// Utility routines shared by the commerce and fiscal windows: amounts and months in words, CPF and
// CNPJ check digits, quoting for SQL, date parts, fixed-width receipt fields, digit filtering.

#include <string>
#include <string_view>

class Ui;

namespace FunctionsU {

// 1 "Janeiro" .. 12 "Dezembro"; any other number gives an empty text.
std::string mesExtenso(int mes);

// The amount in Brazilian Portuguese words, "Mil, duzentos e trinta e quatro reais e cinquenta e
// seis centavos"; empty below 0.005 and from 999999999.995 on.
std::string ValorExtenso(double valor);

// The characters 0 to 9 of the text, in order.
std::string NumerosDaString(std::string_view texto);

// A quoted SQL literal. Quotes and backslashes inside are escaped, so no text can end the literal
// early: Aspas("O'Brien") == "'O''Brien'".
std::string Aspas(std::string_view texto);

// A pt-BR date ("dd/mm/yyyy") as the quoted literal 'm/d/yyyy'. Throws std::invalid_argument
// when the text is not a date.
std::string AspasData(std::string_view texto);

// Day and month as two digits, year as decimal text, of a pt-BR date. Throw std::runtime_error
// "Erro ao tentar converter a data" when the text is not a date.
std::string ExtractDay(std::string_view texto);
std::string ExtractMonth(std::string_view texto);
std::string ExtractYear(std::string_view texto);

// CNPJ and CPF tests. Blank is valid. A wrong length or wrong check digits show the error dialog
// through `ui` and give false. A character that is not a digit throws std::invalid_argument.
bool CheckCGC(std::string_view texto, Ui& ui);
bool CheckCPF(std::string_view texto, Ui& ui);

template <class T>
T Iif(bool condicao, const T& verdadeiro, const T& falso) {
  return condicao ? verdadeiro : falso;
}

// Fixed-width fields for receipt lines; widths count characters, not bytes.
std::string AjustaString(std::string_view texto, int largura);    // left-aligned, cut to width
std::string AjustaFloat(std::string_view texto, int largura);     // right-aligned, cut to width
std::string AjustaFloat_zero(std::string_view texto, int largura);  // zero-filled on the left
std::string AjustaCenter(std::string_view texto, int largura);    // centred, never cut

// Replaces every occurrence of the character `procura` by `substitui`.
std::string SubsStr(std::string_view procura, std::string_view substitui, std::string_view texto);

}  // namespace FunctionsU
