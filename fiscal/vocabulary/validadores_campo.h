#pragma once
// Yes/no checks of single fields of a fiscal document: state and municipality codes, state
// abbreviations, country codes, year-month, referenced-note models, the municipal service-list
// item, export registration, drawback act, RECOPI, NVE, SUFRAMA registration, and the yes/no forms
// of the document validator. They never raise and know no messages: the XML writer turns a "no"
// into an alert of its own.

#include <string>
#include <string_view>

#include "platform/clock.h"

namespace fiscal {

// One of the 27 IBGE state codes, or 90 / 91 (the national environments of the tax authority).
bool ValidarCodigoUF(int codigo);
// A state abbreviation in upper case, or "EX" (abroad).
bool ValidarUF(std::string_view UF);
// A 7-digit IBGE municipality code with its check digit, or 9999999 (abroad). A few codes issued
// without a fitting check digit are accepted as listed.
bool ValidarMunicipio(int Municipio);
// 1: a listed country code (BACEN table); 0: unlisted but its fourth digit fits the check digit;
// -1: neither.
int ValidarCodigoPais(int iPais);
// Four digits whose last two are a month 01..12.
bool ValidarAAMM(std::string_view AAMM);
// Not empty and made only of the digits 0-9.
bool ValidarNumeros(std::string_view texto);
// Model of a referenced paper note: 1, and from layout 4.00 on also 2.
bool ValidarMod(int modelo, double versao);
// Item of the municipal service list (LC 116/2003), written as an integer (1.01 as 101).
bool ValidarCListServ(int cListServ);
// Export registration: empty or twelve zeros, or twelve digits of a year within one of the current
// one and a sequence 001..999.
bool ValidaRE(std::string_view RE, const platform::Clock& relogio = platform::SystemClock::instance());
// Drawback act: nine digits (eleven lose their first two) of a year within two of the current one,
// the ninth the modulo-11 digit of the first eight.
bool ValidaDrawback(std::string_view ato,
                    const platform::Clock& relogio = platform::SystemClock::instance());
// RECOPI number: twenty digits whose last two are modulo-11 digits weighted 1..18 and 1..19.
bool ValidaRECOPI(std::string_view recopi);
// NVE: two letters and four digits.
bool ValidaNVE(std::string_view nve);
// SUFRAMA registration: the ninth character is the weighted digit (9..2) of the first eight.
bool ValidarISUF(std::string_view ISUF);

// Yes/no forms of the document validator: true exactly when its message is empty.
bool ValidarCNPJ(std::string_view numero);
bool ValidarCPF(std::string_view numero);
// CNPJ rules when the text holds more than 11 digits, CPF rules otherwise.
bool ValidarCNPJouCPF(std::string_view numero);
bool ValidarIE(std::string_view IE, std::string_view UF);
bool ValidarGTIN(std::string_view GTIN);
bool ValidarPrefixoGTIN(std::string_view GTIN);

// What the authority refuses beyond the document validator's two checks, read from the code's
// digits (the separators the validator drops are dropped here too):
// - a code of zeros only: its check digit is right, yet it names no product (the authority's
//   611/612, as for a wrong digit);
// - a valid code of GS1's restricted circulation, the numbers a shop or a region gives itself
//   (the scale's labels, the shop's own codes): a GTIN-13 beginning with 2, 02 or 04, a GTIN-12
//   beginning with 2 or 4, a GTIN-8 beginning with 0 or 2, a GTIN-14 whose GTIN-13 after the
//   indicator does (882/884). Such a product goes as "SEM GTIN".
bool GTINSoZeros(std::string_view GTIN);
bool GTINCirculacaoRestrita(std::string_view GTIN);
// The two checks as the rules read them: the code (611/612) and its prefix (882/884).
bool GTINValidoNoDocumento(std::string_view GTIN);
bool PrefixoGTINValidoNoDocumento(std::string_view GTIN);

// The first fault of a bar code, in the words the product editor shows: "só zeros",
// "dígito verificador" (ValidarGTIN: digits, size 8, 12, 13 or 14, check digit), "prefixo de uso
// interno: use SEM GTIN" (restricted circulation), "prefixo" (ValidarPrefixoGTIN), or "" when the
// rules accept it. A code holding anything but digits fails the check digit: the document carries
// it as typed, and the schema takes digits only.
std::string FalhaGTIN(std::string_view GTIN);

// An NCM whose structure shows no goods: a text other than 8 digits, 00000000, or a chapter (its
// first two digits) outside 01 to 97, or 77 (reserved). Only the structure is read: the program
// keeps no table of the codes in force. The text is read as given (trim it, drop its dots first).
bool NCMInexistente(std::string_view NCM);

}  // namespace fiscal
