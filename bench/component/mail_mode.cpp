// bench_component mail --host H --port P [--tls none|starttls|ssl] [--cafile F] [--user U
//   --password W] --from A [--from-name N] --to LIST [--cc LIST] [--bcc LIST] [--reply-to LIST]
//   --subject S [--body-file F] [--alt-file F] [--html] [--attach FILE[:DESCRIPTION[:inline]]]...
//   [--attempts N] [--delivery-confirmation] [--save FILE]
// Builds the message through the component's operations; with --save and no --host it only
// saves, otherwise it sends and prints "OK <bytes> bytes" then one "recusado <address>: <reply>" line
// per copy the server refused (exit 0), or the error text (exit 1).

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "fiscal/component/mail/fyxo_mail.h"
#include "modes.h"

namespace bench {

namespace {

using fiscal::mail::FyxoMail;

std::vector<std::string> fileLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

double secondsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

int mailMode(std::span<char*> args, std::ostream& out, std::ostream& err) {
  FyxoMail mail;
  std::string save, tls = "none";
  std::vector<std::string> attachments;
  auto started = std::chrono::steady_clock::now();
  try {
    using Setter = std::function<void(const std::string&)>;
    const std::map<std::string, Setter> valued = {
        {"--host", [&](const std::string& v) { mail.setHost(v); }},
        {"--port", [&](const std::string& v) { mail.setPort(v); }},
        {"--tls", [&](const std::string& v) { tls = v; }},
        {"--cafile", [&](const std::string& v) { mail.setCAFile(v); }},
        {"--user", [&](const std::string& v) { mail.setUsername(v); }},
        {"--password", [&](const std::string& v) { mail.setPassword(v); }},
        {"--from", [&](const std::string& v) { mail.From = v; }},
        {"--from-name", [&](const std::string& v) { mail.FromName = v; }},
        {"--to", [&](const std::string& v) { mail.AddAddress(v); }},
        {"--cc", [&](const std::string& v) { mail.AddCC(v); }},
        {"--bcc", [&](const std::string& v) { mail.AddBCC(v); }},
        {"--reply-to", [&](const std::string& v) { mail.AddReplyTo(v); }},
        {"--subject", [&](const std::string& v) { mail.Subject = v; }},
        {"--body-file", [&](const std::string& v) { mail.Body() = fileLines(v); }},
        {"--alt-file", [&](const std::string& v) { mail.AltBody() = fileLines(v); }},
        {"--attach", [&](const std::string& v) { attachments.push_back(v); }},
        {"--attempts", [&](const std::string& v) { mail.setAttempts(std::stoi(v)); }},
        {"--save", [&](const std::string& v) { save = v; }},
    };
    for (size_t i = 0; i < args.size(); ++i) {
      const std::string opt = args[i];
      if (opt == "--html") {
        mail.IsHTML = true;
      } else if (opt == "--delivery-confirmation") {
        mail.DeliveryConfirmation = true;
      } else if (auto it = valued.find(opt); it != valued.end()) {
        if (i + 1 >= args.size()) throw std::runtime_error("missing value after " + opt);
        it->second(args[++i]);
      } else {
        err << "unknown option " << opt << '\n';
        return 2;
      }
    }
    if (tls == "starttls")
      mail.setSetTLS(true);
    else if (tls == "ssl")
      mail.setSetSSL(true);
    else if (tls != "none")
      throw std::runtime_error("--tls takes none, starttls or ssl");
    for (const auto& given : attachments) {
      // FILE[:DESCRIPTION[:inline]]
      std::string file = given, description;
      auto disposition = fiscal::mail::adAttachment;
      if (size_t c = given.find(':'); c != std::string::npos) {
        file = given.substr(0, c);
        description = given.substr(c + 1);
        if (size_t d = description.rfind(':'); d != std::string::npos && description.substr(d + 1) == "inline") {
          disposition = fiscal::mail::adInline;
          description.resize(d);
        }
      }
      mail.AddAttachment(file, description, disposition);
    }
    if (mail.Host().empty() && !save.empty()) {
      mail.SaveToFile(save);
      err << "build: " << secondsSince(started) << " s\n";
      std::ostringstream bytes;
      mail.SaveToStream(bytes);
      out << "SAVED " << bytes.str().size() << " bytes\n";
      return 0;
    }
    // The send builds the message itself; the login step marks where building ends.
    auto built = started;
    mail.OnMailProcess = [&](FyxoMail&, fiscal::mail::TMailStatus s) {
      if (s == fiscal::mail::pmsLoginSMTP) built = std::chrono::steady_clock::now();
    };
    mail.Send(false);
    err << "build: " << std::chrono::duration<double>(built - started).count() << " s\n";
    err << "send: " << secondsSince(built) << " s\n";
    std::ostringstream bytes;
    mail.SaveToStream(bytes);
    if (!save.empty()) std::ofstream(save, std::ios::binary) << bytes.str();
    out << "OK " << bytes.str().size() << " bytes\n";
    // The copies the server refused: the message went to every other recipient.
    const std::string prefixo = "Destinatário recusado: ";
    for (const std::string& r : mail.DestinatariosRecusados()) {
      const std::string resto = r.substr(prefixo.size());
      const size_t sep = resto.find(" - ");
      out << "recusado " << resto.substr(0, sep) << ": " << (sep == std::string::npos ? "" : resto.substr(sep + 3))
          << '\n';
    }
    return 0;
  } catch (const std::exception& e) {
    out << e.what() << "\n";
    return 1;
  }
}

}  // namespace bench
