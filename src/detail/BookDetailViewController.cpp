/*
 * Builds the detail screen's views in code, lays them out with fixed frames and fills them from
 * one JSON answer fetched from detailListUrl. viewDidLoad styles the views, keeps the controls
 * from taking touches, starts the request and only then connects the actions. The answer reaches
 * answered, which either marks the screen failed with grey, disabled controls, or stores the root
 * object and its "data"."group" chapter list in bookDetailDict and bookDetailSubDict and calls
 * showAnswer. showAnswer fills the labels and the cover, reads the shelf state and sets m_shown,
 * the flag each action checks before using the stored answer; m_shown and m_failed together decide
 * whether leaving must close the loading ring.
 */
#include "detail/BookDetailViewController.h"

#include "core/AddressKey.h"
#include "core/AppSession.h"
#include "core/Common.h"
#include "core/DataController.h"
#include "core/ThemeColor.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Strings.h"
#include "platform/kit/ButtonStyle.h"
#include "platform/kit/HUD.h"
#include "platform/kit/ImageLoader.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"
#include "sources/requests/ServiceHosts.h"
#include "sources/text/HtmlText.h"

namespace {

// Falls back to the system font of the same size when the named font cannot be loaded.
gfx::Font zhunYuan(double size) {
    return gfx::Font::named("FZZhunYuan-M02S", size).value_or(gfx::Font::systemFont(size));
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement is never matched again:
    // "&amp;amp;" with "&amp;" to "&" becomes "&amp;" in one pass.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// An image of at most 10 by 10 points is a service's stand-in for "no cover".
bool isRealCover(const gfx::ImagePtr& image) {
    // A null image counts as no cover too.
    return image && (image->size().width > 10 || image->size().height > 10);
}

}  // namespace

// Each view is handed to the view tree and only a raw pointer is kept, so the fields stay valid as
// long as the tree holds them.
void BookDetailViewController::loadView() {
    ui::ViewController::loadView();
    auto add = [this](auto view) {
        this->view()->addSubview(view);
        return view.get();
    };
    bookCoverImageView = add(std::make_shared<ui::ImageView>());
    booksName = add(std::make_shared<ui::Label>());
    booksAuthor = add(std::make_shared<ui::Label>());
    booksCategory = add(std::make_shared<ui::Label>());
    booksStatus = add(std::make_shared<ui::Label>());
    // The latest-chapter label lives inside middleView, so the tap recognizer later added to
    // middleView covers the whole strip.
    auto middle = std::make_shared<ui::View>();
    auto latest = std::make_shared<ui::Label>();
    middle->addSubview(latest);
    zuiXinhapterLabel = latest.get();
    middleView = add(middle);
    booksSummary = add(std::make_shared<ui::TextView>());
    booksSummary->editable = false;
    // Assigns through pointers to the four button fields, so each gets its own custom button.
    for (auto** button : {&btnReadBook, &btnHuanCunload, &btnMuluButton, &btnShareButton}) {
        *button = add(ui::Button::withType(ui::ButtonType::Custom));
    }
    btnReadBook->setTitle("开始阅读");
    btnHuanCunload->setTitle("缓存全本");
    btnMuluButton->setTitle("查看目录");
    btnShareButton->setTitle("分享");
    for (ui::Label* label : {booksAuthor, booksCategory, booksStatus}) {
        label->setFont(zhunYuan(13));
        label->setTextColor(gfx::Color::gray(0.4));
    }
    booksName->setFont(zhunYuan(17));
    zuiXinhapterLabel->setFont(zhunYuan(14));
}

// All frames hang from a fixed top of 74 points and a 105-point text column beside the 75-by-100
// cover.
void BookDetailViewController::viewDidLayoutSubviews() {
    const gfx::Rect b = view()->bounds();
    const double top = 74;
    bookCoverImageView->setFrame({15, top, 75, 100});
    const double x = 105;
    const double w = b.width() - x - 15;
    booksName->setFrame({x, top, w, 24});
    booksAuthor->setFrame({x, top + 28, w, 20});
    booksCategory->setFrame({x, top + 52, w, 20});
    booksStatus->setFrame({x, top + 76, w, 20});
    const double buttonsY = top + 115;
    // Five 15-point gaps, one at each edge and three between; a 375-point width gives buttons of
    // 75 points at x 15, 105, 195 and 285.
    const double bw = (b.width() - 15 * 5) / 4;
    double bx = 15;
    for (ui::Button* button : {btnReadBook, btnHuanCunload, btnMuluButton, btnShareButton}) {
        button->setFrame({bx, buttonsY, bw, 32});
        bx += bw + 15;
    }
    middleView->setFrame({0, buttonsY + 44, b.width(), 40});
    zuiXinhapterLabel->setFrame({15, 0, b.width() - 30, 40});
    const double summaryY = buttonsY + 92;
    // The summary fills what is left below, never a negative height on a short view.
    booksSummary->setFrame({10, summaryY, b.width() - 20, std::max(0.0, b.height() - summaryY - 10)});
}

void BookDetailViewController::viewDidLoad() {
    bookCoverImageView->setClipsToBounds(true);
    bookCoverImageView->layer().setCornerRadius(2);
    if (ui::TabBarController* tabs = tabBarController()) {
        tabs->tabBar().setHidden(true);
    }
    // The ring stays up until showAnswer completes it or a failure dismisses it.
    kit::HUD::showProgress(0.000001, kLoadingText, kit::HUDMask::None);
    setTitle("图书详情");
    if (ui::NavigationController* nav = navigationController()) {
        ui::NavigationBar& bar = nav->navigationBar();
        bar.setBarTintColor(ThemeColor::at("Title"));
        bar.setTintColor(gfx::Color::white());
        ui::TextAttributes attributes;
        attributes.foregroundColor = gfx::Color::white();
        attributes.font = zhunYuan(18);
        bar.setTitleTextAttributes(attributes);
    }
    booksName->setText(bookName);
    booksName->setTextColor(ThemeColor::at("Title"));
    view()->setBackgroundColor(ThemeColor::at("comicCellBG"));
    booksSummary->setBackgroundColor(ThemeColor::at("comicCellBG"));
    booksSummary->setTextColor(ThemeColor::at("Title"));
    booksSummary->setFont(zhunYuan(13));
    styleButtons(false);
    zuiXinhapterLabel->setTextColor(ThemeColor::at("Title"));
    // Touches stay off until an answer is shown, so no action runs on an empty bookDetailDict.
    setControlsEnabled(false);
    loadBookDetail();
    connectActions();
}

// Runs on each appearance, so the session's view type and the bar's visibility and colours are set
// again whatever the previous screen left.
void BookDetailViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    if (AppState* state = AppState::current()) {
        state->session().setCurrentviewType(ViewType::Detail);
    }
    if (ui::NavigationController* nav = navigationController()) {
        nav->setNavigationBarHidden(false, false);
        nav->navigationBar().setBarTintColor(ThemeColor::at("Title"));
        nav->navigationBar().setTintColor(gfx::Color::white());
    }
}

