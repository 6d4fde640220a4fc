#pragma once
// The modes of bench_records; each takes the arguments after its name and returns the exit code.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/ui.h"

int modoUsers(const std::vector<std::string>& args);
int modoPaymentTypes(const std::vector<std::string>& args);
int modoMegasena(const std::vector<std::string>& args);
int modoProducts(const std::vector<std::string>& args);
int modoPeople(const std::vector<std::string>& args);
int modoProductEdit(const std::vector<std::string>& args);
int modoPersonEdit(const std::vector<std::string>& args);
int modoIssuerEdit(const std::vector<std::string>& args);
int modoNotes(const std::vector<std::string>& args);
int modoOpenNote(const std::vector<std::string>& args);
int modoQuery(const std::vector<std::string>& args);
int modoReceipt(const std::vector<std::string>& args);
int modoYear(const std::vector<std::string>& args);
int modoReport(const std::vector<std::string>& args);
int modoDeleteNote(const std::vector<std::string>& args);
int modoFinance(const std::vector<std::string>& args);
int modoPay(const std::vector<std::string>& args);
int modoPersonFinance(const std::vector<std::string>& args);
int modoCash(const std::vector<std::string>& args);
int modoLabels(const std::vector<std::string>& args);
int modoCheques(const std::vector<std::string>& args);
int modoBackup(const std::vector<std::string>& args);
int modoBrowse(const std::vector<std::string>& args);
int modoPersonGoods(const std::vector<std::string>& args);
int modoFill(const std::vector<std::string>& args);
int modoLogin(const std::vector<std::string>& args);
int modoSenha(const std::vector<std::string>& args);
int modoPlans(const std::vector<std::string>& args);
int modoParametros(const std::vector<std::string>& args);

class DmDb;
// Adds active products with stock rows (as the products mode makes them) until there are `n`.
void garantirProdutos(DmDb& db, long long n);

// An operator who is asked nothing: no file or folder picked, no answer typed, no window opened,
// every question answered No. A mode says what becomes of the messages.
class UiSemOperador : public Ui {
 public:
  bool confirm(const std::string&, const std::string&) override { return false; }
  std::optional<std::string> inputBox(const std::string&, const std::string&, const std::string&) override { return {}; }
  std::optional<std::string> pickOpenFile(const std::string&, const std::string&, const std::string&) override {
    return {};
  }
  std::optional<std::string> pickSaveFile(const std::string&, const std::string&, const std::string&) override {
    return {};
  }
  std::optional<std::string> pickFolder(const std::string&, const std::string&) override { return {}; }
  WindowResult openWindow(const std::string&, const WindowArgs&) override { return {}; }
  // The progress indicator's text, printed "progresso: TEXT" each time it changes (a lost
  // connection waited out shows "Reconectando ao servidor <host:porta>…").
  void progress(const std::string& text, int, int) override {
    if (text == progresso_) return;
    progresso_ = text;
    std::printf("progresso: %s\n", text.c_str());
    std::fflush(stdout);
  }
  void progressEnd() override { progresso_.clear(); }

 private:
  std::string progresso_;
};
