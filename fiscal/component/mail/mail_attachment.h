#pragma once
// One attachment of a message (name, description, content, disposition) and the list that owns
// them. The content is held once and shared by copies, so a large file is never duplicated on its
// way into the message.

#include <memory>
#include <string>
#include <vector>

#include "fiscal/component/mail/mail_types.h"

namespace fiscal::mail {

class MailAttachment {
 public:
  std::string FileName;
  std::string Description;
  TMailAttachmentDisposition Disposition = adInline;

  const std::string& Stream() const { return *content_; }
  const std::shared_ptr<const std::string>& Content() const { return content_; }
  void SetContent(std::string bytes) { content_ = std::make_shared<const std::string>(std::move(bytes)); }

  void Clear();
  void Assign(const MailAttachment& source);

 private:
  std::shared_ptr<const std::string> content_ = std::make_shared<const std::string>();
};

class MailAttachments {
 public:
  MailAttachment& New();
  void Add(const MailAttachment& attachment);
  size_t Count() const { return items_.size(); }
  MailAttachment& operator[](size_t i) { return *items_.at(i); }
  const MailAttachment& operator[](size_t i) const { return *items_.at(i); }
  void Clear() { items_.clear(); }

 private:
  std::vector<std::unique_ptr<MailAttachment>> items_;
};

}  // namespace fiscal::mail