void BookDetailViewController::viewDidDisappear(bool animated) {
    ui::ViewController::viewDidDisappear(animated);
    // Only leaving for good counts; being covered by a pushed screen keeps the request and the
    // ring.
    if (!isMovingFromParentViewController() && !isBeingDismissed()) {
        return;
    }
    // Left before the answer came: its loading ring goes with the screen and the request (the base
    // ends the screen's scope after this).
    if (getBookDetailTask && !m_shown && !m_failed) {
        kit::HUD::dismiss();
    }
}

void BookDetailViewController::styleButtons(bool grey) {
    for (ui::Button* button : {btnHuanCunload, btnMuluButton, btnShareButton, btnReadBook}) {
        styleButton(*button, grey);
    }
}

void BookDetailViewController::styleButton(ui::Button& button, bool grey) {
    // The grey look uses one grey for all three states, so a disabled button shows no highlight.
    if (grey) {
        const gfx::Color g = gfx::Color::gray(0.5);
        kit::customStyle(button, g, g, g, gfx::Color::white());
    } else {
        kit::customStyle(button, ThemeColor::at("Title"), ThemeColor::at("TitleHighlighted"),
                         ThemeColor::at("TitleHighlighted"), gfx::Color::white());
    }
}

// Only blocks touches and keeps the look; goFailed additionally disables the buttons and greys
// them.
void BookDetailViewController::setControlsEnabled(bool enabled) {
    for (ui::View* control :
         {static_cast<ui::View*>(btnReadBook), static_cast<ui::View*>(btnHuanCunload),
          static_cast<ui::View*>(btnMuluButton), static_cast<ui::View*>(btnShareButton), middleView}) {
        control->setUserInteractionEnabled(enabled);
    }
}

