// bench_component mail --host H --port P [--tls none|starttls|ssl] [--cafile F] [--user U
//   --password W] --from A [--from-name N] --to LIST [--cc LIST] [--bcc LIST] [--reply-to LIST]
//   --subject S [--body-file F] [--alt-file F] [--html] [--attach FILE[:DESCRIPTION[:inline]]]...
//   [--attempts N] [--delivery-confirmation] [--save FILE]
// Builds the message through the component's operations; with --save and no --host it only
// saves, otherwise it sends and prints "OK <bytes> bytes" (exit 0) or the error text (exit 1).

#include <chrono>
#include <fstream>
#include <iterator>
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
    for (size_t i = 0; i < args.size(); ++i) {
      const std::string opt = args[i];
      auto value = [&]() -> std::string {
        if (i + 1 >= args.size()) throw std::runtime_error("missing value after " + opt);
        return args[++i];
      };
      if (opt == "--host") mail.setHost(value());
      else if (opt == "--port") mail.setPort(value());
      else if (opt == "--tls") tls = value();
      else if (opt == "--cafile") mail.setCAFile(value());
      else if (opt == "--user") mail.setUsername(value());
      else if (opt == "--password") mail.setPassword(value());
      else if (opt == "--from") mail.From = value();
      else if (opt == "--from-name") mail.FromName = value();
      else if (opt == "--to") mail.AddAddress(value());
      else if (opt == "--cc") mail.AddCC(value());
      else if (opt == "--bcc") mail.AddBCC(value());
      else if (opt == "--reply-to") mail.AddReplyTo(value());
      else if (opt == "--subject") mail.Subject = value();
      else if (opt == "--body-file") mail.Body() = fileLines(value());
      else if (opt == "--alt-file") mail.AltBody() = fileLines(value());
      else if (opt == "--html") mail.IsHTML = true;
      else if (opt == "--attach") attachments.push_back(value());
      else if (opt == "--attempts") mail.setAttempts(std::stoi(value()));
      else if (opt == "--delivery-confirmation") mail.DeliveryConfirmation = true;
      else if (opt == "--save") save = value();
      else throw std::runtime_error("unknown option " + opt);
    }
    if (tls == "starttls") mail.setSetTLS(true);
    else if (tls == "ssl") mail.setSetSSL(true);
    else if (tls != "none") throw std::runtime_error("--tls takes none, starttls or ssl");
    for (const auto& spec : attachments) {
      // FILE[:DESCRIPTION[:inline]]
      std::string file = spec, description;
      auto disposition = fiscal::mail::adAttachment;
      if (size_t c = spec.find(':'); c != std::string::npos) {
        file = spec.substr(0, c);
        description = spec.substr(c + 1);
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
    return 0;
  } catch (const std::exception& e) {
    out << e.what() << "\n";
    return 1;
  }
}

}  // namespace bench
