#pragma once
// Where each bank's cheque takes its fields: the layout table read from "FyxoPosCheque.ini" in the
// program's folder or, without that file, from the table the program carries. Positions are in
// millimetres.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fiscal::printing {

struct FyxoPosPonto {
  int X = 0;
  int Y = 0;
  bool operator==(const FyxoPosPonto&) const = default;
};

// "x,y": the integer before the first comma and the one after it, each 0 when missing or not a
// number; without a comma the whole text is X.
FyxoPosPonto LerPontoCheque(std::string_view texto);

struct FyxoPosCheque {
  int CodBanco = 0;  // 0 for the default layout
  std::string Nome;
  FyxoPosPonto Valor, Extenso, Favorecido, Cidade, Dia, Mes, Ano, Complemento;
};

class FyxoPosCheques {
 public:
  // The layout file defaults to "FyxoPosCheque.ini" in the program's folder (the install folder
  // when none is given).
  explicit FyxoPosCheques(const std::filesystem::path& pastaPrograma = {});

  // Reads the file, or the built-in table when the file is absent ("Erro ao carregar Posições de
  // Cheques" when neither can be read). A BancoPadrao without a layout becomes the first bank;
  // without banks, a default layout "PADRAO" of code 0 is put first.
  void Load();
  // The layout of the bank (loading the table first); without one and with useDefault, the layout
  // of BancoPadrao; null when neither exists.
  const FyxoPosCheque* FindPosCheque(int codBanco, bool useDefault);

  const std::string& FileName() const { return fileName_; }
  // A name of a file that does not exist raises "Arquivo: <name> não encontrado"; a new name makes
  // the next use load the table again.
  void SetFileName(const std::string& nome);

  FyxoPosPonto Dimensao{154, 93};
  int BancoPadrao = 0;
  const std::vector<FyxoPosCheque>& Itens() const { return itens_; }
  bool Carregado() const { return carregado_; }

  // The table the program carries, as INI text.
  static std::string_view TextoPadrao();

 private:
  void limpar();

  std::string fileName_;
  bool carregado_ = false;
  std::vector<FyxoPosCheque> itens_;
};

}  // namespace fiscal::printing
