#pragma once
// The one table of a product's and an item's tax codes, for every window that shows or writes them
// (the product editor, the NF-e window's "Impostos", "Informações Emissor", the point of sale, the
// supplier import and the redirect). Each entry holds the code the layout carries, the caption the
// lists show and the value stored in the tables:
// - ICMS situation (ICMS_CST): the stored ordinal is the code's position in the full list of 14
//   codes (00 0, 10 1, 20 2, 30 3, 40 4, 41 5, 45 6, 50 7, 51 8, 60 9, 70 10, 80 11, 81 12, 90 13),
//   the encoding every item row holds since the schema's version 9. 45, 80 and 81 have no ICMS
//   group in layout 4.00: they are read (a record saved long ago shows its code) but not offered.
// - Simples Nacional situation (ICMS_CSON / ICMS_CSOSN): "Vazio" 0, then 101 1 … 900 10.
// Every code is shown as "<code> - <short meaning>"; a list box also takes the bare code.
// - Origin of the goods (ICMS_orig): the code itself, 0 to 8.
// - PIS and COFINS situations (PIS_CST, COFINSNT_CST): the two-digit code itself.
// Nothing maps list positions: a list shows the offered entries and stores the entry's value.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace codigos_fiscais {

struct Codigo {
  std::string_view codigo;   // as the layout carries it ("00", "101", "0"); "" for "Vazio"
  std::string_view legenda;  // as the lists show it
  int ordinal;               // as the tables store it
  bool oferecido;            // offered by the lists (layout 4.00 has a group for it)
};

inline constexpr std::array<Codigo, 14> kCST = {{
    {"00", "00 - Tributada Integralmente", 0, true},
    {"10", "10 - Tributada por ST", 1, true},
    {"20", "20 - Com redução de base de cálculo", 2, true},
    {"30", "30 - Isenta ou não tributada e com cobrança por ST", 3, true},
    {"40", "40 - Isenta", 4, true},
    {"41", "41 - Não tributada", 5, true},
    {"45", "45 - Isenta, não tributada ou diferida", 6, false},
    {"50", "50 - Suspensão", 7, true},
    {"51", "51 - Diferimento", 8, true},
    {"60", "60 - ICMS cobrado anteriormente por ST", 9, true},
    {"70", "70 - Com redução de base de cálculo e cobrança por ST", 10, true},
    {"80", "80 - Fora do leiaute 4.00", 11, false},
    {"81", "81 - Fora do leiaute 4.00", 12, false},
    {"90", "90 - Outras", 13, true},
}};

// CSOSN 101 declares the credit the buyer may take (pCredSN, vCredICMSSN), a rate the product's
// record does not hold: it is read (a record saved long ago shows its code, and "Salvar" refuses
// it) but not offered.
inline constexpr std::array<Codigo, 11> kCSOSN = {{
    {"", "Vazio", 0, true},
    {"101", "101 - Tributada com permissão de crédito", 1, false},
    {"102", "102 - Tributada sem permissão de crédito", 2, true},
    {"103", "103 - Isenção para faixa de receita bruta", 3, true},
    {"201", "201 - Com permissão de crédito e com cobrança por ST", 4, true},
    {"202", "202 - Sem permissão de crédito e com cobrança por ST", 5, true},
    {"203", "203 - Isenção para faixa de receita bruta e com cobrança por ST", 6, true},
    {"300", "300 - Imune", 7, true},
    {"400", "400 - Não tributada", 8, true},
    {"500", "500 - ICMS cobrado anteriormente por ST ou por antecipação", 9, true},
    {"900", "900 - Outros", 10, true},
}};

inline constexpr std::array<Codigo, 9> kOrigem = {{
    {"0", "Nacional", 0, true},
    {"1", "Importação Direta", 1, true},
    {"2", "Importação Adq Brasil", 2, true},
    {"3", "Nacional importação > 40%", 3, true},
    {"4", "Nacional processo basico", 4, true},
    {"5", "Nacional importação <= 40%", 5, true},
    {"6", "Importação Direta sem similar", 6, true},
    {"7", "Importação Adq Brasil sem similar", 7, true},
    {"8", "Nacional importação > 70%", 8, true},
}};

// The PIS and COFINS situations a shop declares on its sales: 01 and 02 charge the contribution
// (rate required), 04 to 09 carry no values (PISNT/COFINSNT), 49 and 99 base, rate and value
// (PISOutr/COFINSOutr). The stored value is the code's number.
inline constexpr std::array<Codigo, 10> kContribuicao = {{
    {"01", "01", 1, true},
    {"02", "02", 2, true},
    {"04", "04", 4, true},
    {"05", "05", 5, true},
    {"06", "06", 6, true},
    {"07", "07", 7, true},
    {"08", "08", 8, true},
    {"09", "09", 9, true},
    {"49", "49", 49, true},
    {"99", "99", 99, true},
}};

template <std::size_t N>
constexpr const Codigo* porOrdinal(const std::array<Codigo, N>& tabela, int ordinal) {
  for (const Codigo& c : tabela)
    if (c.ordinal == ordinal) return &c;
  return nullptr;
}

template <std::size_t N>
constexpr const Codigo* porCodigo(const std::array<Codigo, N>& tabela, std::string_view codigo) {
  for (const Codigo& c : tabela)
    if (c.codigo == codigo) return &c;
  return nullptr;
}

template <std::size_t N>
constexpr const Codigo* porLegenda(const std::array<Codigo, N>& tabela, std::string_view legenda) {
  for (const Codigo& c : tabela)
    if (c.legenda == legenda) return &c;
  return nullptr;
}

// The entry an operator names in a list: by its caption ("60 - ICMS cobrado anteriormente por ST")
// or by its bare code ("60"); an empty text names nothing.
template <std::size_t N>
constexpr const Codigo* porLegendaOuCodigo(const std::array<Codigo, N>& tabela, std::string_view texto) {
  if (const Codigo* c = porLegenda(tabela, texto)) return c;
  return texto.empty() ? nullptr : porCodigo(tabela, texto);
}

// A stored value as a column holds it (" 9", "09", "13"; empty is nothing stored): the entry whose
// ordinal it is, or nothing for text that is no number of the table.
template <std::size_t N>
const Codigo* porGravado(const std::array<Codigo, N>& tabela, std::string_view gravado) {
  while (!gravado.empty() && (gravado.front() == ' ' || gravado.front() == '\t')) gravado.remove_prefix(1);
  while (!gravado.empty() && (gravado.back() == ' ' || gravado.back() == '\t')) gravado.remove_suffix(1);
  if (gravado.empty() || gravado.size() > 3) return nullptr;
  int v = 0;
  for (char ch : gravado) {
    if (ch < '0' || ch > '9') return nullptr;
    v = v * 10 + (ch - '0');
  }
  return porOrdinal(tabela, v);
}

}  // namespace codigos_fiscais
