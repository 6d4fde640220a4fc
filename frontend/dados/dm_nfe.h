#pragma once
// The fiscal data module. It holds the parts split off by job, each with its own rows: the
// issuers' numbering (numeracao()), the lists held open between windows (listas()), the point of
// sale's uncertain-send marks (vendasIncertas()), the NF-e window's note (notas()) and the point of
// sale's rows (vendas()). What they share stays here, since it belongs to no one of them: the one
// query every NF-e and NFC-e is built from (qryNfeEnvia, linhasDaNota, the instalments' order
// kQryDuplicatas), read alike by the NF-e window's sending, F9, the batch and the rebuilt
// documents; the reports' reads; the defaults window's edit set and the apply and cancel of an edit
// set, used by that window and the NF-e window's note; and the items being edited (memProdutos),
// the grid of both the NF-e window and the point of sale. It owns no connection: every query runs
// on the database module's. main() creates it once, after the finance module, and it lives to the
// end; the windows reach it through their FiscalContext.

#include <QSqlRecord>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/edit_dataset.h"
#include "frontend/dados/listas_nfe.h"
#include "frontend/dados/mem_produtos.h"
#include "frontend/dados/notas_nfe.h"
#include "frontend/dados/numeracao_nfe.h"
#include "frontend/dados/vendas_incertas.h"
#include "frontend/dados/vendas_nfce.h"
#include "platform/datetime.h"

class DmDb;

class DmNFE {
  // The parts split off by job, first: the note's and the sale's parts take their numbers from
  // numeracao_.
  DmDb& dmDb_;
  NumeracaoNfe numeracao_;
  ListasNfe listas_;
  VendasIncertas vendasIncertas_;
  NotasNfe notas_;
  VendasNfce vendas_;

 public:
  explicit DmNFE(DmDb& dmDb);
  DmNFE(const DmNFE&) = delete;
  DmNFE& operator=(const DmNFE&) = delete;

  DmDb& dmDb() { return dmDb_; }

  // --- The parts ------------------------------------------------------------------------------
  NumeracaoNfe& numeracao() { return numeracao_; }
  ListasNfe& listas() { return listas_; }
  VendasIncertas& vendasIncertas() { return vendasIncertas_; }
  NotasNfe& notas() { return notas_; }
  VendasNfce& vendas() { return vendas_; }

  // --- The rows every document is built from ------------------------------------------------
  // One row per item of note `nfid`: header, issuer, recipient and totals repeated on every row,
  // the items in the order they were written. A note without items gives no row; a recipient
  // without a city gives empty city columns.
  std::vector<QSqlRecord> qryNfeEnvia(int nfid);
  // Everything a document of note `nfid` is built from, read in one place: its qryNfeEnvia rows,
  // and its freight row, invoice row and the invoice's instalments in due-date order (an NF-e), or
  // its payments (a consumer note, `consumidor`).
  struct LinhasDaNota {
    std::vector<QSqlRecord> linhas;
    std::optional<QSqlRecord> frete;
    std::vector<std::pair<int, double>> pagamentos;
    std::optional<QSqlRecord> fatura;
    std::vector<QSqlRecord> duplicatas;
  };
  // The instalments of invoice `fatura`, as every document reads them: by due date, then as written.
  static constexpr const char* kQryDuplicatas =
      "select NUM_DUPLICATA, DATA_VENCIMENTO, VALOR_DUPLICATA, NFE_FATURA_ID from nfe_duplicata "
      "where NFE_FATURA_ID in (%1) order by NFE_FATURA_ID, DATA_VENCIMENTO, NFE_DUPLICATA_ID";
  // `comPagamentos` false: a consumer note's payments are not read (the caller has them).
  LinhasDaNota linhasDaNota(int nfid, bool consumidor, bool comPagamentos = true);

  // --- Reports and exports ------------------------------------------------------------------
  // Issue date and key of the authorised notes of the period.
  std::vector<QSqlRecord> qryNfeZip(const platform::Date& dataini, const platform::Date& datafim);
  // The receivables of the authorised, uncancelled NFC-e per issue date and payment type, newest
  // date first: the sales counted and their sum.
  std::vector<QSqlRecord> qryRelNfce_total_tipopag(const platform::Date& data1, const platform::Date& data2);

  // --- Edit sets (rows written when posted) ---------------------------------------------------
  // The issuers' defaults (nfe_info), as the defaults window edits them. A document's rows have no
  // edit set here: the items and the note row have their one writers (frontend/dados/gravacao_*.h),
  // and the NF-e window holds its note's own (NotasNfe::ConjuntosNota).
  EditDataset qryEditNfeInfo;

  // "Apply updates": writes the set's pending insert or edit (nothing when none is pending).
  // "Cancel updates": drops it. Rows already written stay either way.
  static void ApplyUpdates(EditDataset& q);
  static void CancelUpdates(EditDataset& q);

  // The items of the note or sale being edited: the NF-e window's and the point of sale's grid.
  MemProdutos memProdutos;

  // SQL texts the windows and tests share.
  static const char* const kQryNfeEnvia;
  static const std::string kQryNfeZip;
  static const std::string kQryRelNfce_total_tipopag;

 private:
  std::vector<QSqlRecord> linhas(const std::string& sql, const std::vector<QVariant>& valores);
};
