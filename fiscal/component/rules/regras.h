#pragma once
// Inside the business-rule validator: the rule row (code, message, condition), the state the
// conditions read (the note, the settings, the reference time, the item, batch, medicine, parcel,
// payment or authorised reader being visited, the running sums and flags), the notation's helpers
// and the tables, one per group, each in the order the rules are evaluated.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "fiscal/component/rules/validador_regras.h"
#include "platform/currency.h"

namespace fiscal::regras {

using platform::Currency;

// The running sums of the items (four-place fixed point).
struct Somas {
  Currency vTotTrib, vFrete, vSeg, vOutro, vDesc, vII, vIPI, vIPIDevol, vICMSDeson;
  Currency vPIS, vCOFINS;          // items that are not services
  Currency vPISServ, vCOFINSServ;  // items that are services
  // Only items that take part in the note's total:
  Currency vBC, vICMS, vBCST, vST, vFCP, vFCPST, vFCPSTRet, vICMSMonoReten, vPISST, vCOFINSST, vProd;
};

struct Contexto {
  Contexto(const nfe::NFe& nota, const ParametrosRegras& parametros);

  const nfe::NFe& n;
  const ParametrosRegras& p;
  int64_t R;  // the reference time in milliseconds (see ms)

  // What is being visited; null outside its loop.
  const nfe::DetCollectionItem* item = nullptr;
  bool servico = false;  // the visited item is a service
  const nfe::RastroCollectionItem* lote = nullptr;
  const nfe::medCollectionItem* med = nullptr;
  const nfe::DupCollectionItem* parcela = nullptr;
  const nfe::autXMLCollectionItem* autorizado = nullptr;
  const nfe::pagCollectionItem* pagamento = nullptr;

  // Parcels: the sum so far and the previous due date (ms).
  Currency somaParcelas;
  int64_t vencimentoAnterior = 0;

  Somas s;
  bool faturamentoDireto = false;
  bool importacao = false;
  bool combustivelOutraUF = false;
  Currency totalEsperado;  // the expected note total
  Currency totalPagamentos;
};

struct Regra {
  int codigo;  // 0: a check the authority's table gives no code this program knows
  std::string_view mensagem;  // as the authority writes it; item messages lack N and "]"
  bool (*falha)(const Contexto&);
  // A message naming the note's own values, in place of `mensagem`, when set.
  std::string (*texto)(const Contexto&) = nullptr;
  // When set and true for the note, a failure is told as a warning (`aviso`) and refuses nothing:
  // the authority refuses it only for some goods, states or dates this program cannot tell apart.
  bool (*soAviso)(const Contexto&) = nullptr;
  std::string_view aviso = {};  // "NNN - text [nItem: " for an item's rule
};
using Tabela = std::span<const Regra>;

// ---- notation ----

// A date-time as milliseconds since the zero date (1899-12-30): the day count with its fraction,
// exactly. An empty date-time is 0.
int64_t ms(const platform::DateTime& d);
int64_t msData(const platform::DateTime& d);  // the date part only
constexpr int64_t kMsDia = 86400000;
// "a is more than `dias` days after b".
inline bool maisDeDiasDepois(int64_t a, int64_t b, int dias) { return a - b > dias * kMsDia; }

inline bool vazio(std::string_view s) { return s.empty(); }
bool branco(std::string_view s);
// The digits of a text, trimmed (the digits hold no blanks, so only their count matters here).
size_t qtdDigitos(std::string_view s);
// The first two characters of the decimal number, read as a number (0 when they are none).
int prefixoUF(int64_t x);
// The IBGE code of a state abbreviation; 0 for any other text.
int codigoUF(std::string_view UF);
// |a - b|, rounded to nine decimals, greater than t.
bool difereMaisQue(double a, double b, double t);
bool difereMaisQue(Currency a, Currency b, double t);
inline bool maiorQueZero(Currency c) { return c.raw() > 0; }
// Sums and differences of amounts held at the ends of the fixed-point range rather than wrapped:
// a note's values each fit, but hundreds of items at the limit would not.
Currency mais(Currency a, Currency b);
Currency menos(Currency a, Currency b);
inline void somar(Currency& a, Currency b) { a = mais(a, b); }
bool comecaCom(std::string_view s, std::string_view prefixo);

// ---- the tables ----

Tabela regrasComuns();
Tabela regrasNFCe();
Tabela regrasNFe();
Tabela regrasNFe400();
Tabela regrasFatura();
Tabela regrasParcela();
Tabela regrasParcelasSoma();
Tabela regrasAutXML();
Tabela regrasItemTodos();
Tabela regrasItemNFCe();
Tabela regrasItem();
Tabela regrasItemNFe();
Tabela regrasItem400();
Tabela regrasLote();
Tabela regrasMedicamento();
Tabela regrasCombustivel();
Tabela regrasUFConsumo();
Tabela regrasTotais();
Tabela regrasPagamento();
Tabela regrasPagamentoCada();

}  // namespace fiscal::regras
