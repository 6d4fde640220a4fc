#pragma once
// The one writer of a note's header row (`nfe_dados`), beside the item rows' writer
// (gravacao_item.h). Every road that records a note fills a CabecalhoNota and hands it here: the
// point of sale's F9, the NF-e window's save, the re-record of an authorised document and the
// recording of an issued note from its XML ("Resgatar xml", the duplicity repair, the redirect).
// No other code inserts a note row.
//
// One field per column of the row. A field left empty (std::nullopt) is not written: the insert
// leaves the column to its default (NULL, or the schema's own), the update leaves it as it is.
// Amounts are in money as the row keeps them; codes as the issuing windows keep them (emission
// type, environment and purpose as ordinals).

#include <QVariant>

#include <functional>
#include <optional>
#include <string>

#include "app/dm_db.h"
#include "fiscal/nfe/nfe.h"
#include "platform/datetime.h"

namespace frontend {

struct CabecalhoNota {
  std::optional<int> nfe_dados_id;  // the row's id; empty: the database's own at the insert
  std::optional<int> nfe_emitente_id, cadastro_id, numero;
  std::optional<std::string> lote, natop;
  std::optional<int> modelo, serie;
  std::optional<platform::Date> data_emi, data_saida, data_ent;
  std::optional<int> tiponf, tipoemissao, tipoamb, tipoimpressao, uf, codibge, ind_pag, finnfe;
  std::optional<double> icms_bc, valor_icms, icms_bcst, valor_icmsst, valor_produtos, valor_frete, valor_seguro,
      valor_desconto, valor_ii, valor_ipi, valor_pis, valor_cofins, valor_outro, valor_nf;
  std::optional<int> mod_frete;
  std::optional<std::string> ia_infcpl, ia_infadfisco, ia_obscont_campo, ia_obscont_texto, ia_obsfisco_campo,
      ia_obsfisco_texto;
  std::optional<platform::Date> data_contig;
  std::optional<std::string> just_contig, emitida, localarquivo, chavenfe, exporta_uf_saida, exporta_locexporta,
      exporta_locdespacho, protocolo, cancelada, ch_nfe_ref;
  std::optional<int> ind_final;
  std::optional<double> valor_fcp_uf_dest, valor_icms_uf_dest, valor_icms_uf_remet;
  std::optional<int> tipo_exterior;  // a recipient abroad: 0 an export, 1 a foreign consumer at the counter
};

// Inserts the note row; returns its id (the given nfe_dados_id, else the database's own, safe
// however many stations save at once). Throws the database's message.
long long inserirCabecalho(DmDb& db, const CabecalhoNota& cabecalho);
// Writes the header's filled fields over note row `idnfe` (its id is never rewritten); the
// others stay as they are. Returns the rows changed (0 when the row already held these values).
long long atualizarCabecalho(DmDb& db, long long idnfe, const CabecalhoNota& cabecalho);

// The header from a row's values by column: `valor` gives a column's value (an invalid or NULL
// QVariant leaves the field empty). So a window that keeps its note by column (the NF-e window's
// edit set, the till's pending row) hands its note to the writer. Throws for a value its column's
// type cannot hold.
CabecalhoNota cabecalhoDasColunas(const std::function<QVariant(const char* coluna)>& valor);
// The same from the columns of a pending row (DmDb::Row); a column the header does not know throws,
// naming it, so no value a window set is dropped on the way.
CabecalhoNota cabecalhoDaLinha(const DmDb::Row& linha);
// The header's filled fields as a row, by column, in the table's order.
DmDb::Row colunasDoCabecalho(const CabecalhoNota& cabecalho);
// Every column of the row the header holds, in the table's order.
std::vector<std::string> colunasDaNota();

// What an issued note's document says of its header: key, state, issuer's place, operation,
// model, series and number, dates, direction, print kind, emission type, environment and purpose
// (ordinals, as the issuing windows keep them), final consumer, the totals, freight mode and the
// complementary information. The caller adds what the document does not say (the people, the
// status, the protocol, the payment).
CabecalhoNota cabecalhoDoDocumento(const fiscal::nfe::NFe& nota);

}  // namespace frontend
