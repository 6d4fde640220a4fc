#pragma once
// The one writer of `financeiro` rows. Every road that posts money goes through here: the till's
// receivables (F9, and a sale recorded again from its document), the supplier import's payables,
// the note entry's instalments, the refund of a voided NFC-e and the finance window's cash
// entries. A road names its origin by app/origem_lancamento.h. The company (CIAEMPRESA_ID) is the
// note's issuer, or the session's company (DmDb::idEmpresa) where no note names one.

#include <QDate>
#include <QString>
#include <QVariant>

#include <optional>
#include <string>
#include <vector>

#include "app/origem_lancamento.h"

class DmDb;

struct LancamentoFinanceiro {
  QVariant notaId;       // NOTA_ID
  int empresa = 0;       // CIAEMPRESA_ID (0: none known, stored NULL)
  QVariant usuarioId;    // USUARIO_ID: who posted it
  int tipo = 1;          // TIPO: 1 receivable or cash in, -1 payable or cash out
  QString descricao;     // DESCRICAO
  QVariant deId;         // DE_ID
  QString de;            // DE ("CADASTRO" for a person of the records)
  QString origem;        // ORIGEM: textoDaOrigem of the road
  QVariant origemId;     // ORIGEM_ID
  QVariant lancamento;   // DATA_LANCAMENTO
  QVariant vencimento;   // DATA_VENCIMENTO and DATA_VENCIMENTO_ORI
  double valor = 0;      // VALOR and VALORDADO
  QVariant desconto{0};  // VALORDESCONTO (VALORJUROS, VALORMULTA, VALORACRESCIMO 0)
  QVariant detalhes;     // DETALHES
  QVariant jurosId, tipoPagId, contaId;  // JUROS_ID, TIPOPAG_ID, CONTA_ID
  // Settled in full on this day: DATA_PAGAMENTO, with VALORTOTAL and VALORPAGO the value.
  std::optional<QVariant> quitadoEm;
  std::optional<QVariant> cadastroId;  // CADASTRO_ID, where the road names the person
  std::optional<int> parcela;          // PARCELA, the instalment's number

  static QString textoOrigem(OrigemLancamento o) { return QString(textoDaOrigem(o)); }
};

// Inserts one row; its FINANCEIRO_ID, the server's.
long long gravarLancamento(DmDb& db, const LancamentoFinanceiro& l);
// Inserts rows that name the same columns (one road's instalments) in few statements.
void gravarLancamentos(DmDb& db, const std::vector<LancamentoFinanceiro>& l);
// The refund of a voided sale (note row `notaId`): each of its receivables (VendaNfce) reversed
// by a payable paid `dia`, under the receivable's company, person, payment type and details, the
// description `descricao`; none when the sale was reversed before.
void estornarRecebiveisDaVenda(DmDb& db, long long notaId, const QString& descricao, long long usuarioId,
                               const QDate& dia);
// The company a supplier's note was addressed to: the issuer whose CNPJ/CPF is the note's
// recipient's (digits compared), else the session's company.
int empresaDoDestinatario(DmDb& db, const std::string& cnpjDestinatario);
