#pragma once
// The NF-e component the printers' tests link their printers to: the real component set for the
// NFC-e, with a small address table of its own (São Paulo, production), a security code, and the
// notes each test puts in it.

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/component/notas_carregadas.h"

#include <string>
#include <vector>

namespace testsupport {

class NotasEmMemoria final : public fiscal::NotasCarregadas {
 public:
  int Count() const override { return static_cast<int>(notas.size()); }
  const fiscal::nfe::NFe& NFe(int index) const override { return notas.at(static_cast<size_t>(index)); }
  std::vector<fiscal::nfe::NFe> notas;
};

inline constexpr const char* kURLQRCodeSP = "https://sp.example/qrcode?p=";
inline constexpr const char* kURLConsultaSP = "https://sp.example/consulta";

struct ComponenteNFCe {
  NotasEmMemoria notas;
  fiscal::FyxoNFe nfe;

  ComponenteNFCe() {
    auto& conf = nfe.Configuracoes();
    conf.Geral().setModeloDF(fiscal::moNFCe);
    conf.Geral().setIdCSC("1");
    conf.Geral().setCSC("ABC123");
    conf.WebServices().TimeZoneConf().setModoDeteccao(fiscal::tzManual);
    conf.WebServices().TimeZoneConf().setTimeZoneStr("-03:00");
    conf.WebServices().setParams({"[NFCe_SP_P]", std::string("URL-QRCode=") + kURLQRCodeSP,
                                  std::string("URL-ConsultaNFCe=") + kURLConsultaSP});
    nfe.SetNotas(&notas);
  }
};

}  // namespace testsupport
