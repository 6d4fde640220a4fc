#pragma once
// The fiscal windows' shared lists, held open between windows: the grids and look-ups the issuing
// windows, the browsers and the defaults editors open on the database module's connection and
// leave open for the next of them. Each opens with abrir(list, its text, the values of its `?`
// marks); a few keep the text their last user set (qryPesNfeInfoSql, qryPesNfeSql).

#include <QSqlQueryModel>
#include <QVariant>

#include <string>
#include <vector>

class DmDb;

class ListasNfe {
 public:
  explicit ListasNfe(DmDb& dmDb);
  ListasNfe(const ListasNfe&) = delete;
  ListasNfe& operator=(const ListasNfe&) = delete;

  // The per-issuer defaults; the issuing windows narrow its text to one issuer and kind and leave
  // it so, the defaults list restores it.
  std::string qryPesNfeInfoSql;
  QSqlQueryModel qryPesNfeInfo;
  void abrirPesNfeInfo();
  // qryPesNfeInfo narrowed to the issuer's NFC-e row (with its company name).
  void abrirNfeInfoPdv(int emitente);
  // The notes with recipient and issuer; the browsers, the NF-e list report and the accountant
  // export replace the condition, and the last text stays for the next of them.
  std::string qryPesNfeSql;
  std::vector<QVariant> qryPesNfeParametros;
  QSqlQueryModel qryPesNfe;
  void abrirPesNfe();
  // Issuers with the columns the fiscal windows read (CRT for the tax situation lists).
  QSqlQueryModel qryLookEmitente;
  void abrirLookEmitente();
  // The payment types as the payment dialog lists them.
  QSqlQueryModel qryLookFormaPag;
  void abrirLookFormaPag();

  QSqlQueryModel qryPesNfeDados;              // notes with issuer, recipient and "Entrada"/"Saida"
  QSqlQueryModel qryLookProdutoNota;          // items of a note (?: NFE_DADOS_ID) with their products
  QSqlQueryModel qryLookdestinatarioCliente;  // every person with a city
  QSqlQueryModel qryLookDestinatario;         // the active people with a city
  QSqlQueryModel qryLookProduto;              // active products with a description
  QSqlQueryModel qryLookProdutoCon;           // active products, with price
  QSqlQueryModel qryLookTipoPag;              // payment types
  QSqlQueryModel qryLookCidadeTransICms;      // cities
  QSqlQueryModel qryPesTransportadora;        // transporters
  QSqlQueryModel qryLookFrete;                // freight rows; its text is replaced by its users
  QSqlQueryModel qryPesPagamento;             // payments of a note (?: NFE_DADOS_ID)
  QSqlQueryModel qryLookPagamento;            // payments of a note (?: NFE_DADOS_ID)
  void abrir(QSqlQueryModel& consulta, const std::string& sql, const std::vector<QVariant>& valores = {});

  // The lists' texts, which the windows and tests share.
  static const char* const kQryPesNfeInfo;
  static const char* const kQryPesNfe;
  static const char* const kQryLookEmitente;
  static const char* const kQryLookFormaPag;
  static const char* const kQryPesNfeDados;
  static const char* const kQryLookProdutoNota;
  static const char* const kQryLookdestinatarioCliente;
  static const char* const kQryLookDestinatario;
  static const char* const kQryLookProduto;
  static const char* const kQryLookProdutoCon;
  static const char* const kQryLookTipoPag;
  static const char* const kQryLookCidadeTransICms;
  static const char* const kQryPesTransportadora;
  static const char* const kQryLookFrete;
  static const char* const kQryPagamentosDaNota;

 private:
  DmDb& dmDb_;
};
