#pragma once
// Small factories of valid NF-e trees for the writer tests: each test starts from a note that
// writes schema-valid XML without alerts and changes only what it checks.

#include <string>

#include "fiscal/nfe/nfe.h"
#include "fiscal/nfe/nfe_w.h"
#include "fiscal/nfe/validador_schema.h"

namespace nfetest {

inline constexpr const char* kCNPJEmitente = "11222333000181";
inline constexpr const char* kCNPJDestinatario = "11444777000161";
inline constexpr const char* kCPFValido = "12345678909";
inline constexpr int kSaoPaulo = 3550308;
inline constexpr int kCampinas = 3509502;

// The zoned date-times take the state's legal offset, whatever this machine's zone.
void UsarFusoDoEstado();

// An NF-e (model 55, layout 4.00, production) of a normal-regime shop in São Paulo to a company
// recipient, with one item (ICMS 00, PIS and COFINS by rate), totals, no freight and one cash
// payment, signed with dummy values (the schema wants a Signature). Numeric code 12345678, so the
// key is fixed.
fiscal::nfe::NFe NotaValida();
// An NFC-e (model 65) of a Simples Nacional shop without recipient: one item CSOSN 102, PIS and
// COFINS not taxed, a cash payment with change, the QR code and the consultation address.
fiscal::nfe::NFe NFCeValida();
// One more item like the one of NotaValida with the ICMS, PIS and COFINS of the note's first item,
// numbered after the last.
fiscal::nfe::DetCollectionItem& NovoItem(fiscal::nfe::NFe& nota);
// Signature values that satisfy the schema's types (not a real signature).
void AssinaturaFicticia(fiscal::nfe::NFe& nota);
// A note with every optional group filled, each with valid data.
fiscal::nfe::NFe NotaMaxima();

// Writes the note: the XML text (the tree receives the key and the other write-backs).
struct Escrita {
  std::string xml;
  std::vector<std::string> alertas;
  bool limpa = false;
  std::string chave;
};
Escrita Escrever(fiscal::nfe::NFe& nota);

// The official schemas, each parsed once for the whole test program.
const fiscal::nfe::ValidadorSchema& SchemaNFe();
const fiscal::nfe::ValidadorSchema& SchemaProcNFe();

// The first element `tag` of `xml` with its content ("" when absent).
std::string Elemento(const std::string& xml, const std::string& tag);

}  // namespace nfetest
