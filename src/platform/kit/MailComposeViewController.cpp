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

std::string joined(const std::vector<std::string>& list) {
    std::string out;
    for (auto& s : list) {
        if (!out.empty())
            out += ", ";
        out += s;
    }
    return out;
}

// The composer's one screen: header lines and the body.
class ComposeForm : public ui::ViewController {
public:
    explicit ComposeForm(MailComposeViewController* owner) : owner_(owner) {}
    void loadView() override {
        auto v = std::make_shared<ui::View>(gfx::Rect{0, 0, 375, 667});
        v->setBackgroundColor(gfx::Color::white());
        header_ = std::make_shared<ui::Label>();
        header_->setNumberOfLines(0);
        header_->setFont(gfx::Font::systemFont(14));
        header_->setTextColor(gfx::Color::gray(0.3));
        v->addSubview(header_);
        body_ = std::make_shared<ui::TextView>();
        body_->setFont(gfx::Font::systemFont(15));
        v->addSubview(body_);
        setView(v);
    }
    void viewWillAppear(bool) override { refresh(); }
    void layoutContainer() override {
        gfx::Rect b = view()->bounds();
        gfx::Size h = header_->sizeThatFits({b.width() - 30, 0});
        header_->setFrame({15, 10, b.width() - 30, h.height});
        body_->setFrame({10, 20 + h.height, b.width() - 20, std::max(0.0, b.height() - 20 - h.height)});
    }
    void refresh() {
        const ComposedMail& m = owner_->mail();
        std::string header = "收件人：" + joined(m.to);
        if (!m.cc.empty())
            header += "\n抄送：" + joined(m.cc);
        header += "\n主题：" + m.subject;
        for (auto& a : m.attachments)
            header += "\n附件：" + a.fileName;
        header_->setText(header);
        body_->setText(m.body);
        view()->setNeedsLayout();
    }
    ui::TextView& body() { return *body_; }

private:
    MailComposeViewController* owner_;
    ui::LabelPtr header_;
    ui::TextViewPtr body_;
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
    form_ = std::make_shared<ComposeForm>(this);
    form_->setTitle("新邮件");
    pushViewController(form_, false);
    form_->navigationItem().setLeftBarButtonItem(ui::BarButtonItem::withSystemItem(
        ui::BarButtonSystemItem::Cancel, [this](ui::BarButtonItem&) { cancel(); }));
    form_->navigationItem().setRightBarButtonItem(ui::BarButtonItem::withTitle(
        "发送", ui::BarButtonItemStyle::Done, [this](ui::BarButtonItem&) { send(); }));
}

void MailComposeViewController::setSubject(std::string subject) {
    mail_.subject = std::move(subject);
    form_->setTitle(mail_.subject.empty() ? "新邮件" : mail_.subject);
}

void MailComposeViewController::setMessageBody(std::string body, bool isHTML) {
    mail_.body = std::move(body);
    mail_.isHTML = isHTML;
}

void MailComposeViewController::addAttachmentData(std::string data,
                                                  std::string mimeType,
                                                  std::string fileName) {
    mail_.attachments.push_back({std::move(data), std::move(mimeType), std::move(fileName)});
}

void MailComposeViewController::finish(MailComposeResult result) {
    auto keep = sharedFromThis();
    if (auto d = mailComposeDelegate.lock()) {
        d->mailComposeControllerDidFinish(*this, result);
        return;
    }
    // Without a delegate the composer closes itself.
    dismissViewController(true);
}

void MailComposeViewController::send() {
    if (form_->isViewLoaded())
        mail_.body = static_cast<ComposeForm&>(*form_).body().text();
    mailState().sent.push_back(mail_);
    finish(MailComposeResult::Sent);
}

void MailComposeViewController::cancel() {
    finish(MailComposeResult::Cancelled);
}

}  // namespace kit
