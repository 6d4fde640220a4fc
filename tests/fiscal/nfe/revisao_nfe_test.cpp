// Faults found on review of the NF-e writer and reader, each kept by the case that showed it.

#include <gtest/gtest.h>

#include <string>

#include "fiscal/nfe/nfe_r.h"
#include "fiscal/nfe/nfe_w.h"
#include "nfe_factory.h"
#include "nfe_r_textos.h"

using namespace fiscal;
using namespace fiscal::nfe;
using platform::Currency;

namespace {

Currency C(double v) { return Currency::fromDouble(v); }

// An amount beyond what a fixed-point value holds (a corrupt file, or a value typed into the wrong
// field by another issuer) is a reading error; it must not wrap around into some other amount.
TEST(RevisaoLeitura, ValorForaDaFaixaDoValorMonetarioFalhaComErroDoLeitor) {
  for (const std::string valor : {"99999999999999999999.00", "-1234567890123456.00", "1000000000000000"}) {
    NFe n;
    EXPECT_EQ(leituratest::ErroAoLer(
                  leituratest::Nota("<total><ICMSTot><vBC>7.00</vBC><vNF>" + valor + "</vNF></ICMSTot></total>"), n),
              "'" + valor + "' não é um valor decimal válido")
        << valor;
    EXPECT_EQ(n.Total.ICMSTot.vBC, C(7)) << valor;
  }
  // The largest amounts the layout allows still read.
  NFe n;
  leituratest::Ler(leituratest::Nota("<total><ICMSTot><vNF>9999999999999.99</vNF></ICMSTot></total>"), n);
  EXPECT_EQ(n.Total.ICMSTot.vNF, Currency::fromRaw(99999999999999900));
}

}  // namespace
