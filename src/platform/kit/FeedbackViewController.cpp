/*
 * Implements the feedback form as a grouped table of up to four sections: the topic row (0), the
 * text view (1), the device and application facts (2) and, only while screenshotImage is set, the
 * screenshot (3). viewDidLoad creates the text view and the send button. sendFeedback then reads
 * the text, facts and topic to build a mail composer whose delegate is this controller, and
 * mailComposeControllerDidFinish dismisses it. The topic list is never empty, so selectedTopic()
 * and the modulo in didSelectRow always have a valid index.
 */
#include "platform/kit/FeedbackViewController.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/ui/AlertView.h"

namespace kit {

namespace {

// Escapes &, < and > and turns each newline into a <br> break, so "a<b\nc" becomes "a&lt;b<br>c".
std::string escapeHtml(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '\n':
                out += "<br>";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::map<std::string, std::string> builtInTexts() {
    return {{"Error", "错误"},
            {"Mail no configuration", "没有设置邮件账户"},
            {"Dismiss", "关闭"},
            {"OK", "好"},
            {"Feedback", "意见反馈"},
            {"Send", "发送"},
            {"Topic", "主题"},
            {"Device", "设备"},
            {"iOS", "系统版本"},
            {"Name", "应用"},
            {"Version", "版本"},
            {"Content", "反馈内容"},
            {"Additional Info", "附加信息"},
            {"Screenshot", "截图"}};
}

}  // namespace

std::vector<std::string> FeedbackViewController::defaultTopics() {
    return {"Question", "Request", "Bug Report", "Other"};
}

std::map<std::string, std::string> FeedbackViewController::defaultLocalizedTopics() {
    return {{"Question", "问题"}, {"Request", "建议"}, {"Bug Report", "错误报告"}, {"Other", "其他"}};
}

// An empty topics list is replaced by the defaults, so m_selectedTopic 0 always indexes an entry;
// localizedTopics has no such fallback, and topics missing from it show their key.
FeedbackViewController::FeedbackViewController(std::vector<std::string> topics,
                                               std::map<std::string, std::string> localizedTopics)
    : ui::TableViewController(ui::TableViewStyle::Grouped),
      m_topics(topics.empty() ? defaultTopics() : std::move(topics)),
      m_localizedTopics(std::move(localizedTopics)) {
    texts = builtInTexts();
}

std::string FeedbackViewController::localizedText(const std::string& key) const {
    auto it = texts.find(key);
    return it != texts.end() ? it->second : key;
}

std::string FeedbackViewController::selectedTopicTitle() const {
    auto it = m_localizedTopics.find(selectedTopic());
    return it != m_localizedTopics.end() ? it->second : selectedTopic();
}

// Indices past the end are ignored; the table is reloaded only when its view exists, so the topic
// row shows the new title.
void FeedbackViewController::selectTopic(size_t index) {
    if (index >= m_topics.size()) {
        return;
    }
    m_selectedTopic = index;
    if (isViewLoaded()) {
        tableView().reloadData();
    }
}

ui::TextView& FeedbackViewController::textView() {
    // view() is called first so that the view, and with it m_textView made in viewDidLoad, exists
    // before it is dereferenced.
    view();
    return *m_textView;
}

std::string FeedbackViewController::feedbackText() const {
    return m_textView ? m_textView->text() : std::string();
}

void FeedbackViewController::viewDidLoad() {
    setTitle(localizedText("Feedback"));
    m_textView = std::make_shared<ui::TextView>();
    m_textView->setFont(gfx::Font::systemFont(15));
    // The send action holds only a weak pointer, so the button does not keep the controller alive;
    // once the controller is gone, a tap does nothing.
    std::weak_ptr<ui::ViewController> weak = sharedFromThis();
    navigationItem().setRightBarButtonItem(ui::BarButtonItem::withTitle(
        localizedText("Send"), ui::BarButtonItemStyle::Plain, [weak](ui::BarButtonItem&) {
            if (auto self = weak.lock()) {
                static_cast<FeedbackViewController&>(*self).sendFeedback();
            }
        }));
}

// Built anew on every call, so the row count, the cells and the mail body each read the current
// device profile and bundle values.
std::vector<std::pair<std::string, std::string>> FeedbackViewController::facts() const {
    auto profile = ns::DeviceProfile::current();
    auto& bundle = ns::Bundle::main();
    return {{localizedText("Device"), profile.model},
            {localizedText("iOS"), profile.systemVersion},
            {localizedText("Name"), bundle.objectForInfoDictionaryKey("CFBundleDisplayName").stringValue()},
            {localizedText("Version"),
             bundle.objectForInfoDictionaryKey("CFBundleShortVersionString").stringValue()}};
}

int FeedbackViewController::numberOfSections(ui::TableView&) {
    // The screenshot section exists only while screenshotImage is set; cellForRow and heightForRow
    // rely on this for section 3.
    return screenshotImage ? 4 : 3;
}

int FeedbackViewController::numberOfRows(ui::TableView&, int section) {
    switch (section) {
        case 0:
            return 1;
        case 1:
            return 1;
        case 2:
            return static_cast<int>(facts().size());
        default:
            return 1;
    }
}

std::optional<std::string> FeedbackViewController::titleForHeader(ui::TableView&, int section) {
    switch (section) {
        case 1:
            return localizedText("Content");
        case 2:
            return localizedText("Additional Info");
        case 3:
            return localizedText("Screenshot");
        default:
            return std::nullopt;
    }
}

// The text row is 150 points, leaving 5 above and below the 140-point text view. The screenshot
// row is 0.4 of the image height, capped at 300, plus 20: a 600-point image gives 240 + 20 = 260.
std::optional<double> FeedbackViewController::heightForRow(ui::TableView&, const ui::IndexPath& ip) {
    if (ip.section == 1) {
        return 150.0;
    }
    if (ip.section == 3 && screenshotImage) {
        return std::min(300.0, screenshotImage->size().height * 0.4) + 20;
    }
    return std::nullopt;
}

ui::TableViewCellPtr FeedbackViewController::cellForRow(ui::TableView&, const ui::IndexPath& ip) {
    if (ip.section == 0) {
        auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Value1);
        cell->textLabel().setText(localizedText("Topic"));
        cell->detailTextLabel().setText(selectedTopicTitle());
        cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
        return cell;
    }
    if (ip.section == 1) {
        auto cell = std::make_shared<ui::TableViewCell>();
        cell->selectionStyle = ui::TableViewCellSelectionStyle::None;
        // The one text view is moved into each new section-1 cell, sized to the table's current
        // width less 10 points on each side.
        m_textView->setFrame({10, 5, tableView().bounds().width() - 20, 140});
        cell->contentView().addSubview(m_textView);
        return cell;
    }
    if (ip.section == 2) {
        auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Value1);
        auto list = facts();
        auto& fact = list[static_cast<size_t>(ip.row)];
        cell->textLabel().setText(fact.first);
        cell->detailTextLabel().setText(fact.second);
        cell->selectionStyle = ui::TableViewCellSelectionStyle::None;
        return cell;
    }
    auto cell = std::make_shared<ui::TableViewCell>();
    cell->selectionStyle = ui::TableViewCellSelectionStyle::None;
    auto iv = std::make_shared<ui::ImageView>(screenshotImage);
    // Same height as heightForRow less its 20 points, which become the 10-point margins above and
    // below the image view.
    double h = std::min(300.0, screenshotImage->size().height * 0.4);
    iv->setContentMode(ui::ContentMode::ScaleAspectFit);
    iv->setFrame({15, 10, tableView().bounds().width() - 30, h});
    cell->contentView().addSubview(iv);
    return cell;
}

