#pragma once
// Display forms of document numbers (DANFE, event reports, receipts and the validator's
// Formatar). The formatters never validate: they reshape whatever they get.

#include <cstdint>
#include <string>
#include <string_view>

namespace fiscal {

// Telephone: digits only, leading zeros dropped, DDDPadrao's first two characters put in front of
// numbers of up to nine digits, then a mask by the digit count: "(11)98765-4321",
// "0800-123-4567", "+55(11)3333-4444", "3333-4444".
std::string FormatarFone(std::string_view AValue, std::string_view DDDPadrao = {});
std::string FormatarCPF(std::string_view AValue);    // 999.999.999-99
std::string FormatarCNPJ(std::string_view AValue);   // 99.999.999/9999-99, letters kept
std::string FormatarCAEPF(std::string_view AValue);  // 999.999.999/999-99
// Letters and digits only: "" stays "", 14 characters as a CNPJ, anything else as a CPF.
std::string FormatarCNPJouCPF(std::string_view AValue);
std::string FormatarPlaca(std::string_view AValue);  // AAA-9999 (also ABC-1D23)
// The registration in its state's mask; "ISENTO" (trimmed, any case) is returned unchanged.
std::string FormatarIE(std::string_view AIE, std::string_view AUF);
std::string FormatarCheque(std::string_view AValue);  // 999999-9
std::string FormatarPIS(std::string_view AValue);     // 99.99999.999.9
// Up to five digits are a CEP prefix ("13101" -> "13101-000"); longer ones are left-padded to 8.
std::string FormatarCEP(std::string_view AValue);
std::string FormatarCEP(int64_t AValue);
std::string FormatarSUFRAMA(std::string_view AValue);  // unchanged
// The display mask of a state's registrations, "*" per character; chosen by the number of
// letters and digits of the registration where a state has two lengths.
std::string MascaraIE(std::string_view AValue, std::string_view UF);
// Fills the "*" of the mask from the right with the value's characters from the right; missing
// positions become "0", surplus characters on the left are dropped, other mask characters stay.
std::string FormatarMascaraNumerica(std::string_view ANumValue, std::string_view Mascara);

}  // namespace fiscal