void BookDetailViewController::loadBookDetail() {
    // The completion is bound to the screen, so the task and the screen do not hold each other; the
    // screen's leaving cancels the task.
    getBookDetailTask = lifetime().hold(net::DataTask::make(
        detailListUrl,
        lifetime().bind([this](const std::string& data, const std::optional<net::HttpResponse>&,
                               const std::optional<net::Error>& error) {
            // An error drops the body and reports a failed request, whatever data came with it.
            answered(error ? std::nullopt : std::optional<std::string>(data), error.has_value());
        })));
    getBookDetailTask->resume();
}

void BookDetailViewController::answered(const std::optional<std::string>& body, bool requestFailed) {
    // A failed request shows "详情加载失败" when Common::checkNetworkType reports a network, otherwise
    // "请检查您的网络", for one second.
    if (requestFailed) {
        kit::HUD::dismiss();
        kit::HUD::showMessage(kit::HUDKind::Error,
                              Common::checkNetworkType() ? "详情加载失败" : "请检查您的网络", 1,
                              kit::HUDMask::Clear);
        goFailed();
        return;
    }
    std::optional<ns::Value> parsed;
    if (body && ns::isValidUtf8(*body)) {
        parsed = ns::parseJson(*body);
    }
    // A root or "data" that is not an object is as unusable as no answer.
    const bool usable = parsed && parsed->isDictionary() && !parsed->items().empty() &&
                        (*parsed)["data"].isDictionary() && (*parsed)["data"]["group"].isArray() &&
                        !(*parsed)["data"]["group"].elements().empty();
    if (!usable) {
        kit::HUD::dismiss();
        kit::HUD::showMessage(kit::HUDKind::Error, kLoadFailed, 1, kit::HUDMask::Clear);
        goFailed();
        return;
    }
    // Stored only when usable, so after a failure bookDetailDict stays empty and text() returns
    // nothing for every key.
    bookDetailDict = *parsed;
    bookDetailSubDict = bookDetailDict["data"]["group"];
    showAnswer();
}

void BookDetailViewController::goFailed() {
    // Set first; viewDidDisappear reads it, so leaving after a failure does not dismiss the error
    // message shown in place of the ring.
    m_failed = true;
    styleButtons(true);
    for (ui::Button* button : {btnHuanCunload, btnMuluButton, btnShareButton, btnReadBook}) {
        button->setEnabled(false);
    }
    middleView->setUserInteractionEnabled(false);
}

std::optional<std::string> BookDetailViewController::text(const char* key) const {
    // A missing key gives a value that is not a string, which lands in the same empty result as
    // null or a number.
    const ns::Value& value = bookDetailDict["data"][key];
    if (!value.isString() || value.stringValue().empty()) {
        return std::nullopt;
    }
    return value.stringValue();
}

