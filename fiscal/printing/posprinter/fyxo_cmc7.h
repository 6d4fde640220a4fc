#pragma once
// The CMC-7 line of a Brazilian bank cheque: the 34-character magnetic band with bank, branch,
// clearing house, cheque number, account and three check digits, checked, taken apart and built;
// and the three modulo-11 digits C1, C2 and C3 printed on the cheque face.
//
//   position 1      "<" (or "=")          11-13  clearing house        22     digit of 2-8
//            2-4    bank                  14-19  cheque number         23-32  account field
//            5-8    branch                20     cheque type           33     digit of 23-32
//            9      digit of 11-20        21     ">" (or "^")          34     ":" (or "/")
//            10     "<" (or "=")

#include <string>
#include <string_view>

namespace fiscal::printing {

class FyxoCMC7 {
 public:
  const std::string& CMC7() const { return cmc7_; }
  // Clears the fields; a blank band leaves them clear. Otherwise checks the band (raising the
  // error and leaving every field clear when it fails) and takes it apart.
  void SetCMC7(std::string_view banda);

  // Builds the band from its fields, each brought to its width with zeros on the left (or cut),
  // and assigns it. The cheque type must be 5..9.
  void MontaCMC7(std::string_view pBanco, std::string_view pAgencia, std::string_view pConta,
                 std::string_view pNrCheque, std::string_view pCamaraCompesacao, std::string_view pTipificacao);
  // Builds the band from its three blocks (8, 10 and 12 characters) and assigns it.
  void MontaCMC7(std::string_view bloco1, std::string_view bloco2, std::string_view bloco3);

  const std::string& CMC7Bloco1() const { return bloco1_; }
  const std::string& CMC7Bloco2() const { return bloco2_; }
  const std::string& CMC7Bloco3() const { return bloco3_; }
  const std::string& Banco() const { return banco_; }
  const std::string& Agencia() const { return agencia_; }
  const std::string& Comp() const { return comp_; }
  const std::string& Numero() const { return numero_; }
  // The account number: the last digits of the account field, how many depending on the bank.
  const std::string& Conta() const { return conta_; }
  char DvCCT() const { return dvCCT_; }
  char Tipificacao() const { return tipificacao_; }
  char DvBcoAg() const { return dvBcoAg_; }
  char DvCMC7() const { return dvCMC7_; }
  int C1() const { return c1_; }
  int C2() const { return c2_; }
  int C3() const { return c3_; }

 private:
  void limpar();
  void preencher(const std::string& banda);

  std::string cmc7_, bloco1_, bloco2_, bloco3_, banco_, agencia_, comp_, numero_, conta_;
  char dvCCT_ = ' ', tipificacao_ = ' ', dvBcoAg_ = ' ', dvCMC7_ = ' ';
  int c1_ = 0, c2_ = 0, c3_ = 0;
};

// One check digit of up to ten digits: weights alternate from the left (odd positions, even
// positions), a product above 9 counts as the sum of its digits, and the digit is
// (10 - sum mod 10) mod 10. Characters that are not digits add nothing.
char CalcDigitoCMC7(std::string_view digitos, int pesoImpar, int pesoPar);
// True when the band's 30 digits carry three check digits that agree.
bool ValidaCMC7(std::string_view banda);
// The face digits (modulo 11, weights 2 to 9 from the right): C1 of clearing house + bank + branch
// (10 digits), C2 of the account (up to 10 digits), C3 of the cheque number (up to 6 digits).
// Anything else raises "Parâmetros inválidos para o cálculo do C1." (C2, C3).
int CalculaC1(std::string_view compBancoAgencia);
int CalculaC2(std::string_view conta);
int CalculaC3(std::string_view numero);

}  // namespace fiscal::printing
