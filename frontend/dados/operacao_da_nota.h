#pragma once
// Where a note in the making goes, and what that decides for its items' ICMS: from what the NF-e
// window holds (the issuer's regime and state, the recipient's kind, state and registrations, the
// note's direction, purpose and final-consumer box) the operation as the document will declare it
// (OperacaoIcms), and from that the rate an item is charged and the highest rate the operator may
// type for it. Values in, a rate or a cap out: no window, no database, so every rule reads as a
// line of its table test.
//
// The rates themselves are law (aliquota_interestadual.h): an exit to another state by an issuer of
// the normal rules charges the interstate rate of its two states; an entry from another state
// charges the rate of the goods' own direction (from the recipient's state into the shop's).

#include <optional>
#include <string>

#include "fiscal/vocabulary/conversao.h"
#include "frontend/dados/tributos_produto.h"

namespace frontend {

// The recipient's state registration (indIEDest and IE): the person's INSCEST; RG only when INSCEST
// is empty and RG holds a registration valid for `uf` or "ISENTO". A company with a registration is
// a taxpayer with its digits; one whose box holds "ISENTO" is a taxpayer exempt from registration
// (indIEDest 2); a company without one is no taxpayer (indIEDest 9: it buys as a final consumer, as a
// natural person does); a natural person or a foreign recipient is no taxpayer. Throws
// std::runtime_error "Inscrição estadual de NOME: …" (the validator's message) for an INSCEST that
// is not valid for `uf`.
struct InscricaoDestinatario {
  fiscal::TpcnindIEDest indIEDest = fiscal::inNaoContribuinte;
  std::string IE;
};
InscricaoDestinatario inscricaoDestinatario(int tipoPessoa, const std::string& inscest, const std::string& rg,
                                            const std::string& uf, const std::string& nome);

// Whether the recipient's state accepts a recipient exempt from registration (indIEDest 2) on an
// NF-e; the authority of a state that does not refuses such a note (805). The states and their
// source are in the table of operacao_da_nota.cpp.
bool ufAceitaIsento(const std::string& uf);
// The refusal at "Gravar" of a recipient `nome` with "ISENTO" in a state `uf` that does not accept
// it, naming the person editor's box ("Insc. Estadual").
std::string msgIsentoRecusado(const std::string& nome, const std::string& uf);

// A recipient abroad (TIPO_PESSOA 2) buys in one of two ways (nfe_dados.TIPO_EXTERIOR, the NF-e
// window's choice): an export, whose goods leave the country (idDest 3, immune from ICMS, PIS and
// COFINS, with the place of shipment), or a foreign consumer buying at the counter, a sale within
// the state taxed as any other (idDest 1). A note starts as an export, as every note abroad was.
enum class Exterior { Exportacao = 0, Balcao = 1 };
inline constexpr const char* kExteriores[] = {"Exportação", "Consumidor estrangeiro no balcão"};
// The export's boxes, as refusals name them.
inline constexpr const char* kLegendaUfEmbarque = "UF de embarque";
inline constexpr const char* kLegendaLocalEmbarque = "Local de embarque";
inline constexpr const char* kMsgSemLocalEmbarque =
    "Local de embarque: informe onde as mercadorias deixam o país (porto, aeroporto ou fronteira) para a "
    "exportação. A nota não foi gravada.";
inline constexpr const char* kMsgUfEmbarqueInvalida =
    "UF de embarque: informe a sigla do estado onde as mercadorias são embarcadas para a exportação. A nota "
    "não foi gravada.";

// What the window's fields hold about the operation.
struct CamposDaOperacao {
  struct Emitente {
    int crt = 1;           // emitente.CRT
    std::string uf;        // emitente.UF
  };
  struct Destinatario {
    int tipoPessoa = 0;    // cadastro.TIPO_PESSOA: 0 natural person, 1 company, 2 abroad
    std::string uf;        // its city's UF_SIGLA
    std::string inscest, rg, nome;
  };
  std::optional<Emitente> emitente;          // none while no issuer is chosen
  std::optional<Destinatario> destinatario;  // none while no recipient is chosen
  int tipoNF = 1;                            // nfe_dados.TIPONF: 0 entry, 1 exit
  int finalidade = 0;                        // nfe_dados.FINNFE: 0 normal .. 3 return
  bool consumidorFinal = true;               // the final-consumer box (nfe_dados.IND_FINAL)
  Exterior exterior = Exterior::Exportacao;  // nfe_dados.TIPO_EXTERIOR, for a recipient abroad
};

// The operation, and the note's purpose, which the rates of an entry and the cap of an exit read.
struct OperacaoDaNota {
  OperacaoIcms icms;
  int finalidade = 0;
};

// The operation as the document will declare it. A note without a recipient yet counts as within
// the state (and its recipient as a taxpayer); one abroad (kind 2) as an operation abroad, or, for
// a foreign consumer at the counter, as a sale within the issuer's state to a non-taxpayer. A
// recipient whose registration is not valid for its state counts as a taxpayer: the save refuses
// it, naming the person.
OperacaoDaNota operacaoDaNota(const CamposDaOperacao& campos);

// The note exports goods: an exit to a recipient abroad chosen as "Exportação".
bool exportacao(const OperacaoIcms& op);
// What an exported item declares, whatever its product's record: the export is immune from ICMS
// (Constituição art. 155 § 2º X "a", LC 87/1996 art. 3º II), so CST 41 (CSOSN 300 under the Simples
// Nacional), and from PIS and COFINS (Lei 10.637/2002 art. 5º I, Lei 10.833/2003 art. 6º I), so
// their situation 08; no base, rate or value.
void tributosDeExportacao(TributosProduto& t);

// An entry note of an issuer of the normal ICMS rules (CRT 2 or 3) whose recipient is in another
// state, for an item of `cst` that charges its own ICMS: the goods come across the border, and
// their ICMS is charged at the interstate rate of that direction.
bool entradaInterestadual(const OperacaoIcms& op, fiscal::TpcnCSTIcms cst);

// The item of `cst` takes an interstate rate on `op` (an exit or an entry across a border) rather
// than its product's own.
bool interestadualNaOperacao(const OperacaoIcms& op, fiscal::TpcnCSTIcms cst);

// The ICMS rate an item of `t` carries on `op`: on an entry from another state the interstate rate
// of the goods' direction (a return from a recipient without state registration undoes the shop's
// own sale, so it takes the rate of the shop's direction); otherwise aliquotaIcmsDoItem (the
// interstate rate of an exit across a border, the product's own rate within the state, 0 for a
// Simples Nacional item and the groups without the operation's own ICMS).
double aliquotaDaOperacao(const TributosProduto& t, const OperacaoDaNota& op);

// The highest ICMS rate the operator may type for an item of `cst` and `origem` on `op`: on a
// normal exit (purpose 0) to another state by an issuer that declares by CST, for an item that
// charges its own ICMS, the interstate rate of the law (above it the authority refuses the note,
// 693). None, any rate accepted, for everything else: a return, a complement or an adjustment
// follow the note they refer to.
std::optional<double> aliquotaMaximaDigitada(const OperacaoDaNota& op, int cst, int origem);

}  // namespace frontend
