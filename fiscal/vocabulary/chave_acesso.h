#pragma once
// The 44-digit access key of an electronic fiscal document and its numeric code.
//
//   positions  1-2  cUF      IBGE code of the issuer's state
//              3-6  AAMM     year and month of emission
//              7-20 CNPJ     issuer's CNPJ; a CPF takes positions 10-20 behind three zeros
//             21-22 mod      model (55 NF-e, 65 NFC-e, ...)
//             23-25 serie    series
//             26-34 nNF      document number
//             35    tpEmis   emission type
//             36-43 cNF      numeric code (36 may hold an authorising-site digit, the code then 37-43)
//             44    cDV      modulo-11 check digit of the first 43, weights 2..9 from the right
//
// Every field reader works on the digits of the text it gets, so a key written with an "NFe"
// prefix, blanks or dots reads the same as the bare 44 digits.

#include <functional>
#include <string>
#include <string_view>

#include "platform/datetime.h"

namespace fiscal {

// A random numeric code of ADigitos digits (1..9; callers pass 8) for the document numbered AnDF,
// drawn uniformly from 0 .. 10^ADigitos - 2 and drawn again while ValidarCodigoDFe refuses it.
int GerarCodigoDFe(int AnDF, int ADigitos = 8);
// The same with the draws taken from `sorteio`, which returns a value in 0 .. limite - 1.
int GerarCodigoDFe(int AnDF, int ADigitos, const std::function<int(int limite)>& sorteio);
// False when the code equals the document number or is one of the twenty forbidden codes of that
// digit count (only 7 and 8 have a list).
bool ValidarCodigoDFe(int AcDF, int AnDF, int ADigitos = 8);

// The access key. ACodigo -1 or 0 draws a numeric code, below -1 means the code 0, a positive code
// is used as it is. ASiteAutorizador -1 gives an 8-digit code; otherwise that digit is written
// before a 7-digit code. Numbers longer than their field keep their leftmost digits; ACNPJ may
// carry punctuation.
std::string GerarChaveAcesso(int AUF, const platform::DateTime& ADataEmissao, std::string_view ACNPJ,
                             int ASerie, int ANumero, int AtpEmi, int ACodigo, int AModelo = 55,
                             int ASiteAutorizador = -1);
// The check digit of the first 43 digits of `chave` (non-digits dropped). True only when there
// are exactly 43 digits; with more, `digito` still receives the digit of the first 43.
bool GerarDigito(int& digito, std::string_view chave);
// 44 digits, the right check digit, a known state code, a valid year-month and a valid CPF or
// CNPJ of the issuer, checked in this order. Never raises.
bool ValidarChave(std::string_view chave);

// Field readers. Numbers that are not numbers give 0.
std::string ExtrairModeloChaveAcesso(std::string_view chave);
int ExtrairUFChaveAcesso(std::string_view chave);
int ExtrairSerieChaveAcesso(std::string_view chave);  // 9 digits (23-31) for model 59
int ExtrairTipoEmissaoChaveAcesso(std::string_view chave);  // 0 for model 59
// Digits 36-43; 37-43 for models 62, 66 and 99; 38-43 for model 59. A key too short to hold a
// model raises EFyxoDFeException.
int ExtrairCodigoChaveAcesso(std::string_view chave);
int ExtrairDigitoChaveAcesso(std::string_view chave);  // the last digit; 0 without digits
// The issuer's CNPJ (14 digits from position 7) or, for keys issued under a CPF (decided by the
// model, series, emission type and position 30), the CPF (11 digits from position 10).
std::string ExtrairCNPJCPFChaveAcesso(std::string_view chave);

// The digits in groups of four joined by single blanks ("3524 0112 ... 1234").
std::string FormatarChaveAcesso(std::string_view AChave);
// A document number as nine digits in three dotted groups: "123" gives "000.000.123".
std::string FormatarNumeroDocumentoFiscal(std::string_view AValue);

}  // namespace fiscal
