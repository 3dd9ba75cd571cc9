#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/NavigationController.h"
#include "platform/ui/TextView.h"

namespace kit {

class MailComposeViewController;

enum class MailComposeResult { Cancelled, Saved, Sent, Failed };

class MailComposeViewControllerDelegate {
public:
    virtual ~MailComposeViewControllerDelegate() = default;
    virtual void mailComposeControllerDidFinish(MailComposeViewController& controller,
                                                MailComposeResult result) = 0;
};

// A composed mail (what "sending" records; no mail leaves the machine).
struct ComposedMail {
    std::vector<std::string> to;
    std::vector<std::string> cc;
    std::vector<std::string> bcc;
    std::string subject;
    std::string body;
    bool isHTML = false;
    struct Attachment {
        std::string data;
        std::string mimeType;
        std::string fileName;
    };
    std::vector<Attachment> attachments;
};

// The system's mail composer as a navigation controller: a screen with the recipients, the subject
// and the body, a cancel and a send button. Sending records the mail (sentMails) and tells the
// delegate; nothing is sent anywhere.
class MailComposeViewController : public ui::NavigationController {
public:
    MailComposeViewController();

    // Whether the device has a mail account (tests switch it).
    static bool canSendMail();
    static void setCanSendMail(bool can);
    static std::vector<ComposedMail> sentMails();
    static void clearSentMails();

    std::weak_ptr<MailComposeViewControllerDelegate> mailComposeDelegate;

    void setToRecipients(std::vector<std::string> to) { m_mail.to = std::move(to); }
    void setCcRecipients(std::vector<std::string> cc) { m_mail.cc = std::move(cc); }
    void setBccRecipients(std::vector<std::string> bcc) { m_mail.bcc = std::move(bcc); }
    void setSubject(std::string subject);
    void setMessageBody(std::string body, bool isHTML);
    void addAttachmentData(std::string data, std::string mimeType, std::string fileName);
    const ComposedMail& mail() const { return m_mail; }

    // What the buttons do.
    void send();
    void cancel();

private:
    void finish(MailComposeResult result);
    ComposedMail m_mail;
    std::shared_ptr<ui::ViewController> m_form;
};

}  // namespace kit