void FeedbackViewController::didSelectRow(ui::TableView& table, const ui::IndexPath& ip) {
    table.deselectRow(ip, true);
    if (ip.section == 0) {
        // Tapping the topic row cycles to the next topic and wraps: with four topics, index 3 goes
        // to (3 + 1) % 4 = 0.
        selectTopic((m_selectedTopic + 1) % m_topics.size());
    } else if (ip.section == 1) {
        m_textView->becomeFirstResponder();
    }
}

// HTML bodies escape the feedback and each fact and put the facts in one paragraph split by <br>.
// Plain bodies leave a blank line after the feedback, then one fact per line with a full-width
// colon.
std::string FeedbackViewController::mailBody() const {
    std::string body;
    if (useHTML) {
        body = "<p>" + escapeHtml(feedbackText()) + "</p><p>";
        for (auto& [k, v] : facts()) {
            body += escapeHtml(k) + "：" + escapeHtml(v) + "<br>";
        }
        body += "</p>";
        return body;
    }
    body = feedbackText() + "\n\n";
    for (auto& [k, v] : facts()) {
        body += k + "：" + v + "\n";
    }
    return body;
}

void FeedbackViewController::sendFeedback() {
    if (!MailComposeViewController::canSendMail()) {
        auto alert =
            std::make_shared<ui::AlertView>(localizedText("Error"), localizedText("Mail no configuration"),
                                            std::weak_ptr<ui::AlertViewDelegate>(), localizedText("Dismiss"));
        alert->show();
        return;
    }
    if (feedbackText().empty()) {
        auto alert = std::make_shared<ui::AlertView>(
            "", emptyFeedbackMessage, std::weak_ptr<ui::AlertViewDelegate>(), localizedText("OK"));
        alert->show();
        textView().becomeFirstResponder();
        return;
    }
    // Each send makes a new composer; configureComposer runs before the recipients, subject and
    // body are set on it.
    m_composer = std::make_shared<MailComposeViewController>();
    if (configureComposer) {
        configureComposer(*m_composer);
    }
    // The aliasing shared_ptr constructor shares ownership with this controller's own pointer
    // while pointing at its delegate base.
    m_composer->mailComposeDelegate = std::shared_ptr<MailComposeViewControllerDelegate>(
        sharedFromThis(), static_cast<MailComposeViewControllerDelegate*>(this));
    m_composer->setToRecipients(toRecipients);
    m_composer->setCcRecipients(ccRecipients);
    m_composer->setBccRecipients(bccRecipients);
    m_composer->setSubject(subjectBuilder ? subjectBuilder(*this)
                                          : localizedText("Feedback") + "：" + selectedTopicTitle());
    m_composer->setMessageBody(mailBody(), useHTML);
    if (screenshotImage) {
        // The screenshot is encoded at full JPEG quality; a failed or empty encoding leaves the
        // mail without an attachment.
        if (auto jpeg = screenshotImage->jpegData(1.0); jpeg && !jpeg->empty()) {
            m_composer->addAttachmentData(*jpeg, "image/jpeg", "screenshot.jpg");
        }
    }
    presentViewController(m_composer, true);
}

void FeedbackViewController::mailComposeControllerDidFinish(MailComposeViewController& controller,
                                                            MailComposeResult result) {
    // The composer is dismissed for every result; the form is popped only after a sent mail, and
    // only when it sits in a navigation controller.
    controller.dismissViewController(true);
    if (result == MailComposeResult::Sent && navigationController()) {
        navigationController()->popViewController(true);
    }
}

}  // namespace kit
