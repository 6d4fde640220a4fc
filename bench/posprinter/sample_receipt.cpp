/*
 * Produces fixed inputs for a receipt-printer bench, built in memory and returned by value: a
 * striped monochrome BMP, a long receipt in the tag language, and one opening tag repeated many
 * times. The functions share no state and can be called in any order. The receipt only names the
 * picture by its path; nothing here writes the BMP to disk, so storing it there is left to the
 * caller.
 */
#include "sample_receipt.h"

#include <cstdio>

#include "fiscal/printing/posprinter/bitmap.h"
#include "fiscal/printing/posprinter/bmp_codec.h"

namespace bench_posprinter {

using fiscal::printing::Bitmap;

std::string logoBmp() {
  // 256 x 96 dots: a frame with a diagonal band, enough to exercise the raster path.
  Bitmap b(256, 96, Bitmap::Formato::pf1bit);
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const bool moldura = x < 4 || y < 4 || x >= b.Width() - 4 || y >= b.Height() - 4;
      // Bands follow x + y, 12 dots black and then 12 white: sums 0 to 11 give 0 and print, 12 to
      // 23 give 1 and stay white unless the dot lies in the frame.
      const bool faixa = ((x + y) / 12) % 2 == 0;
      b.SetIndice(x, y, (moldura || faixa) ? 0 : 1);  // index 0 is black: prints
    }
  return fiscal::printing::encodeBmp(b);
}

std::string sampleReceipt(const std::string& logoPath) {
  std::string t;
  auto linha = [&t](const std::string& s) { t += s + "\r\n"; };
  linha("</zera></ce><bmp>" + logoPath + "</bmp>");
  // The literal is cut after the escape because a hex escape takes in every hex digit behind it,
  // and the next letter, A, is one. The same cut is needed below before a, c and d.
  linha("</ce><c><n>MERCADO BOA VIZINHAN\xC3\x87" "A LTDA</n>");
  linha("</ce><c>CNPJ: 12.345.678/0001-95 <n>Mercado Boa Vizinhan\xC3\xA7" "a</n>");
  linha("<c>Rua das Ac\xC3\xA1" "cias, 1234 Centro S\xC3\xA3o Jos\xC3\xA9-SC 88100-000");
  linha("</ce></fn><c>I.E.: 255.123.456");
  linha("</linha_simples>");
  linha("</ce><c><n>Documento Auxiliar da Nota Fiscal de Consumidor Eletr\xC3\xB4nica</n>");
  linha("</ae><c>#   C\xC3\xB3" "digo         Descri\xC3\xA7\xC3\xA3o            Qtde Un   Valor unit. Valor total");
  char buf[160];
  for (int i = 1; i <= 95; ++i) {
    std::snprintf(buf, sizeof buf, "</ae><c>%03d 7891234%06d P\xC3\xA3o franc\xC3\xAAs item %d", i, i * 7, i);
    linha(buf);
    // The remainders vary the amounts from item to item: i = 95 prints quantity 1 and unit price
    // 15,95.
    std::snprintf(buf, sizeof buf, "</ae><c>%d,000 UN X %d,%02d              %d,%02d", i % 5 + 1, i % 40, i % 100,
                  (i % 5 + 1) * (i % 40), i % 100);
    linha(buf);
  }
  linha("</linha_simples>");
  linha("<c>Qtde. total de itens                                          095");
  linha("</ae><e>Valor a Pagar R$               1.234,56</e>");
  linha("<c>FORMA DE PAGAMENTO                                  VALOR PAGO R$");
  linha("<c>Dinheiro                                                 1.300,00");
  linha("<c>Troco R$                                                    65,44");
  linha("</linha_dupla>");
  linha("</ce><c><n>Consulte pela Chave de Acesso em</n>");
  linha("</ce><c>https://www.sefaz.sc.gov.br/nfce/consulta");
  linha("</ce><c>4220 0112 3456 7800 0195 6500 1000 0012 3410 0001 2345");
  linha("</ce><c><n>CONSUMIDOR N\xC3\x83O IDENTIFICADO</n>");
  linha("<ce><n>NFC-e n\xC2\xBA 000012345 S\xC3\xA9rie 001 12/01/2024 10:11:12</n></ce>");
  linha("</ce><c><n>Protocolo de Autoriza\xC3\xA7\xC3\xA3o:</n> 342240000123456");
  linha("<qrcode_largura>4</qrcode_largura><qrcode_error>0</qrcode_error>");
  linha("</ce><qrcode>https://sat.sef.sc.gov.br/nfce/consulta?p=42200112345678000195650010000123451000012345|2|1|1|"
        "3A6F1E0C9B7D5A3F2E1D0C9B8A7F6E5D4C3B2A19</qrcode>");
  for (int i = 1; i <= 85; ++i) {
    std::snprintf(buf, sizeof buf, "</ae><c>Tributos aproximados item %d: Federal %d,%02d Estadual %d,%02d", i, i % 9,
                  i % 100, i % 7, (i * 3) % 100);
    linha(buf);
  }
  linha("</linha_simples>");
  linha("<ad>Volte sempre!</ad>");
  linha("</corte>");
  return t;
}

std::string unclosedBlocks() {
  std::string t;
  // Four bytes times 20,000, so the loop appends without reallocating.
  t.reserve(80000);
  for (int i = 0; i < 20000; ++i) t += "<ce>";
  return t;
}

}  // namespace bench_posprinter
