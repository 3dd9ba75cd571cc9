#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Image.h"
#include "platform/kit/MailComposeViewController.h"
#include "platform/ui/TableViewController.h"
#include "platform/ui/TextView.h"

namespace kit {

// The feedback mail form: the topic (tap to change it), a text view for the feedback, facts about
// the device and the application, and an optional screenshot. Its "发送" button composes a mail
// to the recipients with the system's mail composer:
//   1. without a mail account: an alert with the form's texts for "Error", "Mail no configuration"
//      and "Dismiss"; nothing more;
//   2. with no feedback text: an alert with emptyFeedbackMessage and the form's "OK", and the text
//      view gets the focus;
//   3. otherwise a composer (configureComposer runs on it first) with the recipients, the subject
//      (subjectBuilder), the body (as HTML when useHTML) and, when a screenshot is set,
//      "screenshot.jpg" of type "image/jpeg"; presented, animated.
class FeedbackViewController : public ui::TableViewController, public MailComposeViewControllerDelegate {
public:
    // Topic keys and their localized titles, in order.
    FeedbackViewController(std::vector<std::string> topics,
                           std::map<std::string, std::string> localizedTopics);
    // The form's own topics: "Question", "Request", "Bug Report", "Other".
    static std::vector<std::string> defaultTopics();
    static std::map<std::string, std::string> defaultLocalizedTopics();

    std::vector<std::string> toRecipients;
    std::vector<std::string> ccRecipients;
    std::vector<std::string> bccRecipients;
    bool useHTML = false;
    gfx::ImagePtr screenshotImage;

    // The form's own texts by key ("Error", "Mail no configuration", "Dismiss", "OK", "Feedback",
    // "Send", "Topic", "Device", "iOS", "Name", "Version"), and the application's empty-feedback text.
    std::map<std::string, std::string> texts;
    std::string emptyFeedbackMessage = "请输入反馈内容";
    std::string localizedText(const std::string& key) const;

    // The mail subject (default: "<Feedback>: <topic title>").
    std::function<std::string(const FeedbackViewController&)> subjectBuilder;
    // Changes the composer before it is presented (bar colours).
    std::function<void(MailComposeViewController&)> configureComposer;

    const std::string& selectedTopic() const { return m_topics[m_selectedTopic]; }
    std::string selectedTopicTitle() const;
    void selectTopic(size_t index);
    std::string feedbackText() const;
    ui::TextView& textView();
    // The mail body: the feedback and the facts.
    std::string mailBody() const;

    // The send button's action.
    void sendFeedback();
    // The composer presented by the last send (nullptr when none).
    const std::shared_ptr<MailComposeViewController>& lastComposer() const { return m_composer; }

    void viewDidLoad() override;
    int numberOfSections(ui::TableView&) override;
    int numberOfRows(ui::TableView&, int section) override;
    ui::TableViewCellPtr cellForRow(ui::TableView&, const ui::IndexPath&) override;
    std::optional<double> heightForRow(ui::TableView&, const ui::IndexPath&) override;
    std::optional<std::string> titleForHeader(ui::TableView&, int section) override;
    void didSelectRow(ui::TableView&, const ui::IndexPath&) override;
    void mailComposeControllerDidFinish(MailComposeViewController& controller,
                                        MailComposeResult result) override;

private:
    std::vector<std::pair<std::string, std::string>> facts() const;

    std::vector<std::string> m_topics;
    std::map<std::string, std::string> m_localizedTopics;
    size_t m_selectedTopic = 0;
    ui::TextViewPtr m_textView;
    std::shared_ptr<MailComposeViewController> m_composer;
};

}  // namespace kit