// Touches are allowed before the labels are filled, but the actions still wait for m_shown, set at
// the end.
void BookDetailViewController::showAnswer() {
    setControlsEnabled(true);

    const gfx::ImagePtr placeholder = gfx::Image::named("book_Cover");
    // The cover comes from the answer's "coverImage", else from the opener's coverImageUrl, else
    // the bundled placeholder; only the first path swaps a tiny downloaded image for the
    // placeholder.
    if (std::optional<std::string> cover = text("coverImage")) {
        kit::ImageLoader::shared().setImage(
            *bookCoverImageView, replaceAll(*cover, "&amp;", "&"), placeholder,
            lifetime().bind([this, placeholder](gfx::ImagePtr image, std::optional<net::Error>, bool) {
                bookCoverImageView->setImage(isRealCover(image) ? image : placeholder);
            }));
    } else if (!coverImageUrl.empty()) {
        kit::ImageLoader::shared().setImage(*bookCoverImageView, replaceAll(coverImageUrl, "&amp;", "&"),
                                            placeholder);
    } else {
        bookCoverImageView->setImage(placeholder);
    }

    booksAuthor->setText(ns::format("作者：%@", text("author").value_or("未知")));
    booksCategory->setText(text("category").value_or("未知") +
                           ns::format(" | %@", text("status").value_or("未知")));
    // "site" may be text or a number; anything else shows the first service's host name after
    // "来源：".
    const ns::Value& site = bookDetailDict["data"]["site"];
    const std::string siteText = site.isString() || site.isNumber() ? site.description() : "";
    booksStatus->setText(siteText.empty() ? "来源：" + ServiceHosts::hostName(ServiceHosts::Host::WebSearch)
                                          : ns::format("来源：%@", siteText));
    std::optional<std::string> summary = text("summary");
    booksSummary->setText(summary ? HtmlText::plainText(*summary) : "暂无");
    // The latest chapter shown is "last_chapter_title", else the text of the chapter list's last
    // entry, else "暂无"; the list is known to be non-empty here.
    std::string latest = text("last_chapter_title").value_or("");
    if (latest.empty()) {
        const ns::Value& last = bookDetailSubDict.elements().back();
        latest = last["text"].isString() && !last["text"].stringValue().empty() ? last["text"].stringValue()
                                                                                : "暂无";
    }
    zuiXinhapterLabel->setText(latest);

    // The shelf state is read before m_shown is set, and the ring is completed last, after the
    // screen is fully filled.
    checkShelfState();
    m_shown = true;
    kit::HUD::showProgress(1, kLoadingText, kit::HUDMask::None);
}

std::string BookDetailViewController::interceptionLink(const std::string& path) {
    return AddressKey::ofAddress(path).text();
}

// Returns 0 for an empty list; otherwise the result is always below count.
std::size_t BookDetailViewController::latestChapter(const ns::Value& lastIndex, std::size_t count) {
    if (count == 0) {
        return 0;
    }
    // A missing or non-scalar index leaves the last chapter.
    std::int64_t index = static_cast<std::int64_t>(count) - 1;
    if (lastIndex.isString() || lastIndex.isNumber()) {
        const std::string text = lastIndex.description();
        std::size_t end = 0;
        // Takes the leading digits with an optional first sign: "12abc" gives 12, "abc" gives 0,
        // and a lone "-" makes stoll throw, which also gives 0.
        while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) ||
                                     (end == 0 && (text[0] == '-' || text[0] == '+')))) {
            ++end;
        }
        try {
            index = end > 0 ? std::stoll(text.substr(0, end)) : 0;
        } catch (...) {
            index = 0;
        }
    }
    // Negative or too large indexes fall back to the last chapter: with 10 chapters, "25" and "-3"
    // both give 9.
    if (index < 0 || static_cast<std::size_t>(index) > count - 1) {
        return count - 1;
    }
    return static_cast<std::size_t>(index);
}
