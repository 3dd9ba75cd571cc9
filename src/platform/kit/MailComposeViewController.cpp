/*
 * Provides a mail composer: a navigation controller whose one screen, ComposeForm, shows header
 * lines and an editable body built from the ComposedMail being put together. The setters fill
 * m_mail. The Cancel and send bar buttons call cancel() and send(), and both go through finish().
 * MailState is process-wide and holds whether sending is allowed plus every mail sent, for
 * canSendMail() and sentMails(). send() copies the edited body back from the form before recording
 * the mail.
 */
#include "platform/kit/MailComposeViewController.h"

#include "platform/foundation/Strings.h"
#include "platform/ui/Label.h"

namespace kit {

namespace {

struct MailState {
    bool canSend = true;
    std::vector<ComposedMail> sent;
};

MailState& mailState() {
    static auto& s = *new MailState;
    return s;
}

// Items are separated by ", "; an empty list gives an empty string.
std::string joined(const std::vector<std::string>& list) {
    std::string out;
    for (auto& s : list) {
        if (!out.empty()) {
            out += ", ";
        }
        out += s;
    }
    return out;
}

// The composer's one screen: header lines and the body.
class ComposeForm : public ui::ViewController {
public:
    // m_owner is not owned; the form reads the owner's mail on every refresh.
    explicit ComposeForm(MailComposeViewController* owner) : m_owner(owner) {}
    void loadView() override {
        // The initial frame is a fixed 375 × 667; layoutContainer sets the real frames of the
        // header and body.
        auto v = std::make_shared<ui::View>(gfx::Rect{0, 0, 375, 667});
        v->setBackgroundColor(gfx::Color::white());
        m_header = std::make_shared<ui::Label>();
        m_header->setNumberOfLines(0);
        m_header->setFont(gfx::Font::systemFont(14));
        m_header->setTextColor(gfx::Color::gray(0.3));
        v->addSubview(m_header);
        m_body = std::make_shared<ui::TextView>();
        m_body->setFont(gfx::Font::systemFont(15));
        v->addSubview(m_body);
        setView(v);
    }
    // The header and body are rebuilt from the owner's current mail each time the screen appears,
    // so setters called before presentation show up.
    void viewWillAppear(bool) override { refresh(); }
    void layoutContainer() override {
        gfx::Rect b = view()->bounds();
        gfx::Size h = m_header->sizeThatFits({b.width() - 30, 0});
        m_header->setFrame({15, 10, b.width() - 30, h.height});
        // The header sits at y 10, and the body starts 10 below it and fills the rest, with a
        // height floored at 0.
        m_body->setFrame({10, 20 + h.height, b.width() - 20, std::max(0.0, b.height() - 20 - h.height)});
    }
    void refresh() {
        const ComposedMail& m = m_owner->mail();
        // One line for the recipients, a copy line only when cc is not empty, then the subject,
        // then one line per attachment, all joined by newlines.
        std::string header = "收件人：" + joined(m.to);
        if (!m.cc.empty()) {
            header += "\n抄送：" + joined(m.cc);
        }
        header += "\n主题：" + m.subject;
        for (auto& a : m.attachments) {
            header += "\n附件：" + a.fileName;
        }
        m_header->setText(header);
        m_body->setText(m.body);
        view()->setNeedsLayout();
    }
    ui::TextView& body() { return *m_body; }

private:
    MailComposeViewController* m_owner;
    ui::LabelPtr m_header;
    ui::TextViewPtr m_body;
};

}  // namespace

bool MailComposeViewController::canSendMail() {
    return mailState().canSend;
}

void MailComposeViewController::setCanSendMail(bool can) {
    mailState().canSend = can;
}

std::vector<ComposedMail> MailComposeViewController::sentMails() {
    return mailState().sent;
}

void MailComposeViewController::clearSentMails() {
    mailState().sent.clear();
}

MailComposeViewController::MailComposeViewController() {
    m_form = std::make_shared<ComposeForm>(this);
    m_form->setTitle("新邮件");
    // Pushed without animation, so the form is the root screen.
    pushViewController(m_form, false);
    m_form->navigationItem().setLeftBarButtonItem(ui::BarButtonItem::withSystemItem(
        ui::BarButtonSystemItem::Cancel, [this](ui::BarButtonItem&) { cancel(); }));
    m_form->navigationItem().setRightBarButtonItem(ui::BarButtonItem::withTitle(
        "发送", ui::BarButtonItemStyle::Done, [this](ui::BarButtonItem&) { send(); }));
}

void MailComposeViewController::setSubject(std::string subject) {
    m_mail.subject = std::move(subject);
    // An empty subject restores the default title.
    m_form->setTitle(m_mail.subject.empty() ? "新邮件" : m_mail.subject);
}

void MailComposeViewController::setMessageBody(std::string body, bool isHTML) {
    m_mail.body = std::move(body);
    m_mail.isHTML = isHTML;
}

void MailComposeViewController::addAttachmentData(std::string data,
                                                  std::string mimeType,
                                                  std::string fileName) {
    m_mail.attachments.push_back({std::move(data), std::move(mimeType), std::move(fileName)});
}

void MailComposeViewController::finish(MailComposeResult result) {
    // This strong reference keeps the controller alive through the delegate call or the dismissal,
    // even if they drop its last other owner.
    auto keep = sharedFromThis();
    // With a live delegate, closing is left to the delegate, and this returns without dismissing.
    if (auto d = mailComposeDelegate.lock()) {
        d->mailComposeControllerDidFinish(*this, result);
        return;
    }
    // Without a delegate the composer closes itself.
    dismissViewController(true);
}

void MailComposeViewController::send() {
    // The text view exists only once the form has loaded its view; otherwise the body given to
    // setMessageBody is sent as is.
    if (m_form->isViewLoaded()) {
        m_mail.body = static_cast<ComposeForm&>(*m_form).body().text();
    }
    mailState().sent.push_back(m_mail);
    finish(MailComposeResult::Sent);
}

void MailComposeViewController::cancel() {
    finish(MailComposeResult::Cancelled);
}

}  // namespace kit
