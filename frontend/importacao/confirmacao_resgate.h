#pragma once
// What a rescued note's file must prove before it is recorded as the shop's own authorised note
// ("Resgatar xml" and the NFC-e list's duplicity repair): a file says whatever its maker wrote, so
// its own protocol proves nothing. The note must be as its issuer signed it (signature and digest),
// signed with a certificate of the shop's issuer from an authority the program trusts for the tax
// authority's servers, valid when the note was issued, and the tax authority itself must answer
// the protocol query for its key with the authorisation of that very signed note (its digest).

#include <string>

class DmDb;

namespace fiscal {
class FyxoNFe;
}

namespace frontend {

class FabricaComponenteFiscal;

// The operator's texts of the protocol query.
std::string mensagemSefazNaoConfirma(int cStat, const std::string& xMotivo);
std::string mensagemSefazInacessivel(const std::string& motivo);

struct ConferenciaArquivo {
  std::string motivo;  // the operator's text; empty when the file may go on to the query
  std::string digest;  // the note's digest (bytes), when it may
};

// The checks that need no network, on the file's text: signature and digest, the certificate's
// issuer (the shop's issuer, read from the database) and its authority (`arquivoCA` besides the
// system's store).
ConferenciaArquivo conferirArquivoResgatado(DmDb& db, const std::string& arquivoCA, const std::string& xml);

// Asks the authority (the component's settings) about `chave`; empty when it answers 100 or 150
// for that key with a digVal equal to `digest`, else the operator's text.
std::string confirmarNaSefaz(fiscal::FyxoNFe& nfe, const std::string& chave, const std::string& digest);

// Both, the query through a component of the NFC-e list's settings made for it; empty when the
// note may be recorded.
std::string motivoParaNaoResgatar(DmDb& db, FabricaComponenteFiscal& componentes, const std::string& xml,
                                  const std::string& chave);

}  // namespace frontend
