/*
 * Supplies a note by value, either by turning the generated model 55 note into an authorised NFC-e
 * or by parsing an XML file.
 */
#include "nfe/nota_nfce_exemplo.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "fiscal/nfe/nfe_r.h"
#include "fiscal/vocabulary/chave_acesso.h"
#include "nfe/nota_exemplo.h"

namespace bench {

fiscal::nfe::NFe NotaNFCeExemplo(int itens) {
  fiscal::nfe::NFe n;
  MontarNotaExemplo(n, 1, itens);
  n.Ide.modelo = 65;
  // Built after the sample is filled, since it draws on its fields; the ID and QR code below reuse
  // it.
  const std::string chave = fiscal::GerarChaveAcesso(n.Ide.cUF, n.Ide.dEmi, n.Emit.CNPJCPF, n.Ide.serie, n.Ide.nNF,
                                                     static_cast<int>(n.Ide.tpEmis) + 1, n.Ide.cNF, 65);
  n.infNFe.ID = "NFe" + chave;
  n.infNFeSupl.qrCode =
      "https://www.nfce.fazenda.sp.gov.br/qrcode?p=" + chave + "|2|1|1|0123456789ABCDEF0123456789ABCDEF01234567";
  n.infNFeSupl.urlChave = "https://www.nfce.fazenda.sp.gov.br/consulta";
  n.procNFe.nProt = "135240000000001";
  n.procNFe.cStat = 100;
  n.procNFe.dhRecbto = n.Ide.dEmi;
  return n;
}

fiscal::nfe::NFe LerNotaDoArquivo(const std::string& arquivo) {
  std::ifstream in(arquivo, std::ios::binary);
  if (!in) throw std::runtime_error("Arquivo não encontrado: " + arquivo);
  std::ostringstream ss;
  ss << in.rdbuf();
  fiscal::nfe::NFe n;
  fiscal::nfe::NFeR r(n);
  // Receives the file's content, not its path, and must precede LerXml, which fills n through r.
  r.Leitor.setArquivo(ss.str());
  r.LerXml();
  return n;
}

}  // namespace bench
