#pragma once
// The issuers' document numbers: what the next NF-e or NFC-e number would be, and the number
// taken, raised and locked inside the transaction that stores it. Every station shares one row
// per issuer and kind in NFE_INFO (TIPOIMPRESSAO 1 NF-e, 4 NFC-e), locked for the whole
// transaction, so two stations never take one number.

#include <string>

class DmDb;

class NumeracaoNfe {
 public:
  explicit NumeracaoNfe(DmDb& dmDb) : dmDb_(dmDb) {}
  NumeracaoNfe(const NumeracaoNfe&) = delete;
  NumeracaoNfe& operator=(const NumeracaoNfe&) = delete;

  // NUMERO + 1 of the issuer's NF-e (GetNumNota) or NFC-e (GetNumNotaCon) row of NFE_INFO; 1 when
  // the issuer has none. Neither writes: a number counts as used once its document is sent.
  int GetNumNota(int emitente);
  int GetNumNotaCon(int emitente);
  // What the numbers above only show, these take. They run inside the caller's transaction and,
  // as every transaction that takes a number or an id does, first: the issuer's NFE_INFO row of
  // the kind (1 NF-e, 4 NFC-e) is locked (`select ... for update`; created with NUMERO 0 under
  // the issuer's lock by the database's routine when missing) and held to the commit, so two stations never take one
  // number, and the rows the transaction reads next are read after the other station's commit.
  struct Numeracao {
    long long infoId = 0;
    long long numero = 0;  // the last number used
  };
  Numeracao travarNumeracao(int emitente, int tipoImpressao);
  // Whether another row than `idNota` of the issuer, model and series holds `numero`. The series
  // is read as the document carries it (serieDaNota): series 1 covers the rows that hold none.
  bool numeroEmUso(int emitente, int modelo, int serie, long long numero, long long idNota);
  // The next number of the issuer's kind (skipping numbers other rows already hold), written
  // back into NFE_INFO; throws kMsgNumeracaoEsgotada + the series past 999999999. One statement:
  // the database's routine takes it (any level may; it only advances).
  long long tomarNumero(int emitente, int tipoImpressao, int modelo, int serie, long long idNota = 0);
  // Raises the issuer's last number to `numero` (never lowers it), under the lock, through the
  // database's routine: below level 1 only to a number a note of the issuer and kind already holds
  // (so a note's row goes in before its number is raised); level 1 to any number (the voiding).
  void elevarNumero(int emitente, int tipoImpressao, long long numero);
  // The series a note's document carries: its row's SERIE (copied from the issuer's numbering row
  // when the note was opened), 1 when the row holds none (NULL or 0).
  static int serieDaNota(int serie) { return serie > 0 ? serie : 1; }
  static constexpr long long kNumeroMaximo = 999999999;
  static constexpr const char* kMsgNumeracaoEsgotada = "Numeração esgotada para a série ";

  static constexpr const char* kQryGetNumNota =
      "select NUMERO from NFE_INFO where NFE_EMITENTE_ID = ? and tipoimpressao=1";
  static constexpr const char* kQryGetNumNotaCon =
      "select NUMERO from NFE_INFO where NFE_EMITENTE_ID = ? and tipoimpressao=4";

 private:
  int proximoNumero(const char* sql, int emitente);
  DmDb& dmDb_;
};
